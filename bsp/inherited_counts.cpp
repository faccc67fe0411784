// Exact correction of a parent's side counts for its child's list.
//
// A candidate's back, front and spanning counts are integers: taking away
// what the leaving polygons added and adding what the fragments add gives
// exactly the child's counts. Its area sum is a float sum in list order: the
// child lists its polygons by area as the parent did, so when no leaving or
// new polygon lies in the candidate's plane the sum adds the same areas in
// the same order (equal areas in either order give the same sum), and is the
// same to the bit.
#include "bsp/inherited_counts.h"

#include <cmath>

#include "bsp/triangle.h"

namespace {

uint32_t indexOf(const SplitSides& split, const Triangle* triangle) { return uint32_t(triangle - split.firstTriangle); }

// Neither left nor came: this polygon's counts are inherited.
bool cameUnchanged(const SplitSides& split, PlaneSide childSide, const Polygon& polygon)
{
    return split.sides[split.positions[indexOf(split, polygon.triangle)]] == childSide;
}

void subtract(SideCounts& counts, PlaneSide side)
{
    counts.back -= side == PlaneSide::Back || side == PlaneSide::Spanning;
    counts.front -= side == PlaneSide::Front || side == PlaneSide::Spanning;
    counts.spanning -= side == PlaneSide::Spanning;
}

void add(SideCounts& counts, PlaneSide side)
{
    counts.back += side == PlaneSide::Back || side == PlaneSide::Spanning;
    counts.front += side == PlaneSide::Front || side == PlaneSide::Spanning;
    counts.spanning += side == PlaneSide::Spanning;
}

}  // namespace

void recordSides(SplitSides& split, const PolygonList& parent, const Plane& plane, uint32_t splitter)
{
    split.sides.resize(parent.count);
    for (uint32_t i = 0; i < parent.count; ++i) {
        split.sides[i] = i == splitter ? PlaneSide::Coplanar : classify(parent.items[i], plane);
        split.positions[indexOf(split, parent.items[i].triangle)] = i;
    }
}

uint64_t inheritanceWork(const SplitSides& split, PlaneSide childSide, const PolygonList& parent,
                         const PolygonList& child)
{
    uint64_t unchanged = 0;
    for (uint32_t j = 0; j < child.count; ++j) {
        if (!std::isfinite(doubleArea(child.items[j])))
            return UINT64_MAX;
        unchanged += cameUnchanged(split, childSide, child.items[j]);
    }
    const uint64_t fragments = child.count - unchanged;
    const uint64_t left = parent.count - unchanged;
    const uint64_t work = (left + fragments) * unchanged + fragments * child.count;
    // The search runs on vectors, the correction polygon by polygon.
    const uint64_t searchWork = uint64_t(child.count) * child.count;
    return work * 4 <= searchWork ? work : UINT64_MAX;
}

uint32_t inheritCounts(const SplitSides& split, PlaneSide childSide, const PolygonList& parent,
                       const CandidateCounts& parentCounts, const PolygonList& child, CandidateCounts& childCounts)
{
    std::vector<const Polygon*> left, came;
    for (uint32_t i = 0; i < parent.count; ++i) {
        if (split.sides[i] != childSide)
            left.push_back(&parent.items[i]);
    }
    for (uint32_t j = 0; j < child.count; ++j) {
        if (!cameUnchanged(split, childSide, child.items[j]))
            came.push_back(&child.items[j]);
    }
    childCounts.counts.resize(child.count);
    childCounts.planes.resize(child.count);
    uint32_t counted = 0;
    for (uint32_t j = 0; j < child.count; ++j) {
        const Polygon& polygon = child.items[j];
        if (!cameUnchanged(split, childSide, polygon)) {
            childCounts.planes[j] = splitterPlane(*polygon.triangle);
            childCounts.counts[j] = countSides(child, childCounts.planes[j], j);
            continue;
        }
        const uint32_t p = split.positions[indexOf(split, polygon.triangle)];
        const Plane plane = parentCounts.planes[p];
        SideCounts counts = parentCounts.counts[p];
        bool inPlane = false;
        if (hasSplittingPlane(plane)) {
            for (const Polygon* gone : left) {
                const PlaneSide side = classify(*gone, plane);
                inPlane = inPlane || side == PlaneSide::Coplanar;
                subtract(counts, side);
            }
            for (const Polygon* fragment : came) {
                const PlaneSide side = classify(*fragment, plane);
                inPlane = inPlane || side == PlaneSide::Coplanar;
                add(counts, side);
            }
        }
        if (inPlane) {
            counts = countSides(child, plane, j);
            ++counted;
        }
        childCounts.planes[j] = plane;
        childCounts.counts[j] = counts;
    }
    return counted;
}
