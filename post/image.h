// Floating-point image: four 32-bit floats per pixel (red, green, blue and a
// fourth channel that holds depth in rendered images), stored row by row.
#pragma once

#include <cstddef>
#include <cstdint>

struct Image {
    float* pixels = nullptr;  // width * height * 4 floats, owned
    uint32_t width = 0;
    uint32_t height = 0;

    Image() = default;
    Image(uint32_t w, uint32_t h);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    float* pixel(uint32_t x, uint32_t y) { return pixels + (size_t(y) * width + x) * 4; }
    const float* pixel(uint32_t x, uint32_t y) const { return pixels + (size_t(y) * width + x) * 4; }
    uint32_t pixelCount() const { return width * height; }
};
