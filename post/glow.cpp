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

// A band of a frame: enough rows that a spread band's reading of the rows
// around it stays small beside its own work, few enough bands for two
// workers to share them evenly with the blur's.
constexpr uint32_t BAND_ROWS = 24;
constexpr uint32_t MAX_BANDS = 6;

// The source rows with their edge pixels repeated a times on either side, so
// that every offset reads a real pixel: the clamp of the gather, done once.
// Returns the floats per padded row.
int32_t padRows(std::vector<float>& padded, const Image& source, int32_t a)
{
    const int32_t width = int32_t(source.width), height = int32_t(source.height);
    const int32_t stride = (width + 2 * a) * 4;
    padded.resize(size_t(stride) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        const float* in = source.pixel(0, uint32_t(y));
        float* out = padded.data() + size_t(y) * size_t(stride);
        for (int32_t x = -a; x < width + a; ++x)
            std::copy_n(in + std::clamp(x, 0, width - 1) * 4, 4, out + (x + a) * 4);
    }
    return stride;
}

// Per offset, in window order (rows of offsets outer), the weight of each
// channel. Channel 3 gets weight 0, so a whole pixel is one four-wide multiply
// and add and the destination's channel 3 stays 0.
void weighOffsets(std::vector<float>& weights, const Window& window)
{
    weights.resize(size_t(2 * window.a + 1) * size_t(2 * window.b + 1) * 4);
    float* w = weights.data();
    for (int32_t oy = -window.b; oy <= window.b; ++oy)
        for (int32_t ox = -window.a; ox <= window.a; ++ox) {
            const float weight =
                ((window.radius - std::sqrt(float(ox * ox + oy * oy))) * window.invRadius) * window.strength;
            w = std::fill_n(w, 3, weight);
            *w++ = 0.0f;
        }
}

// The stretches of lit pixels (channels 0-2 not all zero; a not-a-number
// counts as lit) of every padded row, joined where fewer than GLOW_GROUP
// black pixels part them.
void findLitRuns(std::vector<int32_t>& runs, std::vector<int32_t>& rowRuns, const GlowGather& job)
{
    const int32_t rowPixels = job.stride / 4;
    runs.clear();
    // Room for the most stretches a row can hold (their starts lie more than
    // GLOW_GROUP pixels apart), so that a frame brighter than the last does
    // not allocate.
    const int32_t mostPerRow = (rowPixels + GLOW_GROUP) / (GLOW_GROUP + 1);
    runs.reserve(2 * size_t(mostPerRow) * size_t(job.height));
    rowRuns.resize(size_t(job.height) + 1);
    for (int32_t y = 0; y < job.height; ++y) {
        rowRuns[size_t(y)] = int32_t(runs.size() / 2);
        const float* row = job.padded + int64_t(y) * job.stride;
        for (int32_t x = 0; x < rowPixels; ++x) {
            const float* p = row + 4 * x;
            if (p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f)
                continue;
            const bool rowHasRun = int32_t(runs.size() / 2) > rowRuns[size_t(y)];
            if (rowHasRun && x - runs.back() - 1 < GLOW_GROUP) {
                runs.back() = x;
            } else {
                runs.push_back(x);
                runs.push_back(x);
            }
        }
    }
    rowRuns[size_t(job.height)] = int32_t(runs.size() / 2);
}

using Kernel = void(const GlowGather&);
constexpr Kernel* GATHERS[VECTOR_ISA_COUNT] = SHADESHOW_VECTOR_KERNELS(gatherGlow);
constexpr Kernel* SCATTERS[VECTOR_ISA_COUNT] = SHADESHOW_VECTOR_KERNELS(scatterGlow);
constexpr Kernel* RUN_GATHERS[VECTOR_ISA_COUNT] = SHADESHOW_VECTOR_KERNELS(gatherGlowRuns);

Kernel* const* kernelsFor(GlowWay way)
{
    switch (way) {
    case GlowWay::Gather: return GATHERS;
    case GlowWay::Scatter: return SCATTERS;
    default: return RUN_GATHERS;
    }
}

}  // namespace

void applyGlow(Image& destination, const Image& source, float factor, float strength)
{
    applyGlowOn(widestVectorIsa(), destination, source, factor, strength);
}

void applyGlowOn(VectorIsa isa, Image& destination, const Image& source, float factor, float strength, GlowWay way)
{
    // Kept between calls: it grows with the image and is not allocated again.
    thread_local GlowFrame frame;
    prepareGlowOn(isa, frame, destination, source, factor, strength, way);
    for (uint32_t band = 0; band < frame.bandCount; ++band)
        glowBand(frame, band);
}

void prepareGlow(GlowFrame& frame, Image& destination, const Image& source, float factor, float strength)
{
    prepareGlowOn(widestVectorIsa(), frame, destination, source, factor, strength);
}

void prepareGlowOn(VectorIsa isa, GlowFrame& frame, Image& destination, const Image& source, float factor,
                   float strength, GlowWay way)
{
    // Every destination pixel is written whole: no need to clear it first.
    resizeImage(destination, source.width, source.height);
    frame.isa = isa;
    frame.bandCount = 0;
    if (source.pixelCount() == 0)
        return;
    Window window;
    window.a = int32_t(float(source.width) * factor + 0.5f);
    window.b = int32_t(float(source.height) * factor + 0.5f);
    // A little more than the distance to the window's corners, so every offset weighs above 0.
    window.radius = std::sqrt(float(window.a) * float(window.a) + float(window.b) * float(window.b) + 0.0001f);
    window.invRadius = 1.0f / window.radius;
    window.strength = strength;
    GlowGather& job = frame.job;
    job.stride = padRows(frame.padded, source, window.a);
    weighOffsets(frame.weights, window);
    job.destination = destination.pixels;
    job.padded = frame.padded.data();
    job.weights = frame.weights.data();
    job.a = window.a;
    job.b = window.b;
    job.width = int32_t(source.width);
    job.height = int32_t(source.height);
    frame.way = way;
    if (way == GlowWay::Cheaper) {
        findLitRuns(frame.runs, frame.rowRuns, job);
        job.runs = frame.runs.data();
        job.rowRuns = frame.rowRuns.data();
    }
    frame.bandCount = std::clamp((source.height + BAND_ROWS - 1) / BAND_ROWS, 1u, MAX_BANDS);
}

void glowBand(const GlowFrame& frame, uint32_t band)
{
    GlowGather job = frame.job;
    const uint32_t height = uint32_t(job.height);
    job.firstRow = int32_t(uint64_t(height) * band / frame.bandCount);
    job.endRow = int32_t(uint64_t(height) * (band + 1) / frame.bandCount);
    kernelsFor(frame.way)[int(frame.isa)](job);
}
