// The colour the glyph palette assumes for each of the 16 console colours
// (one nibble of an attribute), on a scale where 256 is full intensity.
#pragma once

#include <cstdint>

struct ConsoleColour {
    int32_t red, green, blue;  // 0-256
};

// Bits: 0x1 blue, 0x2 green, 0x4 red, 0x8 intensity. The intensity bit alone
// is black; the three colour bits without intensity are light grey (192).
constexpr ConsoleColour consoleColour(uint32_t nibble)
{
    const int32_t level = (nibble & 0x8) ? 256 : 128;
    ConsoleColour c{(nibble & 0x4) ? level : 0, (nibble & 0x2) ? level : 0, (nibble & 0x1) ? level : 0};
    if (c.red == 128 && c.green == 128 && c.blue == 128)
        c = {192, 192, 192};
    return c;
}
