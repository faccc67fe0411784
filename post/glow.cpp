// The glow gather: the weight of each window offset, with its square root,
// is computed once, and the offset then sweeps the image.
#include "post/glow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "post/image.h"
#include "post/image_ops.h"

namespace {

// Channel 3 gets weight 0, so a whole pixel is one four-wide multiply-add and
// the destination's channel 3 stays 0.
struct PixelWeight {
    float w[4];
};

// Inlined into both compilations of the sweep below, so each gets its own vector width.
#define SWEEP_PART __attribute__((always_inline)) inline

SWEEP_PART void addWeighted(float* out, const float* in, const PixelWeight& weight, uint32_t pixels)
{
    for (uint32_t x = 0; x < pixels; ++x, out += 4, in += 4) {
        out[0] += weight.w[0] * in[0];
        out[1] += weight.w[1] * in[1];
        out[2] += weight.w[2] * in[2];
        out[3] += weight.w[3] * in[3];
    }
}

SWEEP_PART void addConstant(float* out, const float* in, const PixelWeight& weight, uint32_t pixels)
{
    const float value[4] = {weight.w[0] * in[0], weight.w[1] * in[1], weight.w[2] * in[2], weight.w[3] * in[3]};
    for (uint32_t x = 0; x < pixels; ++x, out += 4) {
        out[0] += value[0];
        out[1] += value[1];
        out[2] += value[2];
        out[3] += value[3];
    }
}

// One offset over one row. The row splits where x + ox leaves the image: on
// the left every pixel reads source column 0, on the right the last column,
// in between the shifted row; each destination pixel still gets exactly one
// addition per offset, so the per-pixel order of additions is unchanged.
SWEEP_PART void addOffsetRow(float* out, const float* in, int32_t width, int32_t ox, const PixelWeight& weight)
{
    const int32_t leftEnd = ox < 0 ? std::min(width, -ox) : 0;
    const int32_t rightStart = ox > 0 ? std::max(0, width - ox) : width;
    addConstant(out, in, weight, uint32_t(leftEnd));
    if (rightStart > leftEnd)
        addWeighted(out + leftEnd * 4, in + (leftEnd + ox) * 4, weight, uint32_t(rightStart - leftEnd));
    addConstant(out + rightStart * 4, in + (width - 1) * 4, weight, uint32_t(width - rightStart));
}

// Offsets whose weights are computed ahead of a sweep; the 23 of the show's
// window are one run.
constexpr int32_t WEIGHT_RUN = 64;

struct Window {
    int32_t a, b;            // offsets run over -a ... a and -b ... b
    float radius, invRadius;
    float strength;
};

// Offsets outer, pixels inner. Each destination row takes a run of offsets
// of one offset row while it is in the first-level cache; per destination
// pixel the additions still come in offset order, rows of offsets first.
SWEEP_PART void sweepOffsets(Image& destination, const Image& source, const Window& window)
{
    const int32_t width = int32_t(source.width), height = int32_t(source.height);
    PixelWeight weights[WEIGHT_RUN];
    for (int32_t oy = -window.b; oy <= window.b; ++oy) {
        for (int32_t runStart = -window.a; runStart <= window.a; runStart += WEIGHT_RUN) {
            const int32_t runEnd = std::min(window.a + 1, runStart + WEIGHT_RUN);
            for (int32_t ox = runStart; ox < runEnd; ++ox) {
                const float w =
                    ((window.radius - std::sqrt(float(ox * ox + oy * oy))) * window.invRadius) * window.strength;
                weights[ox - runStart] = {{w, w, w, 0.0f}};
            }
            for (int32_t y = 0; y < height; ++y) {
                float* out = destination.pixel(0, uint32_t(y));
                const float* in = source.pixel(0, uint32_t(std::clamp(y + oy, 0, height - 1)));
                for (int32_t ox = runStart; ox < runEnd; ++ox)
                    addOffsetRow(out, in, width, ox, weights[ox - runStart]);
            }
        }
    }
}

// The same sweep compiled for wider vectors, two pixels per operation; the
// multiplies and adds stay separate, so the results are the same.
__attribute__((target("avx2"))) void sweepOffsetsAvx2(Image& destination, const Image& source,
                                                      const Window& window)
{
    sweepOffsets(destination, source, window);
}

void sweepOffsetsBaseline(Image& destination, const Image& source, const Window& window)
{
    sweepOffsets(destination, source, window);
}

#undef SWEEP_PART

}  // namespace

void applyGlow(Image& destination, const Image& source, float factor, float strength)
{
    resizeImage(destination, source.width, source.height);
    std::fill(destination.pixels, destination.pixels + size_t(destination.pixelCount()) * 4, 0.0f);
    if (source.pixelCount() == 0)
        return;
    Window window;
    window.a = int32_t(float(source.width) * factor + 0.5f);
    window.b = int32_t(float(source.height) * factor + 0.5f);
    // A little more than the distance to the window's corners, so every offset weighs above 0.
    window.radius = std::sqrt(float(window.a) * float(window.a) + float(window.b) * float(window.b) + 0.0001f);
    window.invRadius = 1.0f / window.radius;
    window.strength = strength;
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        sweepOffsetsAvx2(destination, source, window);
    else
        sweepOffsetsBaseline(destination, source, window);
}
