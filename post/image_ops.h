// Per-frame operations on floating-point images. An operation with a
// destination first resizes it to what it writes; none allocates once the
// destination already has that size.
#pragma once

#include <cstdint>

struct Image;

// Keeps storage and contents when the size matches; otherwise the contents are undefined.
void resizeImage(Image& image, uint32_t width, uint32_t height);

void copyImage(const Image& source, Image& destination);

// Enlarges by pixel repetition: each source pixel becomes a factor x factor block.
void copyImageScaled(const Image& source, Image& destination, uint32_t factor);

// Keeps what lies above 1.0 in the colour channels; negative values of all
// four channels become 0.
void brightPass(Image& image);

// destination += source, all four channels. Images of different sizes add
// over the rectangle both cover.
void addImage(Image& destination, const Image& source);

void scaleImage(Image& image, float factor);

// The exposure's measure: the colour sums over width + height, not over the
// pixel count. 0 for an image without pixels.
float measureBrightness(const Image& image);
