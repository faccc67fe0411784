// The scattering depth-of-field blur: sums with counts, then averages.
#include "post/depth_of_field.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "post/image.h"
#include "post/image_ops.h"

namespace {

// Inlined into both compilations of the scatter below, so each gets its own vector width.
#define SPREAD_PART __attribute__((always_inline)) inline

// Relative distances from the focus beyond this blur no further.
constexpr float MAX_BLUR = 1.5f;

// Adds (r, g, b) with a count of 1 to the destination pixels of one row of
// the disc whose depth in the source is at least the spreading pixel's.
// Where the depth test fails it adds zeros instead of branching: that changes
// nothing, because a sum that starts at +0 never becomes -0.
SPREAD_PART void spreadRow(float* out, const float* depthRow, int32_t first, int32_t last, const float* colour)
{
    const float depth = colour[3];
    const float contributions[2][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {colour[0], colour[1], colour[2], 1.0f}};
    for (int32_t xx = first; xx <= last; ++xx) {
        const float* add = contributions[depthRow[xx * 4 + 3] >= depth];
        float* p = out + xx * 4;
        p[0] += add[0];
        p[1] += add[1];
        p[2] += add[2];
        p[3] += add[3];
    }
}

// The largest dx with dx^2 + dy^2 <= radius^2, exactly, in integers.
SPREAD_PART int32_t discHalfWidth(int32_t radius, int32_t dy)
{
    const int64_t room = int64_t(radius) * radius - int64_t(dy) * dy;
    int64_t half = int64_t(std::sqrt(double(room)));
    while (half * half > room)
        --half;
    while ((half + 1) * (half + 1) <= room)
        ++half;
    return int32_t(half);
}

struct Disc {
    float maxRadius;  // at the largest relative distance, 1.5
    float focus, invFocus;
};

SPREAD_PART void scatter(Image& destination, const Image& source, const Disc& disc)
{
    const int32_t width = int32_t(source.width), height = int32_t(source.height);
    // Source pixels in storage order: the order in which each destination
    // pixel receives its contributions is part of the result.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const float* colour = source.pixel(uint32_t(x), uint32_t(y));
            float c = std::fabs(colour[3] - disc.focus) * disc.invFocus;
            // Also pins a not-a-number, whose conversion to an integer would be undefined.
            if (!(c <= MAX_BLUR))
                c = MAX_BLUR;
            const int32_t radius = int32_t(c * disc.maxRadius);
            const int32_t top = std::max(0, y - radius), bottom = std::min(height - 1, y + radius);
            for (int32_t yy = top; yy <= bottom; ++yy) {
                const int32_t halfWidth = discHalfWidth(radius, yy - y);
                spreadRow(destination.pixel(0, uint32_t(yy)), source.pixel(0, uint32_t(yy)),
                          std::max(0, x - halfWidth), std::min(width - 1, x + halfWidth), colour);
            }
        }
    }
}

// The same scatter compiled for wider vectors; the additions per destination
// pixel and their order stay the same.
__attribute__((target("avx2"))) void scatterAvx2(Image& destination, const Image& source, const Disc& disc)
{
    scatter(destination, source, disc);
}

void scatterBaseline(Image& destination, const Image& source, const Disc& disc) { scatter(destination, source, disc); }

#undef SPREAD_PART

}  // namespace

void depthOfField(Image& destination, const Image& source, float factor, float focusDistance)
{
    resizeImage(destination, source.width, source.height);
    std::fill(destination.pixels, destination.pixels + size_t(destination.pixelCount()) * 4, 0.0f);
    const int32_t a = int32_t(float(source.width) * factor + 0.5f);
    const int32_t b = int32_t(float(source.height) * factor + 0.5f);
    Disc disc;
    disc.maxRadius = std::sqrt(float(a) * float(a) + float(b) * float(b) + 0.0001f);
    disc.focus = focusDistance;
    disc.invFocus = 1.0f / focusDistance;

    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        scatterAvx2(destination, source, disc);
    else
        scatterBaseline(destination, source, disc);

    float* p = destination.pixels;
    const size_t count = size_t(destination.pixelCount()) * 4;
    for (size_t i = 0; i < count; i += 4) {
        const float inverse = 1.0f / p[i + 3];
        p[i] *= inverse;
        p[i + 1] *= inverse;
        p[i + 2] *= inverse;
    }
}
