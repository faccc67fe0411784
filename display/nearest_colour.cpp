/*
 * Answers colour queries from a table with one nibble per 15-bit colour, filled by searching the
 * 16 console colours for each index.
 */
#include "display/nearest_colour.h"

#include <array>

#include "colour/console_colours.h"
#include "display/glyph_palette.h"
#include "display/presenter.h"

namespace {

uint8_t searchNearest(uint32_t packed)
{
    const int32_t r = int32_t((packed >> 16) & 255), g = int32_t((packed >> 8) & 255), b = int32_t(packed & 255);
    uint8_t best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (uint32_t nibble = 0; nibble < 16; ++nibble) {
        const ConsoleColour c = consoleColour(nibble);
        const uint32_t distance = colourDistance(r, g, b, c.red, c.green, c.blue);
        // The strict comparison leaves the lower nibble in place when two colours are equally
        // near.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = uint8_t(nibble);
        }
    }
    return best;
}

// One search per 15-bit colour, made the first time it is needed.
std::array<uint8_t, LUT_SIZE> buildTable()
{
    std::array<uint8_t, LUT_SIZE> table{};
    for (uint32_t index = 0; index < LUT_SIZE; ++index)
        table[index] = searchNearest(lutIndexColour(index));
    return table;
}

}  // namespace

uint8_t nearestConsoleColour(uint32_t packed)
{
    // Built by the first call; calls arriving meanwhile wait for it. 0x070707 has index 0, so it
    // gets the same answer as 0x000000.
    static const std::array<uint8_t, LUT_SIZE> table = buildTable();
    return table[lutIndex(packed)];
}
