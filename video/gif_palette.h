// A GIF frame's palette: the picture's own colours where it has at most 256
// (cells in 16 colours, or shade cells in the console's colours, always
// do), else a fixed 6 x 7 x 6 grid of colours that rounds each channel by
// at most 26 levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int GIF_PALETTE_SIZE = 256;
constexpr int GIF_GRID_ROUNDING = 26;  // half the grid's widest step, 255 / 5

struct GifPalette {
    std::vector<uint32_t> seen;  // a reused table of the colours met, sorted

    // Writes the indices of width x height RGB pixels, `stride` bytes a row
    // of indices, and the 256 colours as 0xAARRGGBB.
    void index(const uint8_t* rgb, uint32_t width, uint32_t height, uint8_t* indices, size_t stride,
               uint32_t* colours);
};
