// The glow's two equivalent kernels, compiled once per vector instruction set.
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"

struct GlowGather {
    float* destination;    // width * height pixels, all written
    const float* padded;   // the source rows with their edge pixels repeated a times on either side
    int32_t stride;        // floats per padded row
    const float* weights;  // four per offset, one per channel, in window order (rows of offsets outer)
    int32_t a, b;          // offsets run over -a ... a and -b ... b
    int32_t width, height;
    int32_t firstRow, endRow;  // the destination rows this call writes, first ... endRow - 1
};

// Every destination pixel of the rows sums the terms of all offsets in window order.
SHADESHOW_VECTOR_KERNEL(void gatherGlow(const GlowGather& job))

// The same sums, to the bit, spread from the padded source's pixels that are
// not black; the weights of a window row must be symmetric (the cone's are),
// the source's channels 0-2 not negative.
SHADESHOW_VECTOR_KERNEL(void scatterGlow(const GlowGather& job))
