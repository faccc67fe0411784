// Procedural textures: every texel is a palette index computed from its row and column.
#include "tools/authoring/textures.h"

namespace {

// Builds palette textures from formulas: each maker gives fill() a palette and a function from row
// and column to an index into it, and fill() stores the results row by row as bytes. The makers
// check nothing, so cell, band and brick sizes must be above 0 and colour lists must not be empty,
// since all of these are divisors.
template <typename Index>
TextureSpec fill(uint8_t width, uint8_t height, std::vector<uint16_t> palette, Index index)
{
    TextureSpec texture{width, height, std::move(palette), {}};
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column)
            texture.texels.push_back(uint8_t(index(row, column)));
    return texture;
}

}  // namespace

uint16_t paletteColour(uint32_t red, uint32_t green, uint32_t blue)
{
    // Red takes the lowest five bits; bits of a channel above 31 are masked off.
    return uint16_t((red & 31) | (green & 31) << 5 | (blue & 31) << 10);
}

TextureSpec makeChecker(uint8_t width, uint8_t height, uint32_t cell, uint16_t first, uint16_t second)
{
    return fill(width, height, {first, second},
                [&](uint32_t row, uint32_t column) { return (row / cell + column / cell) % 2; });
}

TextureSpec makeStripes(uint8_t width, uint8_t height, uint32_t band, const std::vector<uint16_t>& colours,
                        bool horizontal)
{
    return fill(width, height, colours, [&](uint32_t row, uint32_t column) {
        return ((horizontal ? row : column) / band) % colours.size();
    });
}

TextureSpec makeBricks(uint8_t width, uint8_t height, uint32_t brickWidth, uint32_t brickHeight, uint16_t mortar,
                       const std::vector<uint16_t>& colours)
{
    // Mortar is index 0, so brick colours start at 1.
    std::vector<uint16_t> palette{mortar};
    palette.insert(palette.end(), colours.begin(), colours.end());
    return fill(width, height, palette, [&](uint32_t row, uint32_t column) -> uint32_t {
        const uint32_t course = row / brickHeight;
        // With bricks 8 wide, odd courses shift by 4, which puts their joints at columns 4, 12 and
        // so on.
        const uint32_t shifted = column + (course % 2) * (brickWidth / 2);
        if (row % brickHeight == 0 || shifted % brickWidth == 0)
            return 0;
        // 7 and 3 are prime to small palette sizes, so neighbours rarely repeat.
        return 1 + (course * 7 + shifted / brickWidth * 3) % colours.size();
    });
}
