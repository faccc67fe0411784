// Texture makers of the scene language: ASCII-art grids with a palette, and
// checkers, stripes and bricks computed from a few numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/content_writer.h"

// A 15-bit palette colour from 5-bit channels (0-31).
uint16_t paletteColour(uint32_t red, uint32_t green, uint32_t blue);

// Squares of `cell` texels in the two colours, starting with the first at (0, 0).
TextureSpec makeChecker(uint8_t width, uint8_t height, uint32_t cell, uint16_t first, uint16_t second);
// Bands `band` texels wide in the colours in turn, across the rows (vertical
// bands) or, when `horizontal`, down them.
TextureSpec makeStripes(uint8_t width, uint8_t height, uint32_t band, const std::vector<uint16_t>& colours,
                        bool horizontal);
// Courses of bricks `brickWidth` x `brickHeight` texels, every other course
// shifted by half a brick, with one-texel mortar joints on the top and left;
// the bricks take the colours in a fixed scattered order.
TextureSpec makeBricks(uint8_t width, uint8_t height, uint32_t brickWidth, uint32_t brickHeight, uint16_t mortar,
                       const std::vector<uint16_t>& colours);
