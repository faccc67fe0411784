// How console attributes become terminal colours: the 16 ANSI colours or
// 24-bit colour that matches the palette the glyph table was built for.
#pragma once

#include "display/colour_mode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// option is "auto", "16" or "truecolor"; colorTerm is the COLORTERM value
// (null when unset). Nothing when the option is none of the three.
std::optional<ColourMode> chooseColourMode(std::string_view option, const char* colorTerm);

// Room for the longest sequence writeAttributeSgr produces.
constexpr size_t MAX_SGR_BYTES = 40;

// Writes a non-negative number in decimal digits; returns the byte count (at most 10).
size_t writeNumber(char* out, int value);

// Writes one SGR sequence switching from the previous attribute (-1 when
// unknown) to the new one, naming only the halves (foreground, background)
// that change; writes nothing when nothing changes. Returns the byte count.
size_t writeAttributeSgr(char* out, ColourMode mode, int previousAttribute, uint8_t attribute);
