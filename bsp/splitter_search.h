// The splitter search of one node: the cheapest candidate, the earliest of equal costs.
#pragma once

#include <cstdint>
#include <vector>

#include "bsp/bsp_builder.h"
#include "bsp/polygon.h"
#include "platform/cpu_features.h"

struct ThreadCrew;

// Working memory of the fast search, kept from node to node of one build so
// that its arrays are only allocated while they grow. A polygon's side is the
// union of its vertices' sides, so vertices go in entries of three slots: entry
// i < count holds the first three vertices of polygon i, and the vertices
// beyond the third follow in overflow entries of their owner. A short entry
// repeats its last vertex, which changes no union.
struct SearchScratch {
    uint32_t count = 0;              // polygons laid out
    std::vector<float> slots[9];     // per entry: x, y, z of slot 0, then of slot 1, then of slot 2
    std::vector<uint32_t> overflowOwner;  // polygon of entry count + j
    float largestCoordinate = 0.0f;  // bound on |x| + |y| + |z| of every vertex; infinite if any is not a number
    std::vector<Plane> planes;    // each candidate's splitter plane
    std::vector<float> areas;     // each polygon's doubleArea
    std::vector<uint8_t> repeated;  // candidates whose cost an earlier one is known to match
    std::vector<uint32_t> repeatOf;  // for those: the earlier one
    std::vector<uint32_t> planeSlots;  // hash table of planes while repeats are marked
    std::vector<uint8_t> sides;   // one row of entry sides per searching thread
    ThreadCrew* crew = nullptr;   // helpers for large lists; none when null
    VectorIsa isa = widestVectorIsa();  // the compilation of the search that runs; must be usable
};

// Every candidate's splitterCost in list order; polygon 0 when none costs less
// than NO_SPLITTER_COST. For a non-empty list. With counts (list.count
// entries), each candidate's countSides goes there too, for every candidate
// with a splitting plane.
uint32_t chooseSplitterPlain(const PolygonList& list, SideCounts* counts = nullptr);

// The same choice, bit for bit: the same side tests and cost arithmetic on
// vertex arrays laid out for vector code; the scratch's crew, if any, shares
// the candidates of large lists. The same counts too, when asked for.
uint32_t chooseSplitterFast(const PolygonList& list, SearchScratch& scratch, SideCounts* counts = nullptr);

// Every candidate's cost as the fast search compiled for isa (which must be
// usable) computes it, into costs (list.count entries).
void splitterCostsFast(const PolygonList& list, float* costs, VectorIsa isa = widestVectorIsa());
