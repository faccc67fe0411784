// A GIF clip's palette, one for the whole clip: the colours the pictures
// can show where they are known and few (cells in the 16 colours of a
// colour mode), else a fixed 6 x 7 x 6 grid that rounds each channel by at
// most 26 levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int GIF_PALETTE_SIZE = 256;
constexpr int GIF_GRID_ROUNDING = 26;  // half the grid's widest step, 255 / 5, rounded up

struct GifPalette {
    std::vector<uint32_t> known;  // 0xRRGGBB, sorted, at most 256; empty: the grid

    // Writes the indices of width x height RGB pixels, `stride` bytes a row
    // of indices, and the 256 colours as 0xAARRGGBB. A colour outside the
    // known ones takes the nearest of them.
    void index(const uint8_t* rgb, uint32_t width, uint32_t height, uint8_t* indices, size_t stride,
               uint32_t* colours) const;
};

// The palette of these colours (0xRRGGBB, at most 256; more or none: the grid).
GifPalette gifPaletteOf(std::vector<uint32_t> colours);
