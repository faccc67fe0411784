// The glow gather: the weight of each window offset, with its square root,
// is computed once per frame, the edge clamp of each row once by padding; the
// kernel then sums the window into each destination row.
#include "post/glow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "post/glow_kernel.h"
#include "post/image.h"
#include "post/image_ops.h"

namespace {

struct Window {
    int32_t a, b;            // offsets run over -a ... a and -b ... b
    float radius, invRadius;
    float strength;
};

// The source rows with their edge pixels repeated a times on either side, so
// that every offset reads a real pixel: the clamp of the gather, done once.
struct PaddedSource {
    std::vector<float> pixels;
    int32_t stride = 0;  // floats per padded row
};

// Per offset, in window order (rows of offsets outer), the weight of each
// channel. Channel 3 gets weight 0, so a whole pixel is one four-wide multiply
// and add and the destination's channel 3 stays 0.
struct Weights {
    std::vector<float> table;
};

void padRows(PaddedSource& padded, const Image& source, int32_t a)
{
    const int32_t width = int32_t(source.width), height = int32_t(source.height);
    padded.stride = (width + 2 * a) * 4;
    padded.pixels.resize(size_t(padded.stride) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        const float* in = source.pixel(0, uint32_t(y));
        float* out = padded.pixels.data() + size_t(y) * size_t(padded.stride);
        for (int32_t x = -a; x < width + a; ++x)
            std::copy_n(in + std::clamp(x, 0, width - 1) * 4, 4, out + (x + a) * 4);
    }
}

void weighOffsets(Weights& weights, const Window& window)
{
    weights.table.resize(size_t(2 * window.a + 1) * size_t(2 * window.b + 1) * 4);
    float* w = weights.table.data();
    for (int32_t oy = -window.b; oy <= window.b; ++oy)
        for (int32_t ox = -window.a; ox <= window.a; ++ox) {
            const float weight =
                ((window.radius - std::sqrt(float(ox * ox + oy * oy))) * window.invRadius) * window.strength;
            w = std::fill_n(w, 3, weight);
            *w++ = 0.0f;
        }
}

using Gather = void(const GlowGather&);
constexpr Gather* GATHERS[VECTOR_ISA_COUNT] = SHADESHOW_VECTOR_KERNELS(gatherGlow);

}  // namespace

void applyGlow(Image& destination, const Image& source, float factor, float strength)
{
    applyGlowOn(widestVectorIsa(), destination, source, factor, strength);
}

void applyGlowOn(VectorIsa isa, Image& destination, const Image& source, float factor, float strength)
{
    // Every destination pixel is written whole: no need to clear it first.
    resizeImage(destination, source.width, source.height);
    if (source.pixelCount() == 0)
        return;
    Window window;
    window.a = int32_t(float(source.width) * factor + 0.5f);
    window.b = int32_t(float(source.height) * factor + 0.5f);
    // A little more than the distance to the window's corners, so every offset weighs above 0.
    window.radius = std::sqrt(float(window.a) * float(window.a) + float(window.b) * float(window.b) + 0.0001f);
    window.invRadius = 1.0f / window.radius;
    window.strength = strength;
    // Kept between calls: they grow with the image and are not allocated again.
    thread_local PaddedSource padded;
    thread_local Weights weights;
    padRows(padded, source, window.a);
    weighOffsets(weights, window);
    GlowGather job;
    job.destination = destination.pixels;
    job.padded = padded.pixels.data();
    job.stride = padded.stride;
    job.weights = weights.table.data();
    job.a = window.a;
    job.b = window.b;
    job.width = int32_t(source.width);
    job.height = int32_t(source.height);
    GATHERS[int(isa)](job);
}
