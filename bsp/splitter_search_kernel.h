// The fast splitter search's inner loops, compiled once per vector instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bsp/bsp_builder.h"
#include "bsp/bsp_node.h"
#include "platform/cpu_features.h"

// The arrays of a SearchScratch, as the kernel reads them.
struct SearchArrays {
    const float* slots[9];  // per entry: x, y, z of slot 0, then of slot 1, then of slot 2
    const uint32_t* overflowOwner;
    const Plane* planes;
    const float* areas;
    const uint8_t* repeated;
    size_t entries;  // count polygon entries, then the overflow entries
    uint32_t count;
    float largestCoordinate;
};

struct Candidate {
    float cost;
    uint32_t index;
};

// The cheapest candidate in [begin, end), the earliest of equal costs; each
// cost is also stored in costs[s] unless costs is null (candidates marked
// repeated are then skipped), and the side counts of every candidate that was
// counted in counts[s] unless counts is null. side has room for every entry.
SHADESHOW_VECTOR_KERNEL(Candidate searchSplitters(const SearchArrays& arrays, uint32_t begin, uint32_t end,
                                                  uint8_t* side, float* costs, SideCounts* counts))
