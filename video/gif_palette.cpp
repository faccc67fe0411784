#include "video/gif_palette.h"

#include <algorithm>

namespace {

constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr int GRID_RED = 6, GRID_GREEN = 7, GRID_BLUE = 6;

uint32_t packed(const uint8_t* pixel)
{
    return (uint32_t(pixel[0]) << 16) | (uint32_t(pixel[1]) << 8) | pixel[2];
}

int gridLevel(uint8_t value, int levels)
{
    return (int(value) * (levels - 1) + 127) / 255;
}

uint8_t gridValue(int level, int levels)
{
    return uint8_t((level * 255 + (levels - 1) / 2) / (levels - 1));
}

// True with the picture's colours in `seen` when there are at most 256.
bool gatherColours(const uint8_t* rgb, size_t pixels, std::vector<uint32_t>& seen)
{
    seen.clear();
    uint32_t last = 0xFFFFFFFFu;
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t colour = packed(rgb + i * 3);
        if (colour == last)
            continue;
        last = colour;
        const auto at = std::lower_bound(seen.begin(), seen.end(), colour);
        if (at != seen.end() && *at == colour)
            continue;
        if (seen.size() == GIF_PALETTE_SIZE)
            return false;
        seen.insert(at, colour);
    }
    return true;
}

}  // namespace

void GifPalette::index(const uint8_t* rgb, uint32_t width, uint32_t height, uint8_t* indices, size_t stride,
                       uint32_t* colours)
{
    const size_t pixels = size_t(width) * height;
    if (gatherColours(rgb, pixels, seen)) {
        std::fill(colours, colours + GIF_PALETTE_SIZE, OPAQUE);
        for (size_t i = 0; i < seen.size(); ++i)
            colours[i] = OPAQUE | seen[i];
        for (uint32_t y = 0; y < height; ++y) {
            uint32_t last = 0xFFFFFFFFu;
            uint8_t lastIndex = 0;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t colour = packed(rgb + (size_t(y) * width + x) * 3);
                if (colour != last) {
                    last = colour;
                    lastIndex = uint8_t(std::lower_bound(seen.begin(), seen.end(), colour) - seen.begin());
                }
                indices[size_t(y) * stride + x] = lastIndex;
            }
        }
        return;
    }
    std::fill(colours, colours + GIF_PALETTE_SIZE, OPAQUE);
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
            indices[size_t(y) * stride + x] = uint8_t((r * GRID_GREEN + g) * GRID_BLUE + b);
        }
}
