// Side counts a child node takes from its parent instead of searching: each
// of its polygons that came down unchanged has the parent's counts for it,
// corrected exactly for the polygons that left and the fragments that came.
#pragma once

#include <cstdint>
#include <vector>

#include "bsp/bsp_builder.h"
#include "bsp/polygon.h"

struct Triangle;

// Each candidate's side counts and splitter plane, in list order; empty when
// not known.
struct CandidateCounts {
    std::vector<SideCounts> counts;
    std::vector<Plane> planes;
    bool known() const { return !counts.empty(); }
};

// What a node's split did to its list, for its children's inheritance.
struct SplitSides {
    std::vector<PlaneSide> sides;  // each parent polygon against the node's plane; the splitter Coplanar
    std::vector<uint32_t> positions;  // scratch: parent position by triangle index
    const Triangle* firstTriangle;   // the scene's triangle 0
};

// Classifies the parent list against the node's plane and records where
// each triangle stands in it.
void recordSides(SplitSides& split, const PolygonList& parent, const Plane& plane, uint32_t splitter);

// The classifications correcting the parent's counts for child would cost;
// UINT64_MAX when a fresh search is cheaper, or when the areas do not sort
// (a not-a-number), which may reorder area sums.
uint64_t inheritanceWork(const SplitSides& split, PlaneSide childSide, const PolygonList& parent,
                         const PolygonList& child);

// The child's counts from the parent's. Fragments are new candidates, and
// candidates in whose plane a polygon that left or came lies have other area
// sums: those are counted afresh. Returns how many of the latter there were.
uint32_t inheritCounts(const SplitSides& split, PlaneSide childSide, const PolygonList& parent,
                       const CandidateCounts& parentCounts, const PolygonList& child, CandidateCounts& childCounts);
