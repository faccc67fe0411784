// Construction of the text display: palette and lookup table, with the two
// progress lines printed before the console switches to its own buffer.
#include <cstdio>
#include <cstring>

#include "display/glyph_palette.h"
#include "display/text_display_instance.h"

void initTextDisplay(TextDisplay& display)
{
    std::memset(&display, 0, sizeof display);
    std::fputs("Init colors...\n", stdout);
    std::fflush(stdout);
    buildPalette(display);
    std::fputs("Init LUT...\n", stdout);
    std::fflush(stdout);
    buildLookupTableFast(display);
}

TextDisplay& textDisplay()
{
    static TextDisplay display;
    static const bool built = (initTextDisplay(display), true);
    (void)built;
    return display;
}
