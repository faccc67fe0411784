// The glow's two equivalent kernels, compiled once per vector instruction set.
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"

// Window offsets a gather adds per sweep of a destination row. Lit stretches
// of a source row closer than this are joined, so that a sweep that starts
// before a stretch or runs past it reads no other stretch's pixels.
constexpr int32_t GLOW_GROUP = 4;

struct GlowGather {
    float* destination;    // width * height pixels, all written
    const float* padded;   // the source rows with their edge pixels repeated a times on either side
    int32_t stride;        // floats per padded row
    const float* weights;  // four per offset, one per channel, in window order (rows of offsets outer)
    int32_t a, b;          // offsets run over -a ... a and -b ... b
    int32_t width, height;
    int32_t firstRow, endRow;  // the destination rows this call writes, first ... endRow - 1
    const int32_t* runs;       // the lit stretches of the padded rows: first and last padded column of each
    const int32_t* rowRuns;    // height + 1: row y's stretches are rowRuns[y] ... rowRuns[y + 1] - 1
};

// Every destination pixel of the rows sums the terms of all offsets in window order.
SHADESHOW_VECTOR_KERNEL(void gatherGlow(const GlowGather& job))

// The same sums, to the bit, spread from the padded source's pixels that are
// not black; the weights of a window row must be symmetric (the cone's are),
// the source's channels 0-2 not negative.
SHADESHOW_VECTOR_KERNEL(void scatterGlow(const GlowGather& job))

// The same sums, to the bit, from the lit stretches alone: a long stretch is
// gathered, a short one spread (with the same symmetric weights). A pixel
// outside every stretch adds only zeros; its channels 0-2 must be zeros.
SHADESHOW_VECTOR_KERNEL(void gatherGlowRuns(const GlowGather& job))
