// The depth-of-field scatter, compiled once per vector instruction set.
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"

// The stretch a disc row passes over where no pixel lies as far as the
// spreading one: it would only add zeros.
constexpr int32_t SKIP_PIXELS = 8;

struct DepthOfFieldScatter {
    float* sums;                // width * height pixels of (r, g, b, count)
    const float* source;        // width * height pixels of (r, g, b, depth)
    float* depths;              // width * height * 4: each pixel's depth in all four channels
    float* aheadMax;            // width * height: the largest depth of the SKIP_PIXELS pixels from each on, within its row
    float* behindMax;           // width * height: the same for the SKIP_PIXELS pixels up to each
    int32_t* radii;             // width * height: how far each pixel spreads
    int32_t* rowReach;          // height: the largest radius in each row
    const int32_t* halfWidths;  // (maxSpread + 1)^2: the half width of the row dy away in a disc of radius r at r * (maxSpread + 1) + dy
    int32_t width, height;
    int32_t maxSpread;          // no radius exceeds it
    float maxRadius;            // R: a pixel spreads over radius trunc(c * R), c its relative distance from the focus
    float focus, invFocus;
    int32_t firstRow, endRow;   // the destination rows a band pass owns
};

// Spreads the depths, finds the largest depths of every SKIP_PIXELS pixels
// and works out every source pixel's radius and each row's reach; the bands
// read them all.
SHADESHOW_VECTOR_KERNEL(void prepareDepthOfFieldScatter(const DepthOfFieldScatter& job))

// Clears destination rows firstRow ... endRow - 1, adds to them what every
// source pixel spreads there, in storage order, and turns their sums into
// averages. Bands that share no row may run at the same time.
SHADESHOW_VECTOR_KERNEL(void scatterDepthOfFieldRows(const DepthOfFieldScatter& job))
