// The plain splitter search and its exact fast twin.
//
// The fast search does the plain one's arithmetic on a copy of the list laid
// out for vector code: no operation is regrouped or fused, so every signed
// distance, every side and every cost is bit for bit the plain one.
#include "bsp/splitter_search.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "bsp/bsp_builder.h"
#include "bsp/search_crew.h"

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

// Below this many polygons handing out work costs more than sharing it saves.
constexpr uint32_t PARALLEL_MIN_POLYGONS = 160;
// Candidates per claimed chunk: small enough that the caller never waits long
// for a helper's last chunk.
constexpr uint32_t CHUNK_CANDIDATES = 16;
// Below this many polygons looking for repeated planes costs more than it saves.
constexpr uint32_t REPEAT_SEARCH_MIN_POLYGONS = 64;

void putVertex(SearchScratch& layout, size_t entry, uint32_t slot, Vec3 v)
{
    layout.slots[3 * slot][entry] = v.x;
    layout.slots[3 * slot + 1][entry] = v.y;
    layout.slots[3 * slot + 2][entry] = v.z;
}

// Three vertices from vertices[first] on, the last one repeated where they run out.
void putEntry(SearchScratch& layout, size_t entry, const Polygon& polygon, uint32_t first)
{
    for (uint32_t k = 0; k < 3; ++k)
        putVertex(layout, entry, k, polygon.vertices[std::min(first + k, polygon.count - 1)]);
}

// Candidates whose planes are the same bits see every polygon on the same
// side; the only difference between them is that each counts itself as
// coplanar. When both lie in that plane anyway they get the same counts, the
// same area sum and so the same cost, and the later one can never win the
// tie. Such later candidates are marked and not evaluated at all.
void markRepeatedPlanes(const PolygonList& list, SearchScratch& layout)
{
    const uint32_t n = layout.count;
    layout.repeated.assign(n, 0);
    if (n < REPEAT_SEARCH_MIN_POLYGONS)
        return;
    // Open addressing on the plane's bits; a slot holds the first in-plane
    // candidate of its plane, and candidates arrive in list order.
    constexpr uint32_t EMPTY = UINT32_MAX;
    uint32_t size = 1;
    while (size < 2 * n)
        size *= 2;
    layout.planeSlots.assign(size, EMPTY);
    for (uint32_t i = 0; i < n; ++i) {
        if (classify(list.items[i], layout.planes[i]) != PlaneSide::Coplanar)
            continue;
        uint32_t bits[4];
        std::memcpy(bits, &layout.planes[i], sizeof bits);
        uint32_t slot = (bits[0] * 0x9E3779B1u ^ bits[1] * 0x85EBCA77u ^ bits[2] * 0xC2B2AE3Du ^ bits[3]) & (size - 1);
        for (;; slot = (slot + 1) & (size - 1)) {
            const uint32_t first = layout.planeSlots[slot];
            if (first == EMPTY) {
                layout.planeSlots[slot] = i;
                break;
            }
            if (std::memcmp(&layout.planes[first], &layout.planes[i], sizeof(Plane)) == 0) {
                layout.repeated[i] = 1;
                break;
            }
        }
    }
}

// False when a polygon has no vertex at all; such a list takes the plain search.
bool layOut(const PolygonList& list, SearchScratch& layout)
{
    const uint32_t n = list.count;
    uint32_t overflow = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t count = list.items[i].count;
        if (count == 0)
            return false;
        overflow += count > 3 ? (count - 3 + 2) / 3 : 0;
    }
    layout.count = n;
    for (std::vector<float>& slot : layout.slots)
        slot.resize(size_t(n) + overflow);
    layout.overflowOwner.resize(overflow);
    layout.planes.resize(n);
    layout.areas.resize(n);
    size_t entry = n;
    float largest = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const Polygon& polygon = list.items[i];
        for (uint32_t k = 0; k < polygon.count; ++k) {
            const Vec3 v = polygon.vertices[k];
            // Written so that a not-a-number makes the result infinite.
            const float size = std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
            largest = size <= largest ? largest : size != size ? INFINITY : size;
        }
        putEntry(layout, i, polygon, 0);
        for (uint32_t first = 3; first < polygon.count; first += 3) {
            layout.overflowOwner[entry - n] = i;
            putEntry(layout, entry++, polygon, first);
        }
        layout.planes[i] = splitterPlane(*polygon.triangle);
        layout.areas[i] = doubleArea(polygon);
    }
    layout.largestCoordinate = largest;
    markRepeatedPlanes(list, layout);
    return true;
}

// The bits of PlaneSide for one signed distance, with pointSide's strict thresholds.
inline uint8_t sideBits(float distance)
{
    return uint8_t(uint8_t(distance < -PLANE_EPSILON) | uint8_t(distance > PLANE_EPSILON) << 1);
}

inline bool hasZeroByte(uint64_t word) { return ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0; }

// Where no distance can be a not-a-number, an entry has a vertex in front
// exactly when the largest of its distances is, and one behind exactly when
// the smallest is.
// That holds when every coordinate is finite and below 1e30 in size and the
// plane is finite with normal components up to 2: each product then stays
// below 2e30, no sum overflows, and subtracting a finite distance gives at
// worst a finite or infinite value, never a not-a-number.
constexpr float NAN_FREE_COORDINATE = 1e30f;

bool nanFree(const SearchScratch& layout, const Plane& plane)
{
    const Vec3 n = plane.normal;
    return layout.largestCoordinate < NAN_FREE_COORDINATE && std::fabs(n.x) <= 2.0f && std::fabs(n.y) <= 2.0f &&
           std::fabs(n.z) <= 2.0f && std::fabs(plane.distance) <= FLT_MAX;
}

// countSides of one candidate; side has room for every entry. Written once
// and compiled for each instruction set the search may run on.
template <bool NAN_FREE>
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
    const size_t entries = layout.slots[0].size();
    // Each signed distance exactly as signedDistance forms it: ((nx x + ny y) + nz z) - d.
    for (size_t i = 0; i < entries; ++i) {
        const float d0 = nx * x0[i] + ny * y0[i] + nz * z0[i] - d;
        const float d1 = nx * x1[i] + ny * y1[i] + nz * z1[i] - d;
        const float d2 = nx * x2[i] + ny * y2[i] + nz * z2[i] - d;
        if constexpr (NAN_FREE) {
            const float low = std::min(std::min(d0, d1), d2), high = std::max(std::max(d0, d1), d2);
            side[i] = uint8_t(uint8_t(low < -PLANE_EPSILON) | uint8_t(high > PLANE_EPSILON) << 1);
        } else {
            side[i] = sideBits(d0) | sideBits(d1) | sideBits(d2);
        }
    }
    const uint32_t* owner = layout.overflowOwner.data();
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
        if (!costs && layout.repeated[s])
            continue;
        float cost = NO_SPLITTER_COST;
        if (hasSplittingPlane(layout.planes[s])) {
            const SideCounts counts = nanFree(layout, layout.planes[s]) ? countSidesOn<true>(layout, s, side)
                                                                         : countSidesOn<false>(layout, s, side);
            cost = splitterCost(counts, layout.count);
        }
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

uint32_t chooseSplitterFast(const PolygonList& list, SearchScratch& scratch)
{
    if (!layOut(list, scratch))
        return chooseSplitterPlain(list);
    const SearchScratch& layout = scratch;
    const uint32_t n = list.count;
    const size_t entries = scratch.slots[0].size();
    SearchCrew* crew = scratch.crew;
    if (!crew || crew->helpers.empty() || n < PARALLEL_MIN_POLYGONS) {
        scratch.sides.resize(entries);
        return searchRange(layout, 0, n, scratch.sides.data()).index;
    }
    scratch.sides.resize(entries * (crew->helpers.size() + 1));
    uint8_t* const sides = scratch.sides.data();
    const uint32_t chunkCount = (n + CHUNK_CANDIDATES - 1) / CHUNK_CANDIDATES;
    std::vector<Candidate> found(chunkCount);
    runChunks(*crew, chunkCount, [&](uint32_t chunk, uint32_t worker) {
        const uint32_t begin = chunk * CHUNK_CANDIDATES;
        found[chunk] = searchRange(layout, begin, std::min(n, begin + CHUNK_CANDIDATES), sides + entries * worker);
    });
    // Chunks cover the list in order, so keeping the earlier chunk on equal
    // cost is the sequential search's tie-break.
    Candidate best = found[0];
    for (uint32_t chunk = 1; chunk < chunkCount; ++chunk) {
        if (found[chunk].cost < best.cost)
            best = found[chunk];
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
    std::vector<uint8_t> side(layout.slots[0].size());
    searchRange(layout, 0, list.count, side.data(), costs);
}
