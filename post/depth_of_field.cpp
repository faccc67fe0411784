// The scattering depth-of-field blur: sums with counts, then averages.
#include "post/depth_of_field.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "post/image.h"
#include "post/image_ops.h"

namespace {

// Inlined into both compilations of the scatter below, so each gets its own vector width.
#define SPREAD_PART __attribute__((always_inline)) inline

// Relative distances from the focus beyond this blur no further.
constexpr float MAX_BLUR = 1.5f;

// Two pixels of four floats, and the lane masks of comparisons on them.
typedef float PixelPair __attribute__((vector_size(32)));
typedef int32_t PixelPairMask __attribute__((vector_size(32)));

// Adds (r, g, b) with a count of 1 to the destination pixels of one row of
// the disc whose depth in the source is at least the spreading pixel's, two
// pixels at a time. Where the depth test fails it adds zeros instead of
// branching: that changes nothing, because a sum that starts at +0 never
// becomes -0.
SPREAD_PART void spreadRow(float* out, const float* depthRow, int32_t first, int32_t last, const float* colour)
{
    const float depth = colour[3];
    const PixelPair contribution = {colour[0], colour[1], colour[2], 1.0f, colour[0], colour[1], colour[2], 1.0f};
    const PixelPair limit = {depth, depth, depth, depth, depth, depth, depth, depth};
    int32_t xx = first;
    for (; xx < last; xx += 2) {
        PixelPair source, sums;
        std::memcpy(&source, depthRow + xx * 4, sizeof source);
        std::memcpy(&sums, out + xx * 4, sizeof sums);
        // Each pixel's depth in all four of its lanes (GCC and Clang spell it apart).
#if defined(__clang__)
        const PixelPair depths = __builtin_shufflevector(source, source, 3, 3, 3, 3, 7, 7, 7, 7);
#else
        const PixelPair depths = __builtin_shuffle(source, PixelPairMask{3, 3, 3, 3, 7, 7, 7, 7});
#endif
        const PixelPairMask reached = depths >= limit;
        sums += (PixelPair)((PixelPairMask)contribution & reached);
        std::memcpy(out + xx * 4, &sums, sizeof sums);
    }
    if (xx == last && depthRow[xx * 4 + 3] >= depth) {
        float* p = out + xx * 4;
        p[0] += colour[0];
        p[1] += colour[1];
        p[2] += colour[2];
        p[3] += 1.0f;
    }
}

struct Disc {
    float maxRadius;  // R: a pixel spreads over radius trunc(c * R), c its relative distance from the focus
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
            // Rows of the disc from its middle outward: one source pixel adds to
            // a destination pixel at most once, so the row order within it is free.
            // The half width shrinks as |dy| grows and is found by stepping down.
            int64_t halfWidth = radius;
            const int64_t radiusSquared = int64_t(radius) * radius;
            const int32_t reach = std::min(radius, std::max(y, height - 1 - y));
            for (int32_t dy = 0; dy <= reach; ++dy) {
                while (halfWidth * halfWidth + int64_t(dy) * dy > radiusSquared)
                    --halfWidth;
                const int32_t first = int32_t(std::max<int64_t>(0, x - halfWidth));
                const int32_t last = int32_t(std::min<int64_t>(width - 1, x + halfWidth));
                if (y - dy >= 0)
                    spreadRow(destination.pixel(0, uint32_t(y - dy)), source.pixel(0, uint32_t(y - dy)), first, last,
                              colour);
                if (dy > 0 && y + dy < height)
                    spreadRow(destination.pixel(0, uint32_t(y + dy)), source.pixel(0, uint32_t(y + dy)), first, last,
                              colour);
            }
        }
    }
}

// The same scatter compiled for wider vectors; the additions per destination
// pixel and their order stay the same.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void scatterAvx2(Image& destination, const Image& source, const Disc& disc)
{
    scatter(destination, source, disc);
}
#endif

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

#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        scatterAvx2(destination, source, disc);
    else
#endif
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
