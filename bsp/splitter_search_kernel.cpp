// The fast splitter search's side counts and costs as plain loops for the
// compiler to vectorise: the plain search's arithmetic, no operation regrouped
// or fused. Compiled with wider instruction sets too, so this file uses no
// inline function or template from a header: the linker keeps one copy of
// such a function for the whole program and might keep the wider one.
#include "bsp/splitter_search_kernel.h"

#include <cfloat>
#include <cstring>

#include "bsp/bsp_builder.h"
#include "bsp/polygon.h"

namespace SHADESHOW_VECTOR_NAMESPACE {
namespace {

float magnitude(float x) { return x < 0.0f ? -x : x; }
float smaller(float a, float b) { return b < a ? b : a; }
float larger(float a, float b) { return a < b ? b : a; }

// The bits of PlaneSide for one signed distance, with pointSide's strict thresholds.
uint8_t sideBits(float distance)
{
    return uint8_t(uint8_t(distance < -PLANE_EPSILON) | uint8_t(distance > PLANE_EPSILON) << 1);
}

bool hasZeroByte(uint64_t word) { return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0; }

// Where no distance can be a not-a-number, an entry has a vertex in front
// exactly when the largest of its distances is, and one behind exactly when
// the smallest is.
// That holds when every coordinate is finite and below 1e30 in size and the
// plane is finite with normal components up to 2: each product then stays
// below 2e30, no sum overflows, and subtracting a finite distance gives at
// worst a finite or infinite value, never a not-a-number.
constexpr float NAN_FREE_COORDINATE = 1e30f;

bool nanFree(const SearchArrays& arrays, const Plane& plane)
{
    // Written so that a not-a-number anywhere fails.
    return arrays.largestCoordinate < NAN_FREE_COORDINATE && magnitude(plane.normal.x) <= 2.0f &&
           magnitude(plane.normal.y) <= 2.0f && magnitude(plane.normal.z) <= 2.0f &&
           magnitude(plane.distance) <= FLT_MAX;
}

// countSides of one candidate.
template <bool NAN_FREE>
SideCounts countSidesOn(const SearchArrays& arrays, uint32_t splitter, uint8_t* __restrict side)
{
    const Plane& plane = arrays.planes[splitter];
    const float nx = plane.normal.x, ny = plane.normal.y, nz = plane.normal.z, d = plane.distance;
    const float* __restrict x0 = arrays.slots[0];
    const float* __restrict y0 = arrays.slots[1];
    const float* __restrict z0 = arrays.slots[2];
    const float* __restrict x1 = arrays.slots[3];
    const float* __restrict y1 = arrays.slots[4];
    const float* __restrict z1 = arrays.slots[5];
    const float* __restrict x2 = arrays.slots[6];
    const float* __restrict y2 = arrays.slots[7];
    const float* __restrict z2 = arrays.slots[8];
    const uint32_t n = arrays.count;
    const size_t entries = arrays.entries;
    // Each signed distance exactly as signedDistance forms it: ((nx x + ny y) + nz z) - d.
    for (size_t i = 0; i < entries; ++i) {
        const float d0 = nx * x0[i] + ny * y0[i] + nz * z0[i] - d;
        const float d1 = nx * x1[i] + ny * y1[i] + nz * z1[i] - d;
        const float d2 = nx * x2[i] + ny * y2[i] + nz * z2[i] - d;
        if constexpr (NAN_FREE) {
            const float low = smaller(smaller(d0, d1), d2), high = larger(larger(d0, d1), d2);
            side[i] = uint8_t(uint8_t(low < -PLANE_EPSILON) | uint8_t(high > PLANE_EPSILON) << 1);
        } else {
            side[i] = sideBits(d0) | sideBits(d1) | sideBits(d2);
        }
    }
    const uint32_t* owner = arrays.overflowOwner;
    for (size_t j = 0; j < entries - n; ++j)
        side[owner[j]] |= side[n + j];
    side[splitter] = 0;  // the splitter counts as coplanar whatever its own side

    uint32_t back = 0, front = 0, spanning = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t b = side[i];
        back += b & 1u;
        front += b >> 1;
        spanning += b & (b >> 1);
    }
    // The area sum runs in list order like the plain one. Few polygons lie in
    // the plane: skip eight sides at a time while none of them is coplanar.
    float area = 0.001f;
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, side + i, 8);
        if (!hasZeroByte(word))
            continue;
        for (uint32_t k = i; k < i + 8; ++k) {
            if (side[k] == 0)
                area += arrays.areas[k];
        }
    }
    for (; i < n; ++i) {
        if (side[i] == 0)
            area += arrays.areas[i];
    }
    return {back, front, n - back - front + spanning, spanning, area};
}

}  // namespace

Candidate searchSplitters(const SearchArrays& arrays, uint32_t begin, uint32_t end, uint8_t* side, float* costs,
                          SideCounts* counts)
{
    Candidate best{NO_SPLITTER_COST, 0};
    for (uint32_t s = begin; s < end; ++s) {
        if (!costs && arrays.repeated[s])
            continue;
        float cost = NO_SPLITTER_COST;
        if (hasSplittingPlane(arrays.planes[s])) {
            const SideCounts sides = nanFree(arrays, arrays.planes[s]) ? countSidesOn<true>(arrays, s, side)
                                                                        : countSidesOn<false>(arrays, s, side);
            cost = splitterCost(sides, arrays.count);
            if (counts)
                counts[s] = sides;
        }
        if (costs)
            costs[s] = cost;
        if (cost < best.cost)
            best = {cost, s};
    }
    return best;
}

}  // namespace SHADESHOW_VECTOR_NAMESPACE
