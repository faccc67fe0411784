// The glow gather as plain loops for the compiler to vectorise. Compiled with
// wider instruction sets too, so this file uses no inline function or
// template from a header: the linker keeps one copy of such a function for
// the whole program and might keep the wider one.
#include "post/glow_kernel.h"

namespace SHADESHOW_VECTOR_NAMESPACE {
namespace {

// Offsets added per sweep of a row: fewer loads and stores of the row's sums.
constexpr int32_t GROUP = 4;

// The terms of OFFSETS neighbouring offsets of one window row for a whole
// destination row. Every pixel takes one multiply and one add per offset, in
// window order, starting from 0, so sweeping the row this way adds in the
// same order as a pixel-by-pixel gather; the row stays in the nearest cache
// while the window passes over it.
template <int OFFSETS>
void addWeighted(float* __restrict row, const float* __restrict in, const float* __restrict weights, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        for (int k = 0; k < 4; ++k) {
            float sum = row[4 * x + k];
            for (int o = 0; o < OFFSETS; ++o)
                sum += weights[4 * o + k] * in[4 * (x + o) + k];
            row[4 * x + k] = sum;
        }
    }
}

}  // namespace

void gatherGlow(const GlowGather& job)
{
    const int64_t rowFloats = int64_t(job.width) * 4;
    for (int32_t y = 0; y < job.height; ++y) {
        float* row = job.destination + y * rowFloats;
        for (int64_t i = 0; i < rowFloats; ++i)
            row[i] = 0.0f;
        const float* weight = job.weights;
        for (int32_t oy = -job.b; oy <= job.b; ++oy) {
            const int32_t clamped = y + oy < 0 ? 0 : y + oy >= job.height ? job.height - 1 : y + oy;
            // Pixel x + ox lies at padded column x + ox + a.
            const float* in = job.padded + int64_t(clamped) * job.stride;
            int32_t ox = 0;
            for (; ox + GROUP <= 2 * job.a + 1; ox += GROUP, weight += 4 * GROUP, in += 4 * GROUP)
                addWeighted<GROUP>(row, in, weight, job.width);
            for (; ox <= 2 * job.a; ++ox, weight += 4, in += 4)
                addWeighted<1>(row, in, weight, job.width);
        }
    }
}

}  // namespace SHADESHOW_VECTOR_NAMESPACE
