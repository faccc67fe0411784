// Console attribute nibbles to SGR colour parameters.
#include "platform/terminal_colours.h"

#include "colour/console_colours.h"

#include <algorithm>
#include <cstring>

// Settles which colour mode to use, then turns pairs of cell colours into escape sequences in that
// mode. writeColourSgr compares the old and new pair and passes each changed half to writeColour,
// which picks a 16-colour code or a 24-bit form. Nothing is kept between calls, so the caller must
// remember which colours are in force.
std::optional<ColourMode> chooseColourMode(std::string_view option, const char* colorTerm, bool insideScreen)
{
    // NO_COLOR is deliberately not consulted: the picture is made of colour,
    // a monochrome show would be blank blocks.
    if (option == "16")
        return ColourMode::Sixteen;
    if (option == "truecolor")
        return ColourMode::TrueColour;
    if (option != "auto")
        return std::nullopt;
    // A string_view must not be built from a null pointer; the empty text stands in and leads to
    // Sixteen.
    const std::string_view term = colorTerm ? colorTerm : "";
    return (term == "truecolor" || term == "24bit") && !insideScreen ? ColourMode::TrueColour : ColourMode::Sixteen;
}

size_t writeNumber(char* out, int value)
{
    char digits[12];
    size_t count = 0;
    // The body runs once even for 0, which gives "0"; digits come lowest first, so 105 is stored
    // as 5, 0, 1 and reversed below.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    return count;
}

namespace {

// The console numbers its colour bits blue=1, green=2, red=4; ANSI numbers
// them red=1, green=2, blue=4.
int ansiColourIndex(uint32_t nibble)
{
    // Red and blue swap places and green stays; the bright bit 8 is dropped here, so 6 and 14 both
    // give 3.
    return ((nibble & 0x4) ? 1 : 0) | (nibble & 0x2) | ((nibble & 0x1) ? 4 : 0);
}

int channel(int32_t level)
{
    return std::min(level, 255);
}

size_t writeTrueColour(char* out, int red, int green, int blue, bool background)
{
    size_t n = 0;
    out[n++] = background ? '4' : '3';
    out[n++] = '8';
    out[n++] = ';';
    out[n++] = '2';
    out[n++] = ';';
    n += writeNumber(out + n, red);
    out[n++] = ';';
    n += writeNumber(out + n, green);
    out[n++] = ';';
    n += writeNumber(out + n, blue);
    return n;
}

// One half of the sequence: "38;2;r;g;b" / "48;2;r;g;b" or a 16-colour code.
size_t writeColour(char* out, ColourMode mode, uint32_t colour, bool background)
{
    // Direct colours ignore the mode, so they stay 24-bit even in Sixteen.
    if (colour & DIRECT_COLOUR)
        return writeTrueColour(out, int((colour >> 16) & 255), int((colour >> 8) & 255), int(colour & 255),
                               background);
    const uint32_t nibble = colour & 0x0Fu;
    if (mode == ColourMode::Sixteen) {
        // Bright nibbles use the 90 and 100 ranges: 12 becomes 91 as foreground, 101 as
        // background.
        const int base = (nibble & 0x8) ? (background ? 100 : 90) : (background ? 40 : 30);
        return writeNumber(out, base + ansiColourIndex(nibble));
    }
    const ConsoleColour c = consoleColour(nibble);
    return writeTrueColour(out, channel(c.red), channel(c.green), channel(c.blue), background);
}

}  // namespace

size_t writeColourSgr(char* out, ColourMode mode, CellColours previous, CellColours next)
{
    // UNKNOWN_COLOUR equals no nibble or packed direct colour, so a half with that previous value
    // is named again.
    const bool foregroundChanges = previous.foreground != next.foreground;
    const bool backgroundChanges = previous.background != next.background;
    if (!foregroundChanges && !backgroundChanges)
        return 0;
    size_t n = 0;
    out[n++] = '\x1b';
    out[n++] = '[';
    if (foregroundChanges)
        n += writeColour(out + n, mode, next.foreground, false);
    // Sixteen from 7 on 0 to 12 on 1 gives "91;44" between the bracket and the m.
    if (foregroundChanges && backgroundChanges)
        out[n++] = ';';
    if (backgroundChanges)
        n += writeColour(out + n, mode, next.background, true);
    out[n++] = 'm';
    return n;
}
