// The depth-of-field scatter, compiled once per vector instruction set.
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"

struct DepthOfFieldScatter {
    float* sums;          // width * height pixels of (r, g, b, count), all zero on entry
    const float* source;  // width * height pixels of (r, g, b, depth)
    float* depths;        // room for width * height * 4 floats, the kernel's own
    int32_t width, height;
    float maxRadius;  // R: a pixel spreads over radius trunc(c * R), c its relative distance from the focus
    float focus, invFocus;
};

SHADESHOW_VECTOR_KERNEL(void scatterDepthOfField(const DepthOfFieldScatter& job))
