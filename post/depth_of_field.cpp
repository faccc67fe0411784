// The scattering depth-of-field blur: sums with counts, then averages, in
// bands of rows that threads may share.
#include "post/depth_of_field.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "post/image.h"
#include "post/image_ops.h"

namespace {

using Prepare = void(const DepthOfFieldScatter&);
constexpr Prepare* PREPARES[VECTOR_ISA_COUNT] = SHADESHOW_VECTOR_KERNELS(prepareDepthOfFieldScatter);
constexpr Prepare* SCATTERS[VECTOR_ISA_COUNT] = SHADESHOW_VECTOR_KERNELS(scatterDepthOfFieldRows);

// Rows per band: every band walks the source rows within the largest
// radius of its own, so bands much thinner than that repeat too much.
constexpr uint32_t BAND_ROWS = 12;
constexpr uint32_t MAX_BANDS = 16;

// The half widths of every disc up to maxSpread, found as a disc's rows
// narrow from its middle outward.
void measureDiscs(std::vector<int32_t>& halfWidths, int32_t maxSpread)
{
    const int32_t side = maxSpread + 1;
    halfWidths.assign(size_t(side) * size_t(side), 0);
    for (int32_t radius = 0; radius <= maxSpread; ++radius) {
        int64_t halfWidth = radius;
        const int64_t radiusSquared = int64_t(radius) * radius;
        for (int32_t dy = 0; dy <= radius; ++dy) {
            while (halfWidth * halfWidth + int64_t(dy) * dy > radiusSquared)
                --halfWidth;
            halfWidths[size_t(radius) * size_t(side) + size_t(dy)] = int32_t(halfWidth);
        }
    }
}

// Most rows of a disc are a few pixels long: AVX-512's wider vectors lose
// more at their ends than they gain in the middle.
VectorIsa fastestIsa()
{
    const VectorIsa widest = widestVectorIsa();
    return widest == VectorIsa::Avx512 ? VectorIsa::Avx2 : widest;
}

}  // namespace

void depthOfField(Image& destination, const Image& source, float factor, float focusDistance)
{
    depthOfFieldOn(fastestIsa(), destination, source, factor, focusDistance);
}

void depthOfFieldOn(VectorIsa isa, Image& destination, const Image& source, float factor, float focusDistance)
{
    // Kept between calls: it grows with the image and is not allocated again.
    thread_local DepthOfFieldFrame frame;
    prepareDepthOfFieldOn(isa, frame, destination, source, factor, focusDistance);
    for (uint32_t band = 0; band < frame.bandCount; ++band)
        depthOfFieldBand(frame, band);
}

void prepareDepthOfField(DepthOfFieldFrame& frame, Image& destination, const Image& source, float factor,
                         float focusDistance)
{
    prepareDepthOfFieldOn(fastestIsa(), frame, destination, source, factor, focusDistance);
}

void prepareDepthOfFieldOn(VectorIsa isa, DepthOfFieldFrame& frame, Image& destination, const Image& source,
                           float factor, float focusDistance)
{
    resizeImage(destination, source.width, source.height);
    const size_t pixels = destination.pixelCount();
    frame.depths.resize(pixels * 4);
    frame.aheadMax.resize(pixels);
    frame.behindMax.resize(pixels);
    frame.radii.resize(pixels);
    frame.rowReach.resize(source.height);
    const int32_t a = int32_t(float(source.width) * factor + 0.5f);
    const int32_t b = int32_t(float(source.height) * factor + 0.5f);
    DepthOfFieldScatter& job = frame.job;
    job.sums = destination.pixels;
    job.source = source.pixels;
    job.depths = frame.depths.data();
    job.aheadMax = frame.aheadMax.data();
    job.behindMax = frame.behindMax.data();
    job.radii = frame.radii.data();
    job.rowReach = frame.rowReach.data();
    job.width = int32_t(source.width);
    job.height = int32_t(source.height);
    job.maxRadius = std::sqrt(float(a) * float(a) + float(b) * float(b) + 0.0001f);
    job.focus = focusDistance;
    job.invFocus = 1.0f / focusDistance;
    // Relative distances are pinned at 1.5, and a product of floats grows
    // with its factors, so no radius passes trunc(1.5 * R).
    const int32_t maxSpread = int32_t(1.5f * job.maxRadius);
    if (maxSpread != job.maxSpread || frame.halfWidths.empty()) {
        measureDiscs(frame.halfWidths, maxSpread);
        job.maxSpread = maxSpread;
    }
    job.halfWidths = frame.halfWidths.data();
    frame.isa = isa;
    frame.bandCount = std::clamp((source.height + BAND_ROWS - 1) / BAND_ROWS, 1u, MAX_BANDS);
    PREPARES[int(isa)](job);
}

void depthOfFieldBand(const DepthOfFieldFrame& frame, uint32_t band)
{
    DepthOfFieldScatter job = frame.job;
    const uint32_t height = uint32_t(job.height);
    job.firstRow = int32_t(uint64_t(height) * band / frame.bandCount);
    job.endRow = int32_t(uint64_t(height) * (band + 1) / frame.bandCount);
    SCATTERS[int(frame.isa)](job);
}
