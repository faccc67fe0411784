// The display shared by the display tests, built once.
#include "display_fixture.h"

#include <cstring>

#include "display/glyph_palette.h"
#include "display/text_display_instance.h"

// Gives the tests either one fully initialised display, built on the first call and kept until the
// program ends, or a fresh one holding only its palette.
const TextDisplay& sharedDisplay()
{
    static const TextDisplay* display = [] {
        auto* d = new TextDisplay;
        initTextDisplay(*d);
        return d;
    }();
    return *display;
}

std::unique_ptr<TextDisplay> displayWithPalette()
{
    auto display = std::make_unique<TextDisplay>();
    std::memset(display.get(), 0, sizeof(TextDisplay));
    buildPalette(*display);
    return display;
}
