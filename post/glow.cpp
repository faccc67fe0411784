// The glow gather: the weight of each window offset, with its square root,
// is computed once per frame; each destination pixel then gathers the whole
// window with its sums in registers.
#include "post/glow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "post/image.h"
#include "post/image_ops.h"

namespace {

// Channel 3 gets weight 0, so a whole pixel is one four-wide multiply-add and
// the destination's channel 3 stays 0.
struct PixelWeight {
    float w[4];
};

// Inlined into both compilations of the gather below, so each gets its own vector width.
#define GATHER_PART __attribute__((always_inline)) inline

// Destination pixels gathered at once, their sums held in registers across
// the whole window.
constexpr int32_t BLOCK = 16;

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

// Per offset, in window order (rows of offsets outer), the weight of each channel.
struct Weights {
    std::vector<PixelWeight> table;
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
    weights.table.resize(size_t(2 * window.a + 1) * size_t(2 * window.b + 1));
    PixelWeight* w = weights.table.data();
    for (int32_t oy = -window.b; oy <= window.b; ++oy)
        for (int32_t ox = -window.a; ox <= window.a; ++ox) {
            const float weight =
                ((window.radius - std::sqrt(float(ox * ox + oy * oy))) * window.invRadius) * window.strength;
            *w++ = {{weight, weight, weight, 0.0f}};
        }
}

// Four pixels of four floats: one register with AVX-512, two with AVX2.
typedef float PixelQuad __attribute__((vector_size(64)));

// Sums for 4 x QUADS destination pixels from x on in row y. Each pixel takes
// one multiply-add per offset, in window order, starting from 0: the same
// additions in the same order as a sweep of the whole image per offset.
template <int32_t QUADS>
GATHER_PART void gatherBlock(float* out, const PaddedSource& padded, const PixelWeight* weights, const Window& window,
                             int32_t height, int32_t x, int32_t y)
{
    PixelQuad sums[QUADS] = {};
    const PixelWeight* w = weights;
    for (int32_t oy = -window.b; oy <= window.b; ++oy) {
        const int32_t row = std::clamp(y + oy, 0, height - 1);
        // Pixel x + ox lies at padded column x + ox + a.
        const float* in = padded.pixels.data() + size_t(row) * size_t(padded.stride) + size_t(x) * 4;
        for (int32_t ox = 0; ox <= 2 * window.a; ++ox, ++w, in += 4) {
            const float* v = w->w;
            const PixelQuad weight = {v[0], v[1], v[2], v[3], v[0], v[1], v[2], v[3],
                                      v[0], v[1], v[2], v[3], v[0], v[1], v[2], v[3]};
            for (int32_t k = 0; k < QUADS; ++k) {
                PixelQuad source;
                std::memcpy(&source, in + k * 16, sizeof source);
                sums[k] += weight * source;
            }
        }
    }
    std::memcpy(out, sums, sizeof sums);
}

// The same for one pixel, at the end of a row whose width is no multiple of 4.
GATHER_PART void gatherPixel(float* out, const PaddedSource& padded, const PixelWeight* weights, const Window& window,
                             int32_t height, int32_t x, int32_t y)
{
    float sums[4] = {};
    const PixelWeight* w = weights;
    for (int32_t oy = -window.b; oy <= window.b; ++oy) {
        const int32_t row = std::clamp(y + oy, 0, height - 1);
        const float* in = padded.pixels.data() + size_t(row) * size_t(padded.stride) + size_t(x) * 4;
        for (int32_t ox = 0; ox <= 2 * window.a; ++ox, ++w, in += 4)
            for (int k = 0; k < 4; ++k) sums[k] += w->w[k] * in[k];
    }
    std::copy_n(sums, 4, out);
}

GATHER_PART void gather(Image& destination, const PaddedSource& padded, const Weights& weights, const Window& window)
{
    const int32_t width = int32_t(destination.width), height = int32_t(destination.height);
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        for (; x + BLOCK <= width; x += BLOCK)
            gatherBlock<BLOCK / 4>(destination.pixel(uint32_t(x), uint32_t(y)), padded, weights.table.data(), window,
                                   height, x, y);
        for (; x + 4 <= width; x += 4)
            gatherBlock<1>(destination.pixel(uint32_t(x), uint32_t(y)), padded, weights.table.data(), window, height,
                           x, y);
        for (; x < width; ++x)
            gatherPixel(destination.pixel(uint32_t(x), uint32_t(y)), padded, weights.table.data(), window, height, x,
                        y);
    }
}

// The same gather compiled for wider vectors; the multiplies and adds stay
// separate and in the same order, so the results are the same.
#if defined(__x86_64__)
__attribute__((target("avx512f"))) void gatherAvx512(Image& destination, const PaddedSource& padded,
                                                    const Weights& weights, const Window& window)
{
    gather(destination, padded, weights, window);
}

__attribute__((target("avx2"))) void gatherAvx2(Image& destination, const PaddedSource& padded,
                                                const Weights& weights, const Window& window)
{
    gather(destination, padded, weights, window);
}
#endif

void gatherBaseline(Image& destination, const PaddedSource& padded, const Weights& weights, const Window& window)
{
    gather(destination, padded, weights, window);
}

#undef GATHER_PART

}  // namespace

void applyGlow(Image& destination, const Image& source, float factor, float strength)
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
#if defined(__x86_64__)
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx512)
        gatherAvx512(destination, padded, weights, window);
    else if (avx2)
        gatherAvx2(destination, padded, weights, window);
    else
#endif
        gatherBaseline(destination, padded, weights, window);
}
