// The plain splitter search and its exact fast twin.
//
// The fast search does the plain one's arithmetic on a copy of the list laid
// out for vector code: no operation is regrouped or fused, so every signed
// distance, every side and every cost is bit for bit the plain one.
#include "bsp/splitter_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bsp/bsp_builder.h"
#include "crew/thread_crew.h"
#include "bsp/splitter_search_kernel.h"

uint32_t chooseSplitterPlain(const PolygonList& list, SideCounts* counts)
{
    uint32_t bestIndex = 0;
    float bestCost = NO_SPLITTER_COST;
    for (uint32_t i = 0; i < list.count; ++i) {
        float cost = NO_SPLITTER_COST;
        if (hasSplittingPlane(splitterPlane(*list.items[i].triangle))) {
            const SideCounts sides = countSides(list, i);
            cost = splitterCost(sides, list.count);
            if (counts)
                counts[i] = sides;
        }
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
    layout.repeatOf.resize(n);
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
                layout.repeatOf[i] = first;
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

SearchArrays arraysOf(const SearchScratch& layout)
{
    SearchArrays arrays;
    for (int k = 0; k < 9; ++k)
        arrays.slots[k] = layout.slots[k].data();
    arrays.overflowOwner = layout.overflowOwner.data();
    arrays.planes = layout.planes.data();
    arrays.areas = layout.areas.data();
    arrays.repeated = layout.repeated.data();
    arrays.entries = layout.slots[0].size();
    arrays.count = layout.count;
    arrays.largestCoordinate = layout.largestCoordinate;
    return arrays;
}

using Search = Candidate(const SearchArrays&, uint32_t, uint32_t, uint8_t*, float*, SideCounts*);
constexpr Search* SEARCHES[VECTOR_ISA_COUNT] = SHADESHOW_VECTOR_KERNELS(searchSplitters);

uint32_t searchLaidOut(uint32_t n, SearchScratch& scratch, SideCounts* counts)
{
    const SearchArrays arrays = arraysOf(scratch);
    Search* const search = SEARCHES[int(scratch.isa)];
    const size_t entries = scratch.slots[0].size();
    ThreadCrew* crew = scratch.crew;
    if (!crew || crew->helpers.empty() || n < PARALLEL_MIN_POLYGONS) {
        scratch.sides.resize(entries);
        return search(arrays, 0, n, scratch.sides.data(), nullptr, counts).index;
    }
    scratch.sides.resize(entries * (crew->helpers.size() + 1));
    uint8_t* const sides = scratch.sides.data();
    const uint32_t chunkCount = (n + CHUNK_CANDIDATES - 1) / CHUNK_CANDIDATES;
    std::vector<Candidate> found(chunkCount);
    runChunks(*crew, chunkCount, [&](uint32_t chunk, uint32_t worker) {
        const uint32_t begin = chunk * CHUNK_CANDIDATES;
        found[chunk] =
            search(arrays, begin, std::min(n, begin + CHUNK_CANDIDATES), sides + entries * worker, nullptr, counts);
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

}  // namespace

uint32_t chooseSplitterFast(const PolygonList& list, SearchScratch& scratch, SideCounts* counts)
{
    if (!layOut(list, scratch))
        return chooseSplitterPlain(list, counts);
    const uint32_t best = searchLaidOut(list.count, scratch, counts);
    // A repeated candidate was not counted: its counts are its first's.
    if (counts) {
        for (uint32_t i = 0; i < list.count; ++i) {
            if (scratch.repeated[i])
                counts[i] = counts[scratch.repeatOf[i]];
        }
    }
    return best;
}

void splitterCostsFast(const PolygonList& list, float* costs, VectorIsa isa)
{
    SearchScratch layout;
    if (!layOut(list, layout)) {
        for (uint32_t i = 0; i < list.count; ++i)
            costs[i] = splitterCost(list, i);
        return;
    }
    std::vector<uint8_t> side(layout.slots[0].size());
    SEARCHES[int(isa)](arraysOf(layout), 0, list.count, side.data(), costs, nullptr);
}
