// Depth of field: each pixel scatters its colour over a disc that grows with
// its relative distance from the focus distance, onto pixels at least as far away.
#pragma once

#include <cstdint>
#include <vector>

#include "post/depth_of_field_kernel.h"

struct Image;
enum class VectorIsa : uint8_t;

// source channel 3 holds depth in the units of focusDistance (> 0). The
// destination is resized to the source; its channels 0-2 end as averages.
void depthOfField(Image& destination, const Image& source, float factor, float focusDistance);

// The same with the kernel compiled for isa, which must be usable
// (vectorIsaUsable); every one gives the same result to the bit.
void depthOfFieldOn(VectorIsa isa, Image& destination, const Image& source, float factor, float focusDistance);

// One frame's blur in bands of destination rows, for threads to share:
// prepareDepthOfField once, then depthOfFieldBand for every band, in any
// order and on any threads; each band's rows end as the whole blur leaves
// them, to the bit. What it keeps grows with the image and is reused.
struct DepthOfFieldFrame {
    DepthOfFieldScatter job{};
    VectorIsa isa{};
    uint32_t bandCount = 0;
    std::vector<float> depths, aheadMax, behindMax;
    std::vector<int32_t> radii, rowReach, halfWidths;
};

// The destination is resized to the source; both must stay as they are until
// the bands are done.
void prepareDepthOfField(DepthOfFieldFrame& frame, Image& destination, const Image& source, float factor,
                         float focusDistance);
void prepareDepthOfFieldOn(VectorIsa isa, DepthOfFieldFrame& frame, Image& destination, const Image& source,
                           float factor, float focusDistance);

// band < frame.bandCount.
void depthOfFieldBand(const DepthOfFieldFrame& frame, uint32_t band);
