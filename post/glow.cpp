// The glow gather, one sweep of the image per window offset so that each
// weight, with its square root, is computed once.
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

inline void addWeighted(float* out, const float* in, const PixelWeight& weight, uint32_t pixels)
{
    for (uint32_t x = 0; x < pixels; ++x, out += 4, in += 4) {
        out[0] += weight.w[0] * in[0];
        out[1] += weight.w[1] * in[1];
        out[2] += weight.w[2] * in[2];
        out[3] += weight.w[3] * in[3];
    }
}

inline void addConstant(float* out, const float* in, const PixelWeight& weight, uint32_t pixels)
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
inline void addOffsetRow(float* out, const float* in, int32_t width, int32_t ox, const PixelWeight& weight)
{
    const int32_t leftEnd = ox < 0 ? std::min(width, -ox) : 0;
    const int32_t rightStart = ox > 0 ? std::max(0, width - ox) : width;
    addConstant(out, in, weight, uint32_t(leftEnd));
    if (rightStart > leftEnd)
        addWeighted(out + leftEnd * 4, in + (leftEnd + ox) * 4, weight, uint32_t(rightStart - leftEnd));
    addConstant(out + rightStart * 4, in + (width - 1) * 4, weight, uint32_t(width - rightStart));
}

}  // namespace

void applyGlow(Image& destination, const Image& source, float factor, float strength)
{
    resizeImage(destination, source.width, source.height);
    std::fill(destination.pixels, destination.pixels + size_t(destination.pixelCount()) * 4, 0.0f);
    if (source.pixelCount() == 0)
        return;
    const int32_t width = int32_t(source.width), height = int32_t(source.height);
    const int32_t a = int32_t(float(source.width) * factor + 0.5f);
    const int32_t b = int32_t(float(source.height) * factor + 0.5f);
    // A little more than the distance to the window's corners, so every offset weighs above 0.
    const float radius = std::sqrt(float(a) * float(a) + float(b) * float(b) + 0.0001f);
    const float invRadius = 1.0f / radius;

    for (int32_t oy = -b; oy <= b; ++oy) {
        for (int32_t ox = -a; ox <= a; ++ox) {
            const float w = ((radius - std::sqrt(float(ox * ox + oy * oy))) * invRadius) * strength;
            const PixelWeight weight = {{w, w, w, 0.0f}};
            for (int32_t y = 0; y < height; ++y) {
                const int32_t sy = std::clamp(y + oy, 0, height - 1);
                addOffsetRow(destination.pixel(0, uint32_t(y)), source.pixel(0, uint32_t(sy)), width, ox, weight);
            }
        }
    }
}
