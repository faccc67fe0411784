// The scatter of the depth-of-field blur as plain loops for the compiler to
// vectorise. Compiled with wider instruction sets too, so this file uses no
// inline function or template from a header: the linker keeps one copy of
// such a function for the whole program and might keep the wider one.
#include "post/depth_of_field_kernel.h"

namespace SHADESHOW_VECTOR_NAMESPACE {
namespace {

// Relative distances from the focus beyond this blur no further.
constexpr float MAX_BLUR = 1.5f;

int64_t atLeast(int64_t low, int64_t value) { return value < low ? low : value; }
int64_t atMost(int64_t high, int64_t value) { return value > high ? high : value; }

// Each pixel's depth in all four channels, so that the depth test of every
// channel reads its own lane.
void spreadDepths(float* depths, const float* source, int64_t pixels)
{
    for (int64_t i = 0; i < pixels; ++i)
        for (int k = 0; k < 4; ++k)
            depths[4 * i + k] = source[4 * i + 3];
}

// Adds (r, g, b) with a count of 1 to the pixels first ... last of one row of
// sums whose depth is at least the spreading pixel's. Elsewhere it adds zeros
// instead of branching: that changes nothing, because a sum that starts at +0
// never becomes -0.
void spreadRow(float* __restrict sums, const float* __restrict depths, int32_t first, int32_t last,
               const float* colour)
{
    const float depth = colour[3];
    const float add[4] = {colour[0], colour[1], colour[2], 1.0f};
    for (int32_t x = first; x <= last; ++x)
        for (int k = 0; k < 4; ++k)
            sums[4 * x + k] += depths[4 * x + k] >= depth ? add[k] : 0.0f;
}

}  // namespace

void scatterDepthOfField(const DepthOfFieldScatter& job)
{
    const int32_t width = job.width, height = job.height;
    const int64_t stride = int64_t(width) * 4;
    spreadDepths(job.depths, job.source, int64_t(width) * height);
    // Source pixels in storage order: the order in which each destination
    // pixel receives its contributions is part of the result.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const float* colour = job.source + y * stride + 4 * x;
            const float offset = colour[3] - job.focus;
            float c = (offset < 0.0f ? -offset : offset) * job.invFocus;
            // Also pins a not-a-number, whose conversion to an integer would be undefined.
            if (!(c <= MAX_BLUR))
                c = MAX_BLUR;
            const int32_t radius = int32_t(c * job.maxRadius);
            // Rows of the disc from its middle outward: one source pixel adds to
            // a destination pixel at most once, so the row order within it is free.
            // The half width shrinks as |dy| grows and is found by stepping down.
            int64_t halfWidth = radius;
            const int64_t radiusSquared = int64_t(radius) * radius;
            const int32_t reach = int32_t(atMost(radius, atLeast(y, height - 1 - y)));
            for (int32_t dy = 0; dy <= reach; ++dy) {
                while (halfWidth * halfWidth + int64_t(dy) * dy > radiusSquared)
                    --halfWidth;
                const int32_t first = int32_t(atLeast(0, x - halfWidth));
                const int32_t last = int32_t(atMost(width - 1, x + halfWidth));
                if (y - dy >= 0)
                    spreadRow(job.sums + (y - dy) * stride, job.depths + (y - dy) * stride, first, last, colour);
                if (dy > 0 && y + dy < height)
                    spreadRow(job.sums + (y + dy) * stride, job.depths + (y + dy) * stride, first, last, colour);
            }
        }
    }
}

}  // namespace SHADESHOW_VECTOR_NAMESPACE
