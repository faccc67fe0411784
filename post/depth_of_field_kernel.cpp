// The scatter of the depth-of-field blur as plain loops for the compiler to
// vectorise. Compiled with wider instruction sets too, so this file uses no
// inline function or template from a header: the linker keeps one copy of
// such a function for the whole program and might keep the wider one.
#include "post/depth_of_field_kernel.h"

namespace SHADESHOW_VECTOR_NAMESPACE {
namespace {

// Relative distances from the focus beyond this blur no further.
constexpr float MAX_BLUR = 1.5f;

int32_t atLeast(int32_t low, int32_t value) { return value < low ? low : value; }
int32_t atMost(int32_t high, int32_t value) { return value > high ? high : value; }

int32_t spreadRadius(const DepthOfFieldScatter& job, float depth)
{
    const float offset = depth - job.focus;
    float c = (offset < 0.0f ? -offset : offset) * job.invFocus;
    // Also pins a not-a-number, whose conversion to an integer would be undefined.
    if (!(c <= MAX_BLUR))
        c = MAX_BLUR;
    return int32_t(c * job.maxRadius);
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

// The largest depths of every SKIP_PIXELS pixels of one row, from each on
// (ahead) and up to each (behind), doubled from pairs. A not-a-number, which
// no depth test passes, counts as -infinity.
void findLargestDepths(float* __restrict ahead, float* __restrict behind, const float* __restrict source,
                       int32_t width)
{
    const float none = -__builtin_inff();
    for (int32_t x = 0; x < width; ++x) {
        const float depth = source[4 * x + 3];
        ahead[x] = depth > none ? depth : none;
        behind[x] = ahead[x];
    }
    for (int32_t step = 1; step < SKIP_PIXELS; step *= 2) {
        for (int32_t x = 0; x < width; ++x) {
            const float next = x + step < width ? ahead[x + step] : none;
            ahead[x] = next > ahead[x] ? next : ahead[x];
        }
        for (int32_t x = width - 1; x >= 0; --x) {
            const float previous = x - step >= 0 ? behind[x - step] : none;
            behind[x] = previous > behind[x] ? previous : behind[x];
        }
    }
}

}  // namespace

void prepareDepthOfFieldScatter(const DepthOfFieldScatter& job)
{
    const int64_t pixels = int64_t(job.width) * job.height;
    // Each pixel's depth in all four channels, so that the depth test of
    // every channel reads its own lane.
    for (int64_t i = 0; i < pixels; ++i)
        for (int k = 0; k < 4; ++k)
            job.depths[4 * i + k] = job.source[4 * i + 3];
    for (int32_t y = 0; y < job.height; ++y) {
        const int64_t start = int64_t(y) * job.width;
        findLargestDepths(job.aheadMax + start, job.behindMax + start, job.source + 4 * start, job.width);
    }
    for (int32_t y = 0; y < job.height; ++y) {
        int32_t reach = 0;
        for (int32_t x = 0; x < job.width; ++x) {
            const int64_t i = int64_t(y) * job.width + x;
            job.radii[i] = spreadRadius(job, job.source[4 * i + 3]);
            reach = job.radii[i] > reach ? job.radii[i] : reach;
        }
        job.rowReach[y] = reach;
    }
}

void scatterDepthOfFieldRows(const DepthOfFieldScatter& job)
{
    const int32_t width = job.width;
    const int64_t stride = int64_t(width) * 4;
    for (int64_t i = job.firstRow * stride; i < job.endRow * stride; ++i)
        job.sums[i] = 0.0f;
    // Source pixels in storage order: the order in which each destination
    // pixel receives its contributions is part of the result.
    const int32_t firstSource = atLeast(0, job.firstRow - job.maxSpread);
    const int32_t endSource = atMost(job.height, job.endRow + job.maxSpread);
    float* const sums = job.sums;
    const float* const depths = job.depths;
    const float* const aheadMaxes = job.aheadMax;
    const float* const behindMaxes = job.behindMax;
    for (int32_t y = firstSource; y < endSource; ++y) {
        if (y + job.rowReach[y] < job.firstRow || y - job.rowReach[y] >= job.endRow)
            continue;
        for (int32_t x = 0; x < width; ++x) {
            // A copy: the sums the rows write might be the source as far as
            // the compiler knows, which would make it read the colour afresh
            // for every row of the disc.
            const float* pixel = job.source + y * stride + 4 * x;
            const float colour[4] = {pixel[0], pixel[1], pixel[2], pixel[3]};
            const int32_t radius = job.radii[int64_t(y) * width + x];
            const int32_t* halfWidths = job.halfWidths + int64_t(radius) * (job.maxSpread + 1);
            // One source pixel adds to a destination pixel at most once, so
            // the order of the disc's rows is free.
            const int32_t top = atLeast(job.firstRow, y - radius);
            const int32_t bottom = atMost(job.endRow - 1, y + radius);
            for (int32_t row = top; row <= bottom; ++row) {
                const int32_t halfWidth = halfWidths[row < y ? y - row : row - y];
                int32_t first = atLeast(0, x - halfWidth);
                int32_t last = atMost(width - 1, x + halfWidth);
                // Where no pixel is as far as this one the row would only
                // add zeros: most discs cover much of that.
                const float* aheadMax = aheadMaxes + int64_t(row) * width;
                const float* behindMax = behindMaxes + int64_t(row) * width;
                while (first <= last && aheadMax[first] < colour[3])
                    first += SKIP_PIXELS;
                while (last >= first && behindMax[last] < colour[3])
                    last -= SKIP_PIXELS;
                spreadRow(sums + row * stride, depths + row * stride, first, last, colour);
            }
        }
    }
    for (int64_t i = job.firstRow * stride; i < job.endRow * stride; i += 4) {
        const float inverse = 1.0f / job.sums[i + 3];
        job.sums[i] *= inverse;
        job.sums[i + 1] *= inverse;
        job.sums[i + 2] *= inverse;
    }
}

}  // namespace SHADESHOW_VECTOR_NAMESPACE
