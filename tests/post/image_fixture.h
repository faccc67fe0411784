// Small helpers to fill and read images in the post-processing tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>

#include "post/image.h"

namespace postfixture {

inline void fill(Image& image, std::initializer_list<float> pixel)
{
    for (uint32_t i = 0; i < image.pixelCount(); ++i) {
        int k = 0;
        for (float v : pixel)
            image.pixels[i * 4 + k++] = v;
    }
}

inline void setPixel(Image& image, uint32_t x, uint32_t y, std::initializer_list<float> pixel)
{
    float* p = image.pixel(x, y);
    for (float v : pixel)
        *p++ = v;
}

// Colour in 0 ... maxColour, depth in minDepth ... maxDepth; the same seed gives the same image.
inline void fillRandom(Image& image, uint32_t seed, float maxColour, float minDepth, float maxDepth)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> colour(0.0f, maxColour), depth(minDepth, maxDepth);
    for (uint32_t i = 0; i < image.pixelCount(); ++i) {
        for (int k = 0; k < 3; ++k)
            image.pixels[i * 4 + k] = colour(random);
        image.pixels[i * 4 + 3] = depth(random);
    }
}

}  // namespace postfixture
