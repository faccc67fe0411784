/*
 * Turns packed RGB into separate Y, U and V planes in two passes over the same input: the first
 * writes a brightness for every pixel, the second sums 2 x 2 blocks for the two colour planes, all
 * in integer arithmetic.
 */
#include "video/yuv_picture.h"

#include <cstddef>

namespace {

// The BT.601 studio-range matrix in 16-bit fixed point; each row of the
// colour difference sums to zero, so that greys have no colour.
constexpr int32_t Y_R = 16829, Y_G = 33039, Y_B = 6416;
constexpr int32_t U_R = -9714, U_G = -19070, U_B = 28784;
constexpr int32_t V_R = 28784, V_G = -24103, V_B = -4681;
constexpr int SHIFT = 16;

uint8_t brightness(const uint8_t* p)
{
    // The half added before the shift rounds to nearest; white gives 235.5 after it and truncates
    // to 235, so the cast never wraps.
    return uint8_t(((16 << SHIFT) + (1 << (SHIFT - 1)) + Y_R * p[0] + Y_G * p[1] + Y_B * p[2]) >> SHIFT);
}

// r, g and b are sums of four pixels.
uint8_t difference(int32_t r, int32_t g, int32_t b, int32_t cr, int32_t cg, int32_t cb)
{
    // The two extra bits of shift divide the four-pixel sum by 4, so rounding happens once. Pure
    // blue (b = 1020) gives 240 in U, pure yellow 16.
    return uint8_t(((128 << (SHIFT + 2)) + (1 << (SHIFT + 1)) + cr * r + cg * g + cb * b) >> (SHIFT + 2));
}

}  // namespace

void convertToYuv420(const uint8_t* rgb, uint32_t width, uint32_t height, uint8_t* const planes[3],
                     const int strides[3])
{
    const size_t rowBytes = size_t(width) * 3;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = rgb + y * rowBytes;
        // Strides may exceed the width; padding bytes stay unwritten.
        uint8_t* out = planes[0] + size_t(y) * size_t(strides[0]);
        for (uint32_t x = 0; x < width; ++x)
            out[x] = brightness(in + x * 3);
    }
    for (uint32_t y = 0; y < height / 2; ++y) {
        const uint8_t* upper = rgb + size_t(2 * y) * rowBytes;
        const uint8_t* lower = upper + rowBytes;
        uint8_t* u = planes[1] + size_t(y) * size_t(strides[1]);
        uint8_t* v = planes[2] + size_t(y) * size_t(strides[2]);
        for (uint32_t x = 0; x < width / 2; ++x) {
            // Two pixels of 3 bytes per colour sample.
            const size_t at = size_t(x) * 6;
            const int32_t r = upper[at] + upper[at + 3] + lower[at] + lower[at + 3];
            const int32_t g = upper[at + 1] + upper[at + 4] + lower[at + 1] + lower[at + 4];
            const int32_t b = upper[at + 2] + upper[at + 5] + lower[at + 2] + lower[at + 5];
            u[x] = difference(r, g, b, U_R, U_G, U_B);
            v[x] = difference(r, g, b, V_R, V_G, V_B);
        }
    }
}
