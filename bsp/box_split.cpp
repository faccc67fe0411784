// Binned surface-area splits and the sampled designed choice.
#include "bsp/box_split.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "bsp/bsp_builder.h"

namespace {

// The box starts inside out, low at +infinity and high at -infinity, so the first point grown into
// it sets both corners. Every test for an empty box relies on low.x still being above high.x.
struct Box {
    Vec3 low{INFINITY, INFINITY, INFINITY};
    Vec3 high{-INFINITY, -INFINITY, -INFINITY};
};

float axisOf(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void grow(Box& box, Vec3 p)
{
    box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)};
    box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z)};
}

void grow(Box& box, const Box& other)
{
    // Growing by an empty box's infinite corners would stretch this one to infinity and spoil
    // every cost computed from it.
    if (!(other.low.x <= other.high.x))
        return;  // an empty bin's box
    grow(box, other.low);
    grow(box, other.high);
}

float halfSurface(const Box& box)
{
    // An empty box would otherwise give an infinite area, and infinity times a count of zero is
    // NaN.
    if (!(box.low.x <= box.high.x))
        return 0.0f;
    const Vec3 d = box.high - box.low;
    // A 2 x 3 x 4 box gives 6 + 12 + 8 = 26; a flat 2 x 3 x 0 box still gives 6.
    return d.x * d.y + d.y * d.z + d.z * d.x;
}

Box boundsOf(const Polygon& polygon)
{
    Box box;
    for (uint32_t k = 0; k < polygon.count; ++k)
        grow(box, polygon.vertices[k]);
    return box;
}

Vec3 centreOf(const Box& box) { return (box.low + box.high) * 0.5f; }

struct Bin {
    Box box;
    uint32_t count = 0;
};

struct AxisChoice {
    float cost = INFINITY;
    float position = 0.0f;
};

AxisChoice bestOnAxis(const Bin* bins, float low, float extent)
{
    // Costs of every boundary from the right, then the sweep from the left.
    float rightCost[BOX_BINS] = {};
    // Entry k covers bins k and up, the right side of boundary k. Entry 0 stays unused, since
    // nothing lies left of boundary 0.
    uint32_t rightCount[BOX_BINS] = {};
    Box right;
    uint32_t count = 0;
    for (uint32_t k = BOX_BINS - 1; k > 0; --k) {
        grow(right, bins[k].box);
        count += bins[k].count;
        rightCount[k] = count;
        rightCost[k] = halfSurface(right) * float(count);
    }
    AxisChoice best;
    Box left;
    uint32_t leftCount = 0;
    for (uint32_t k = 1; k < BOX_BINS; ++k) {
        grow(left, bins[k - 1].box);
        leftCount += bins[k - 1].count;
        // A boundary with no polygon centres on one side separates nothing, so it can't win.
        if (leftCount == 0 || rightCount[k] == 0)
            continue;
        const float cost = halfSurface(left) * float(leftCount) + rightCost[k];
        // The strict comparison keeps the lower of equal boundaries. With low 2 and extent 8,
        // boundary 4 of 16 lies at 2 + 8 * 4 / 16 = 4.
        if (cost < best.cost)
            best = {cost, low + extent * (float(k) / float(BOX_BINS))};
    }
    return best;
}

}  // namespace

BoxSplit chooseBoxSplit(const PolygonList& list)
{
    // Each polygon's box and centre, measured once for all three axes.
    std::vector<Box> boxes(list.count);
    std::vector<Vec3> centres(list.count);
    Box centreBounds;
    for (uint32_t i = 0; i < list.count; ++i) {
        boxes[i] = boundsOf(list.items[i]);
        centres[i] = centreOf(boxes[i]);
        grow(centreBounds, centres[i]);
    }
    BoxSplit split{false, {{0.0f, 0.0f, 0.0f}, 0.0f}};
    float bestCost = INFINITY;
    for (int axis = 0; axis < 3; ++axis) {
        const float low = axisOf(centreBounds.low, axis);
        const float extent = axisOf(centreBounds.high, axis) - low;
        // Written negated so that NaN fails too. An empty list gives an extent of -infinity and
        // ends with found false. Passing also makes the division by extent below valid.
        if (!(extent > PLANE_EPSILON * 4.0f) || !std::isfinite(extent))
            continue;
        Bin bins[BOX_BINS];
        for (uint32_t i = 0; i < list.count; ++i) {
            const float t = (axisOf(centres[i], axis) - low) / extent;
            // The highest centre has t = 1, which would land in bin 16, so it is clamped to 15; t
            // = 0.5 goes to bin 8.
            const uint32_t bin = std::min(uint32_t(std::max(t, 0.0f) * float(BOX_BINS)), BOX_BINS - 1);
            // The centre picks the bin, but the polygon's whole box grows it, so boxes of
            // neighbouring bins may overlap and the chosen plane may still cut polygons.
            grow(bins[bin].box, boxes[i]);
            bins[bin].count += 1;
        }
        const AxisChoice choice = bestOnAxis(bins, low, extent);
        if (choice.cost < bestCost) {
            bestCost = choice.cost;
            split.found = true;
            split.plane.normal = {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
            split.plane.distance = choice.position;
        }
    }
    return split;
}

uint32_t findUncutWall(const PolygonList& list, uint32_t& tried)
{
    Box bounds;
    std::vector<std::pair<float, uint32_t>> large;
    for (uint32_t i = 0; i < list.count; ++i)
        grow(bounds, boundsOf(list.items[i]));
    // A 10 x 10 x 3 list box has half surface 160, so a doubled area of 2.5 or more counts as
    // large.
    const float threshold = halfSurface(bounds) / LARGE_POLYGON_SHARE;
    for (uint32_t i = 0; i < list.count; ++i) {
        const float area = doubleArea(list.items[i]);
        // The negated area makes the pairs' ascending order put the largest first, with the lower
        // index deciding ties.
        if (area >= threshold)
            large.push_back({-area, i});
    }
    // Largest first; the list's order among equal areas.
    const size_t candidates = std::min<size_t>(large.size(), LARGE_POLYGON_CANDIDATES);
    std::partial_sort(large.begin(), large.begin() + candidates, large.end());
    tried = 0;
    for (size_t k = 0; k < candidates; ++k) {
        const uint32_t i = large[k].second;
        // Such a candidate uses up one of the places but not a try: the caller charges its work
        // budget by tried, and no sides were counted here.
        if (!hasSplittingPlane(splitterPlane(*list.items[i].triangle)))
            continue;
        ++tried;
        const SideCounts counts = countSides(list, i);
        // The other polygons may all lie on one side. The split still makes progress, because the
        // wall itself goes into the node's tests.
        if (counts.spanning == 0)
            return i;
    }
    return UINT32_MAX;
}

uint32_t chooseSampledSplitter(const PolygonList& list, uint32_t sampleCount)
{
    const uint32_t n = list.count;
    const uint32_t samples = std::min(n, sampleCount);
    uint32_t bestIndex = 0;
    // Candidates without a splitting plane cost exactly this much, so the strict comparison below
    // never picks them.
    float bestCost = NO_SPLITTER_COST;
    for (uint32_t s = 0; s < samples; ++s) {
        // The product needs 64 bits for long lists. With n = 1000 and 64 samples the indices run
        // 0, 15, 31 up to 984; when samples equals n, i is s.
        const uint32_t i = uint32_t(uint64_t(s) * n / samples);
        const float cost = splitterCost(list, i);
        if (cost < bestCost) {
            bestCost = cost;
            bestIndex = i;
        }
    }
    return bestIndex;
}
