// The scattering depth-of-field blur: sums with counts, then averages.
#include "post/depth_of_field.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "post/depth_of_field_kernel.h"
#include "post/image.h"
#include "post/image_ops.h"

namespace {

using Scatter = void(const DepthOfFieldScatter&);
constexpr Scatter* SCATTERS[VECTOR_ISA_COUNT] = SHADESHOW_VECTOR_KERNELS(scatterDepthOfField);

}  // namespace

void depthOfField(Image& destination, const Image& source, float factor, float focusDistance)
{
    // Most rows of a disc are a few pixels long: AVX-512's wider vectors lose
    // more at their ends than they gain in the middle.
    depthOfFieldOn(std::min(widestVectorIsa(), VectorIsa::Avx2), destination, source, factor, focusDistance);
}

void depthOfFieldOn(VectorIsa isa, Image& destination, const Image& source, float factor, float focusDistance)
{
    resizeImage(destination, source.width, source.height);
    const size_t count = size_t(destination.pixelCount()) * 4;
    std::fill(destination.pixels, destination.pixels + count, 0.0f);
    // Kept between calls: it grows with the image and is not allocated again.
    thread_local std::vector<float> depths;
    depths.resize(count);
    const int32_t a = int32_t(float(source.width) * factor + 0.5f);
    const int32_t b = int32_t(float(source.height) * factor + 0.5f);
    DepthOfFieldScatter job;
    job.sums = destination.pixels;
    job.source = source.pixels;
    job.depths = depths.data();
    job.width = int32_t(source.width);
    job.height = int32_t(source.height);
    job.maxRadius = std::sqrt(float(a) * float(a) + float(b) * float(b) + 0.0001f);
    job.focus = focusDistance;
    job.invFocus = 1.0f / focusDistance;
    SCATTERS[int(isa)](job);

    float* p = destination.pixels;
    for (size_t i = 0; i < count; i += 4) {
        const float inverse = 1.0f / p[i + 3];
        p[i] *= inverse;
        p[i + 1] *= inverse;
        p[i + 2] *= inverse;
    }
}
