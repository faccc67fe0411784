// Construction of the text display: palette and lookup table, with the two
// progress lines printed before the console switches to its own buffer.
#include <cstdio>
#include <cstring>

#include "display/glyph_palette.h"
#include "display/text_display_instance.h"

void initTextDisplay(TextDisplay& display, std::FILE* progress)
{
    std::memset(&display, 0, sizeof display);
    std::fputs("Init colors...\n", progress);
    std::fflush(progress);
    buildPalette(display);
    std::fputs("Init LUT...\n", progress);
    std::fflush(progress);
    buildLookupTableFast(display);
}

TextDisplay& textDisplay(std::FILE* progress)
{
    static TextDisplay display;
    static const bool built = (initTextDisplay(display, progress), true);
    (void)built;
    return display;
}
