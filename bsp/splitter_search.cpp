// The plain splitter search and its exact fast twin.
//
// The fast search does the plain one's arithmetic on a copy of the list laid
// out for vector code: no operation is regrouped or fused, so every signed
// distance, every side and every cost is bit for bit the plain one.
#include "bsp/splitter_search.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "bsp/bsp_builder.h"

uint32_t chooseSplitterPlain(const PolygonList& list)
{
    uint32_t bestIndex = 0;
    float bestCost = NO_SPLITTER_COST;
    for (uint32_t i = 0; i < list.count; ++i) {
        const float cost = splitterCost(list, i);
        if (cost < bestCost) {
            bestCost = cost;
            bestIndex = i;
        }
    }
    return bestIndex;
}

namespace {

// Below this many polygons a second thread costs more than it saves.
constexpr uint32_t PARALLEL_MIN_POLYGONS = 160;

// False when a polygon has no vertex at all; such a list takes the plain search.
bool layOut(const PolygonList& list, SearchScratch& layout)
{
    const uint32_t n = list.count;
    layout.count = n;
    for (std::vector<float>& slot : layout.slots)
        slot.resize(n);
    layout.planes.resize(n);
    layout.areas.resize(n);
    layout.extraPolygon.clear();
    layout.extraX.clear();
    layout.extraY.clear();
    layout.extraZ.clear();
    for (uint32_t i = 0; i < n; ++i) {
        const Polygon& polygon = list.items[i];
        if (polygon.count == 0)
            return false;
        for (uint32_t k = 0; k < 3; ++k) {
            const Vec3 v = polygon.vertices[std::min(k, polygon.count - 1)];
            layout.slots[3 * k][i] = v.x;
            layout.slots[3 * k + 1][i] = v.y;
            layout.slots[3 * k + 2][i] = v.z;
        }
        for (uint32_t k = 3; k < polygon.count; ++k) {
            layout.extraPolygon.push_back(i);
            layout.extraX.push_back(polygon.vertices[k].x);
            layout.extraY.push_back(polygon.vertices[k].y);
            layout.extraZ.push_back(polygon.vertices[k].z);
        }
        layout.planes[i] = splitterPlane(*polygon.triangle);
        layout.areas[i] = doubleArea(polygon);
    }
    return true;
}

// The bits of PlaneSide for one signed distance, with pointSide's strict thresholds.
inline uint8_t sideBits(float distance)
{
    return uint8_t(uint8_t(distance < -PLANE_EPSILON) | uint8_t(distance > PLANE_EPSILON) << 1);
}

inline bool hasZeroByte(uint64_t word) { return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0; }

// countSides of one candidate; side has room for every polygon. Written once
// and compiled for each instruction set the search may run on.
__attribute__((always_inline)) inline SideCounts countSidesOn(const SearchScratch& layout, uint32_t splitter,
                                                              uint8_t* __restrict side)
{
    const Plane& plane = layout.planes[splitter];
    const float nx = plane.normal.x, ny = plane.normal.y, nz = plane.normal.z, d = plane.distance;
    const float* __restrict x0 = layout.slots[0].data();
    const float* __restrict y0 = layout.slots[1].data();
    const float* __restrict z0 = layout.slots[2].data();
    const float* __restrict x1 = layout.slots[3].data();
    const float* __restrict y1 = layout.slots[4].data();
    const float* __restrict z1 = layout.slots[5].data();
    const float* __restrict x2 = layout.slots[6].data();
    const float* __restrict y2 = layout.slots[7].data();
    const float* __restrict z2 = layout.slots[8].data();
    const uint32_t n = layout.count;
    // Each signed distance exactly as signedDistance forms it: ((nx x + ny y) + nz z) - d.
    for (uint32_t i = 0; i < n; ++i) {
        const float d0 = nx * x0[i] + ny * y0[i] + nz * z0[i] - d;
        const float d1 = nx * x1[i] + ny * y1[i] + nz * z1[i] - d;
        const float d2 = nx * x2[i] + ny * y2[i] + nz * z2[i] - d;
        side[i] = sideBits(d0) | sideBits(d1) | sideBits(d2);
    }
    const size_t extras = layout.extraPolygon.size();
    for (size_t j = 0; j < extras; ++j) {
        const float dj = nx * layout.extraX[j] + ny * layout.extraY[j] + nz * layout.extraZ[j] - d;
        side[layout.extraPolygon[j]] |= sideBits(dj);
    }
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
                area += layout.areas[k];
        }
    }
    for (; i < n; ++i) {
        if (side[i] == 0)
            area += layout.areas[i];
    }
    return {back, front, n - back - front + spanning, spanning, area};
}

struct Candidate {
    float cost;
    uint32_t index;
};

// The cheapest candidate in [begin, end), the earliest of equal costs; each
// cost is also stored in costs[s] unless costs is null.
__attribute__((always_inline)) inline Candidate searchRangeOn(const SearchScratch& layout, uint32_t begin, uint32_t end,
                                                              uint8_t* side, float* costs)
{
    Candidate best{NO_SPLITTER_COST, 0};
    for (uint32_t s = begin; s < end; ++s) {
        const float cost = splitterCost(countSidesOn(layout, s, side), layout.count);
        if (costs)
            costs[s] = cost;
        if (cost < best.cost)
            best = {cost, s};
    }
    return best;
}

Candidate searchRangeBaseline(const SearchScratch& layout, uint32_t begin, uint32_t end, uint8_t* side, float* costs)
{
    return searchRangeOn(layout, begin, end, side, costs);
}

#if defined(__GNUC__) && defined(__x86_64__)
// Wider vectors only: without "fma" in the target no multiply-add can appear.
__attribute__((target("avx2"))) Candidate searchRangeAvx2(const SearchScratch& layout, uint32_t begin, uint32_t end,
                                                          uint8_t* side, float* costs)
{
    return searchRangeOn(layout, begin, end, side, costs);
}

Candidate searchRange(const SearchScratch& layout, uint32_t begin, uint32_t end, uint8_t* side, float* costs = nullptr)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? searchRangeAvx2(layout, begin, end, side, costs) : searchRangeBaseline(layout, begin, end, side, costs);
}
#else
Candidate searchRange(const SearchScratch& layout, uint32_t begin, uint32_t end, uint8_t* side, float* costs = nullptr)
{
    return searchRangeBaseline(layout, begin, end, side, costs);
}
#endif

}  // namespace

uint32_t chooseSplitterFast(const PolygonList& list, uint32_t threads, SearchScratch& scratch)
{
    if (!layOut(list, scratch))
        return chooseSplitterPlain(list);
    const SearchScratch& layout = scratch;
    const uint32_t n = list.count;
    const uint32_t parts = n >= PARALLEL_MIN_POLYGONS ? std::clamp(threads, 1u, 8u) : 1u;
    scratch.sides.resize(size_t(n) * parts);
    uint8_t* const sides = scratch.sides.data();
    Candidate found[8];
    std::thread workers[8];
    for (uint32_t p = 1; p < parts; ++p) {
        auto work = [&, p] { found[p] = searchRange(layout, n * p / parts, n * (p + 1) / parts, sides + size_t(n) * p); };
        try {
            workers[p] = std::thread(work);
        } catch (const std::system_error&) {
            work();  // no thread to be had: search this part here
        }
    }
    found[0] = searchRange(layout, 0, n / parts, sides);
    for (uint32_t p = 1; p < parts; ++p) {
        if (workers[p].joinable())
            workers[p].join();
    }
    // Parts cover the list in order, so keeping the earlier part on equal cost
    // is the sequential search's tie-break.
    Candidate best = found[0];
    for (uint32_t p = 1; p < parts; ++p) {
        if (found[p].cost < best.cost)
            best = found[p];
    }
    return best.index;
}

void splitterCostsFast(const PolygonList& list, float* costs)
{
    SearchScratch layout;
    if (!layOut(list, layout)) {
        for (uint32_t i = 0; i < list.count; ++i)
            costs[i] = splitterCost(list, i);
        return;
    }
    std::vector<uint8_t> side(list.count);
    searchRange(layout, 0, list.count, side.data(), costs);
}
