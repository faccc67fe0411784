// Glow: a soft halo of the over-bright part of the frame, gathered over a
// fixed window of offsets with a cone weight, clamped at the image edges.
#pragma once

#include <cstdint>
#include <vector>

#include "post/glow_kernel.h"

struct Image;

// The destination is resized to the source; its channels 0-2 receive the
// glow of the source's channels 0-2. Channel 3 carries no meaning (it stays 0
// for a finite source).
void applyGlow(Image& destination, const Image& source, float factor, float strength);

// How the sums are made: from the stretches of pixels that are not black
// alone (the bright pass leaves most of a frame black), long ones gathered and
// short ones spread; gathered over the whole window for every pixel; or
// spread from every pixel that is not black. All give the same floats.
enum class GlowWay : uint8_t { Cheaper, Gather, Scatter };

// The same with the kernel compiled for isa, which must be usable
// (vectorIsaUsable), and the way asked for; every one gives the same result
// to the bit.
void applyGlowOn(VectorIsa isa, Image& destination, const Image& source, float factor, float strength,
                 GlowWay way = GlowWay::Cheaper);

// One frame's glow in bands of destination rows, for threads to share:
// prepareGlow once, then glowBand for every band, in any order and on any
// threads; each band's rows end as the whole glow leaves them, to the bit.
// What it keeps grows with the image and is reused.
struct GlowFrame {
    GlowGather job{};
    VectorIsa isa{};
    GlowWay way = GlowWay::Gather;
    uint32_t bandCount = 0;
    std::vector<float> padded;   // the source rows with their edge pixels repeated
    std::vector<float> weights;  // four per window offset
    std::vector<int32_t> runs, rowRuns;  // the lit stretches of the padded rows
};

// The destination is resized to the source; both must stay as they are until
// the bands are done.
void prepareGlow(GlowFrame& frame, Image& destination, const Image& source, float factor, float strength);
void prepareGlowOn(VectorIsa isa, GlowFrame& frame, Image& destination, const Image& source, float factor,
                   float strength, GlowWay way = GlowWay::Cheaper);

// band < frame.bandCount.
void glowBand(const GlowFrame& frame, uint32_t band);
