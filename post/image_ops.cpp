// Copying, bright pass, addition, scaling and the brightness measure of
// floating-point images, walked in storage order.
#include "post/image_ops.h"

#include <algorithm>
#include <cstddef>

#include "post/image.h"

namespace {

// Widened before multiplying: with a 64-bit size_t, 40000 x 40000 x 4 = 6400000000 floats are
// counted correctly, where a 32-bit product would wrap.
inline size_t floatCount(const Image& image) { return size_t(image.width) * image.height * 4; }

}  // namespace

void resizeImage(Image& image, uint32_t width, uint32_t height)
{
    // Compares both sides, not the pixel count: turning a 4 x 2 image into 2 x 4 reallocates
    // although both hold 8 pixels.
    if (image.width == width && image.height == height)
        return;
    // Allocated before the old array is freed, so that if new throws, the image keeps its old
    // pixels and matching size.
    float* fresh = new float[size_t(width) * height * 4];
    delete[] image.pixels;
    image.pixels = fresh;
    image.width = width;
    image.height = height;
}

void copyImage(const Image& source, Image& destination)
{
    resizeImage(destination, source.width, source.height);
    std::copy(source.pixels, source.pixels + floatCount(source), destination.pixels);
}

// Source and destination must be different images: the resize frees the destination's pixels
// before the source is read.
void copyImageScaled(const Image& source, Image& destination, uint32_t factor)
{
    resizeImage(destination, source.width * factor, source.height * factor);
    for (uint32_t y = 0; y < source.height; ++y) {
        for (uint32_t j = 0; j < factor; ++j) {
            // With factor 3, source row 2 fills destination rows 6, 7 and 8. Within a row, out
            // runs on from block to block without being recomputed.
            float* out = destination.pixel(0, y * factor + j);
            for (uint32_t x = 0; x < source.width; ++x) {
                const float* in = source.pixel(x, y);
                for (uint32_t i = 0; i < factor; ++i, out += 4)
                    std::copy(in, in + 4, out);
            }
        }
    }
}

void brightPass(Image& image)
{
    float* p = image.pixels;
    const size_t count = floatCount(image);
    for (size_t i = 0; i < count; i += 4) {
        // The depth channel is only clamped, not reduced.
        const float c[4] = {p[i] - 1.0f, p[i + 1] - 1.0f, p[i + 2] - 1.0f, p[i + 3]};
        // A colour of 1.5 becomes 0.5 and one of 0.8 becomes 0. A not-a-number fails the
        // comparison and so stays in the image.
        for (int k = 0; k < 4; ++k)
            p[i + k] = c[k] < 0.0f ? 0.0f : c[k];
    }
}

void addImage(Image& destination, const Image& source)
{
    // Equal sizes mean equal row lengths, so both arrays can be walked as one flat run.
    if (destination.width == source.width && destination.height == source.height) {
        float* d = destination.pixels;
        const float* s = source.pixels;
        const size_t count = floatCount(destination);
        for (size_t i = 0; i < count; ++i)
            d[i] += s[i];
        return;
    }
    // Walking the destination's pixel count would read past a smaller source.
    const uint32_t width = std::min(destination.width, source.width);
    const uint32_t height = std::min(destination.height, source.height);
    // Each row is addressed in both images because their row lengths may differ. A 4 x 4
    // destination and a 2 x 3 source meet in the first 2 columns of the first 3 rows.
    for (uint32_t y = 0; y < height; ++y) {
        float* d = destination.pixel(0, y);
        const float* s = source.pixel(0, y);
        for (uint32_t i = 0; i < width * 4; ++i)
            d[i] += s[i];
    }
}

void scaleImage(Image& image, float factor)
{
    float* p = image.pixels;
    const size_t count = floatCount(image);
    for (size_t i = 0; i < count; ++i)
        p[i] *= factor;
}

float measureBrightness(const Image& image)
{
    // For a 0 x 0 image the factor below would be infinite, and 0 times infinity is not a number.
    if (image.pixelCount() == 0)
        return 0.0f;
    // The result grows with the image size: all colours at 1 give about 50 for 100 x 100 pixels
    // (30000 x 0.333334 / 200) and about 100 for 200 x 200.
    float sum0 = 0.0f, sum1 = 0.0f, sum2 = 0.0f;
    const float* p = image.pixels;
    const size_t count = floatCount(image);
    for (size_t i = 0; i < count; i += 4) {
        sum0 += p[i];
        sum1 += p[i + 1];
        sum2 += p[i + 2];
    }
    // Matched to the exposure target of 10: the divisor is width + height and
    // the factor a little more than a third.
    return (sum2 + sum1 + sum0) * (0.333334f / float(image.width + image.height));
}
