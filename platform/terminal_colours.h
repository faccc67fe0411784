// How console attributes become terminal colours: the 16 ANSI colours or
// 24-bit colour that matches the palette the glyph table was built for.
#pragma once

#include "colour/colour_mode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// option is "auto", "16" or "truecolor"; colorTerm is the COLORTERM value
// (null when unset); insideScreen tells that the show runs in GNU screen,
// which hands COLORTERM on from the terminal outside but garbles 24-bit
// colours, so auto keeps to 16 there. Nothing when the option is none of
// the three.
std::optional<ColourMode> chooseColourMode(std::string_view option, const char* colorTerm,
                                           bool insideScreen = false);

// A colour as the terminal is told it: a console nibble (0-15), or with
// DIRECT_COLOUR set a 24-bit colour packed 0x00RRGGBB in the low bits.
constexpr uint32_t DIRECT_COLOUR = 1u << 24;
constexpr uint32_t UNKNOWN_COLOUR = 0xFFFFFFFFu;  // what the terminal shows is not known

struct CellColours {
    uint32_t foreground;
    uint32_t background;
};

// Room for the longest sequence writeColourSgr produces.
constexpr size_t MAX_SGR_BYTES = 40;

// Writes a non-negative number in decimal digits; returns the byte count (at most 10).
size_t writeNumber(char* out, int value);

// Writes one SGR sequence switching from the previous colours to the new
// ones, naming only the halves (foreground, background) that change; writes
// nothing when nothing changes. Nibbles are drawn in the mode's colours,
// direct colours as they are. Returns the byte count.
size_t writeColourSgr(char* out, ColourMode mode, CellColours previous, CellColours next);

// The colours of a console attribute: foreground bits 0-3, background 4-7.
constexpr CellColours attributeColours(uint32_t attribute)
{
    return {attribute & 0x0Fu, (attribute >> 4) & 0x0Fu};
}
