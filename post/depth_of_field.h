// Depth of field: each pixel scatters its colour over a disc that grows with
// its relative distance from the focus distance, onto pixels at least as far away.
#pragma once

#include <cstdint>

struct Image;
enum class VectorIsa : uint8_t;

// source channel 3 holds depth in the units of focusDistance (> 0). The
// destination is resized to the source; its channels 0-2 end as averages.
void depthOfField(Image& destination, const Image& source, float factor, float focusDistance);

// The same with the kernel compiled for isa, which must be usable
// (vectorIsaUsable); every one gives the same result to the bit.
void depthOfFieldOn(VectorIsa isa, Image& destination, const Image& source, float factor, float focusDistance);
