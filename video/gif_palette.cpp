/*
 * Turns RGB pictures into one-byte palette indices, by a list of known colours or by a fixed grid.
 * gifPaletteOf() makes that choice once: it leaves known empty when the grid is to be used, and
 * index() goes by that. index() writes the whole colour table anew on each call, next to the
 * indices.
 */
#include "video/gif_palette.h"

#include <algorithm>

namespace {

constexpr uint32_t OPAQUE = 0xFF000000u;
// 6 x 7 x 6 makes 252 entries, which fit the table of 256; the last four stay opaque black.
constexpr int GRID_RED = 6, GRID_GREEN = 7, GRID_BLUE = 6;

uint32_t packed(const uint8_t* pixel)
{
    return (uint32_t(pixel[0]) << 16) | (uint32_t(pixel[1]) << 8) | pixel[2];
}

// Rounds to the nearest level, 127 being half of 255: value 128 of 6 levels gives (640 + 127) /
// 255 = 3, which gridValue() turns back into 153.
int gridLevel(uint8_t value, int levels)
{
    return (int(value) * (levels - 1) + 127) / 255;
}

uint8_t gridValue(int level, int levels)
{
    return uint8_t((level * 255 + (levels - 1) / 2) / (levels - 1));
}

int channelDistance(uint32_t a, uint32_t b, int shift)
{
    const int d = int((a >> shift) & 255) - int((b >> shift) & 255);
    return d * d;
}

// The binary search relies on known being sorted. A colour not found takes the smallest squared
// distance over the three channels, the lower index on a tie. known must not be empty.
uint8_t knownIndex(const std::vector<uint32_t>& known, uint32_t colour)
{
    const auto at = std::lower_bound(known.begin(), known.end(), colour);
    if (at != known.end() && *at == colour)
        return uint8_t(at - known.begin());
    size_t nearest = 0;
    int best = 1 << 30;
    for (size_t i = 0; i < known.size(); ++i) {
        const int distance = channelDistance(colour, known[i], 16) + channelDistance(colour, known[i], 8) +
                             channelDistance(colour, known[i], 0);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return uint8_t(nearest);
}

}  // namespace

GifPalette gifPaletteOf(std::vector<uint32_t> colours)
{
    std::sort(colours.begin(), colours.end());
    // Duplicates go before the count is tested, so a longer list with at most 256 different
    // colours still fits.
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    GifPalette palette;
    if (colours.size() <= GIF_PALETTE_SIZE)
        palette.known = std::move(colours);
    return palette;
}

void GifPalette::index(const uint8_t* rgb, uint32_t width, uint32_t height, uint8_t* indices, size_t stride,
                       uint32_t* colours) const
{
    std::fill(colours, colours + GIF_PALETTE_SIZE, OPAQUE);
    if (!known.empty()) {
        for (size_t i = 0; i < known.size(); ++i)
            colours[i] = OPAQUE | known[i];
        for (uint32_t y = 0; y < height; ++y) {
            // Runs of a colour are the rule: a cell's glyph row, a flat area.
            uint32_t last = 0xFFFFFFFFu;
            uint8_t lastIndex = 0;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t colour = packed(rgb + (size_t(y) * width + x) * 3);
                // The start value of last has its top byte set, which packed() never gives, so a
                // row's first pixel is always looked up.
                if (colour != last) {
                    last = colour;
                    lastIndex = knownIndex(known, colour);
                }
                indices[size_t(y) * stride + x] = lastIndex;
            }
        }
        return;
    }
    for (int r = 0; r < GRID_RED; ++r)
        for (int g = 0; g < GRID_GREEN; ++g)
            for (int b = 0; b < GRID_BLUE; ++b)
                colours[(r * GRID_GREEN + g) * GRID_BLUE + b] =
                    OPAQUE | (uint32_t(gridValue(r, GRID_RED)) << 16) | (uint32_t(gridValue(g, GRID_GREEN)) << 8) |
                    gridValue(b, GRID_BLUE);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = rgb + (size_t(y) * width + x) * 3;
            const int r = gridLevel(p[0], GRID_RED), g = gridLevel(p[1], GRID_GREEN), b = gridLevel(p[2], GRID_BLUE);
            // Must number the entries as the loops above do: white is (5 * 7 + 6) * 6 + 5 = 251.
            indices[size_t(y) * stride + x] = uint8_t((r * GRID_GREEN + g) * GRID_BLUE + b);
        }
}
