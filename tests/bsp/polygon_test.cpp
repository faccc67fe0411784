// Polygons: storage growth, copies, side tests, area, segment cuts, splitting, sorting.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bsp/polygon.h"
#include "bsp/triangle.h"

namespace {

// Small polygons are built from literal vertices, put through one operation each, and compared
// with results worked out by hand, mostly against this one plane. Most comparisons are exact, so
// the order in which an operation emits its vertices counts as part of its result, along with
// their positions. Each polygon also carries a triangle pointer, which copying, splitting and
// sorting must hand on. The sorting tests use that pointer as an identity, since polygons of equal
// area could not otherwise be told apart.
const Plane GROUND{{0, 0, 1}, 0};  // z = 0, front is z > 0

// Appends to whatever the polygon already holds, so callers pass a freshly built one.
void fill(Polygon& polygon, const std::vector<Vec3>& vertices)
{
    for (const Vec3& v : vertices)
        append(polygon) = v;
}

// Copies just the first count vertices, leaving the spare slots of the array out of comparisons.
std::vector<Vec3> verticesOf(const Polygon& polygon)
{
    return std::vector<Vec3>(polygon.vertices, polygon.vertices + polygon.count);
}

// An axis-aligned right triangle with legs a and b: doubleArea is a * b.
std::vector<Vec3> rightTriangle(float a, float b) { return {{0, 0, 0}, {a, 0, 0}, {0, b, 0}}; }

}  // namespace

TEST(Polygon, StartsEmptyWithSixteenSlots)
{
    Polygon polygon;
    EXPECT_EQ(polygon.capacity, INITIAL_POLYGON_CAPACITY);
    EXPECT_EQ(polygon.count, 0u);
    EXPECT_EQ(polygon.triangle, nullptr);
    EXPECT_NE(polygon.vertices, nullptr);
}

TEST(Polygon, SeventeenthVertexDoublesTheCapacityAndKeepsTheFirstSixteen)
{
    Polygon polygon;
    for (int i = 0; i < 16; ++i)
        append(polygon) = {float(i), float(-i), 1.0f};
    EXPECT_EQ(polygon.capacity, 16u);
    // append returns the new slot by reference. With all 16 slots taken, the array must be
    // replaced before that reference is handed out, or this write would land past its end.
    append(polygon) = {99, 98, 97};
    EXPECT_EQ(polygon.capacity, 32u);
    ASSERT_EQ(polygon.count, 17u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(polygon.vertices[i], (Vec3{float(i), float(-i), 1.0f})) << i;
    EXPECT_EQ(polygon.vertices[16], (Vec3{99, 98, 97}));
    // Sixteen more bring the count from 17 to 33. The 32nd still fits, and the 33rd doubles the
    // capacity again, from 32 to 64.
    for (int i = 17; i < 33; ++i)
        append(polygon) = {};
    EXPECT_EQ(polygon.capacity, 64u);
}

TEST(Polygon, CopyIsIndependentAndGrowsOnlyWhenNeeded)
{
    // The triangle lives on the stack and is shared by both polygons, so a polygon refers to its
    // triangle without owning it.
    Triangle source{};
    Polygon big;
    for (int i = 0; i < 20; ++i)
        append(big) = {float(i), 0, 0};
    big.triangle = &source;

    Polygon small;
    // Twenty vertices don't fit the 16 slots small starts with, so the assignment has to give it a
    // larger array.
    small = big;
    EXPECT_EQ(small.capacity, 32u);
    EXPECT_EQ(small.count, 20u);
    EXPECT_EQ(small.triangle, &source);
    EXPECT_NE(small.vertices, big.vertices);
    EXPECT_EQ(verticesOf(small), verticesOf(big));
    // Writing through one polygon after the copy shows that the vertices themselves were copied,
    // not just the pointer to them.
    big.vertices[0] = {-1, -1, -1};
    EXPECT_EQ(small.vertices[0], (Vec3{0, 0, 0}));

    // A destination that is already large enough keeps its own array and capacity.
    Polygon three;
    fill(three, rightTriangle(1, 1));
    // Remembered to detect a reallocation: three vertices fit the 32 slots, so the assignment
    // should only overwrite the contents and lower the count.
    Vec3* own = small.vertices;
    small = three;
    EXPECT_EQ(small.vertices, own);
    EXPECT_EQ(small.capacity, 32u);
    EXPECT_EQ(small.count, 3u);
    // A null triangle is copied too; the pointer left by the earlier assignment must not survive.
    EXPECT_EQ(small.triangle, nullptr);
    EXPECT_EQ(verticesOf(small), verticesOf(three));
}

TEST(Polygon, PointsWithinTheToleranceAreOnThePlane)
{
    struct Case {
        float z;
        PlaneSide side;
    } cases[] = {{0.0f, PlaneSide::Coplanar},  {0.0001f, PlaneSide::Coplanar}, {-0.0001f, PlaneSide::Coplanar},
                 {0.00011f, PlaneSide::Front}, {-0.00011f, PlaneSide::Back},   {5.0f, PlaneSide::Front},
                 {-5.0f, PlaneSide::Back},     {NAN, PlaneSide::Coplanar}};
    // The limit itself still counts as on the plane. A NaN distance is neither above nor below it,
    // as both comparisons are false, so it also ends up coplanar.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        EXPECT_EQ(pointSide(GROUND, {3, -2, c.z}), c.side);
        Polygon polygon;
        // The other two vertices lie exactly on the plane and add no side, so the first one alone
        // decides the class of the polygon.
        fill(polygon, {{0, 0, c.z}, {1, 0, 0}, {0, 1, 0}});
        EXPECT_EQ(classify(polygon, GROUND), c.side);
    }
}

TEST(Polygon, ClassifyUnitesTheVertexSides)
{
    // Coplanar is the neutral element: it gives way to Front or Back, and a polygon without
    // vertices keeps it. Front and Back together make Spanning, even when the deciding vertices
    // come fifth and sixth, so the scan can't stop after three.
    struct Case {
        std::vector<Vec3> vertices;
        PlaneSide side;
    } cases[] = {
        {{}, PlaneSide::Coplanar},
        {{{0, 0, 0.0001f}, {1, 0, -0.0001f}, {0, 1, 0}}, PlaneSide::Coplanar},
        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, PlaneSide::Front},
        {{{0, 0, -1}, {1, 0, -2}, {0, 1, 0}}, PlaneSide::Back},
        {{{0, 0, 1}, {1, 0, -1}, {0, 1, -1}}, PlaneSide::Spanning},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 3}}, PlaneSide::Front},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 3}, {0, 3, -3}}, PlaneSide::Spanning},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Polygon polygon;
        fill(polygon, cases[i].vertices);
        EXPECT_EQ(classify(polygon, GROUND), cases[i].side);
    }
    // The plane's distance counts: z = 2 puts all of these behind.
    Polygon polygon;
    // The signed distances are 1 - 2 = -1, 1.9 - 2 = -0.1 and 0 - 2 = -2, all beyond the tolerance
    // on the back side.
    fill(polygon, {{0, 0, 1}, {1, 0, 1.9f}, {0, 1, 0}});
    EXPECT_EQ(classify(polygon, Plane{{0, 0, 1}, 2}), PlaneSide::Back);
}

TEST(Polygon, DoubleAreaIsTheFanSumWithoutHalving)
{
    // The fan runs from the first vertex. The square gives two triangles whose cross products have
    // length 4 each, hence 8. Fewer than three vertices form no triangle and give 0.
    struct Case {
        std::vector<Vec3> vertices;
        float area;
    } cases[] = {
        {{}, 0.0f},
        {{{5, 5, 5}}, 0.0f},
        {{{0, 0, 0}, {7, 3, 1}}, 0.0f},
        {rightTriangle(1, 1), 1.0f},
        {rightTriangle(3, 2), 6.0f},
        {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 8.0f},               // square of area 4
        {{{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 8.0f},    // repeated vertex adds nothing
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, std::sqrt(3.0f)},               // tilted
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Polygon polygon;
        fill(polygon, cases[i].vertices);
        EXPECT_FLOAT_EQ(doubleArea(polygon), cases[i].area);
    }
}

TEST(Polygon, IntersectSegmentFindsTheCrossing)
{
    // The fraction along the segment is (distance - normal . start) / (normal . D). Here that is
    // (0 - 1) / -2 = 0.5, halfway between the ends.
    EXPECT_EQ(intersectSegment(GROUND, {0, 0, 1}, {1, 0, -1}), (Vec3{0.5f, 0, 0}));
    EXPECT_EQ(intersectSegment(GROUND, {0, 1, -1}, {0, 0, 1}), (Vec3{0, 0.5f, 0}));
    // The segment's line is cut even beyond its ends.
    EXPECT_EQ(intersectSegment(GROUND, {0, 0, 2}, {0, 0, 1}), (Vec3{0, 0, 0}));
    // With a non-zero plane distance the fraction is (3 - 0) / 6 = 0.5, so x = 3 while y and z
    // stay 4.
    EXPECT_EQ(intersectSegment(Plane{{1, 0, 0}, 3}, {0, 4, 4}, {6, 4, 4}), (Vec3{3, 4, 4}));
}

TEST(Polygon, IntersectSegmentAlmostParallelGivesTheStart)
{
    // normal . D = 0.00009 is below the 0.0001 limit although the segment crosses z = 0.
    EXPECT_EQ(intersectSegment(GROUND, {1, 2, -0.00003f}, {5, 2, 0.00006f}), (Vec3{1, 2, -0.00003f}));
    // A parallel segment returns its start even though z = 3 is far from the plane, so a result is
    // not guaranteed to lie on the plane.
    EXPECT_EQ(intersectSegment(GROUND, {1, 2, 3}, {7, 8, 3}), (Vec3{1, 2, 3}));
    // Just above the limit it is a crossing again.
    const Vec3 x = intersectSegment(GROUND, {0, 0, -0.0001f}, {4, 0, 0.0001f});
    // The fraction is 0.0001 / 0.0002 = 0.5, giving x = 2. Inputs this small don't divide exactly,
    // hence the tolerances.
    EXPECT_NEAR(x.x, 2.0f, 1e-5f);
    EXPECT_NEAR(x.z, 0.0f, 1e-9f);
}

TEST(Polygon, SplitMatchesTheWorkedExamples)
{
    // Output starts with the last input vertex, because the walk begins at the closing edge. In
    // the first case that edge runs from (0, 1, -1) to (0, 0, 1) and its cut (0, 0.5, 0) goes to
    // both halves. In the second, the vertex on the plane has neighbours on opposite sides and
    // appears twice in each half; those duplicates are expected.
    struct Case {
        std::vector<Vec3> input, front, back;
    } cases[] = {
        {{{0, 0, 1}, {1, 0, -1}, {0, 1, -1}},
         {{0, 0.5f, 0}, {0, 0, 1}, {0.5f, 0, 0}},
         {{0, 1, -1}, {0, 0.5f, 0}, {0.5f, 0, 0}, {1, 0, -1}}},
        {{{0, 0, 0}, {1, 0, -1}, {0, 1, 1}},
         {{0, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0.5f, 0.5f, 0}},
         {{0, 0, 0}, {0, 0, 0}, {1, 0, -1}, {0.5f, 0.5f, 0}}},
    };
    Triangle source{};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Polygon input, back, front;
        fill(input, cases[i].input);
        input.triangle = &source;
        // back comes before front in the argument list, the reverse of the field order in Case.
        split(GROUND, input, back, front);
        EXPECT_EQ(verticesOf(front), cases[i].front);
        EXPECT_EQ(verticesOf(back), cases[i].back);
        EXPECT_EQ(front.triangle, &source);
        EXPECT_EQ(back.triangle, &source);
        EXPECT_EQ(verticesOf(input), cases[i].input);
    }
}

TEST(Polygon, SplitOfOneSidedAndCoplanarPolygons)
{
    const std::vector<Vec3> above = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}};
    const std::vector<Vec3> flat = {{0, 0, 0}, {1, 0, 0.00005f}, {0, 1, 0}};
    // A polygon wholly in front leaves back empty. One within the tolerance goes to both sides
    // complete, with its small z offset kept rather than flattened. Both come out rotated, last
    // vertex first.
    struct Case {
        std::vector<Vec3> input, front, back;
    } cases[] = {
        {above, {{0, 1, 3}, {0, 0, 1}, {1, 0, 2}}, {}},
        {flat, {{0, 1, 0}, {0, 0, 0}, {1, 0, 0.00005f}}, {{0, 1, 0}, {0, 0, 0}, {1, 0, 0.00005f}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Polygon input, back, front;
        fill(input, cases[i].input);
        split(GROUND, input, back, front);
        EXPECT_EQ(verticesOf(front), cases[i].front);
        EXPECT_EQ(verticesOf(back), cases[i].back);
    }
}

TEST(Polygon, SplitOfAnEmptyPolygonPassesOnlyTheTriangle)
{
    Triangle source{};
    Polygon input, back, front;
    input.triangle = &source;
    split(GROUND, input, back, front);
    EXPECT_EQ(back.count, 0u);
    EXPECT_EQ(front.count, 0u);
    // The triangle is passed on regardless of the vertex count, so even an empty half can be
    // traced to its source.
    EXPECT_EQ(back.triangle, &source);
    EXPECT_EQ(front.triangle, &source);
}

namespace {

// Legs chosen so that doubleArea is exactly the given value; the triangle
// pointer identifies each polygon after sorting.
void fillByArea(PolygonList& list, const std::vector<float>& areas, Triangle* identities)
{
    // The list already holds count empty polygons. areas and identities need at least that many
    // entries, and identities must outlive the list's use.
    for (uint32_t i = 0; i < list.count; ++i) {
        fill(list.items[i], rightTriangle(areas[i], 1));
        list.items[i].triangle = &identities[i];
    }
}

// Subtracting pointers yields the original position, which holds only while each polygon points
// into this same identities array.
std::vector<uint32_t> identitiesOf(const PolygonList& list, const Triangle* identities)
{
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < list.count; ++i)
        order.push_back(uint32_t(list.items[i].triangle - identities));
    return order;
}

}  // namespace

TEST(Polygon, SortByAreaOrdersLargestFirst)
{
    struct Case {
        std::vector<float> areas;
        std::vector<uint32_t> order;  // original positions, after sorting
    } cases[] = {
        {{}, {}},
        {{5}, {0}},
        {{1, 3, 2}, {1, 2, 0}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {7, 6, 5, 4, 3, 2, 1, 0}},
        // Equal areas are never exchanged with each other.
        {{2, 2, 2}, {0, 1, 2}},
        {{1, 3, 3}, {1, 2, 0}},
        {{3, 1, 3}, {0, 2, 1}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        std::vector<Triangle> identities(c.areas.size());
        PolygonList list(uint32_t(c.areas.size()));
        fillByArea(list, c.areas, identities.data());
        sortByArea(list);
        EXPECT_EQ(identitiesOf(list, identities.data()), c.order);
    }
}

TEST(Polygon, SortByAreaIsNotStable)
{
    // count 5: gaps 3 then 1. Gap 3 exchanges positions 0 and 3 (1 < 2) and 1 and 4 (1 < 2).
    std::vector<float> areas = {1, 1, 2, 2, 2};
    std::vector<Triangle> identities(areas.size());
    PolygonList list(uint32_t(areas.size()));
    fillByArea(list, areas, identities.data());
    sortByArea(list);
    // After gap 3: 3, 4, 2, 0, 1; gap 1 finds nothing to exchange.
    EXPECT_EQ(identitiesOf(list, identities.data()), (std::vector<uint32_t>{3, 4, 2, 0, 1}));
}

TEST(Polygon, SortWithCachedAreasGivesTheSameOrder)
{
    // A fixed seed keeps the areas the same on each run. The low bits of such a generator repeat
    // quickly, so next drops the lowest eight.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // The sizes include an empty list and a single polygon. At 257 polygons, 40 possible areas
    // make ties certain, which is where two differing exchange sequences would show up.
    for (uint32_t n : {0u, 1u, 2u, 13u, 100u, 257u}) {
        SCOPED_TRACE(n);
        std::vector<float> areas(n);
        for (float& a : areas)
            a = float(next() % 40) * 0.25f;  // many ties
        std::vector<Triangle> identities(n);
        PolygonList plain(n), cached(n);
        fillByArea(plain, areas, identities.data());
        fillByArea(cached, areas, identities.data());
        sortByArea(plain);
        std::vector<float> keys = areas;
        // The keys are exchanged along with the polygons, so the function reorders the caller's
        // array. A copy is passed to leave areas as it was.
        sortByArea(cached, keys.data());
        EXPECT_EQ(identitiesOf(cached, identities.data()), identitiesOf(plain, identities.data()));
        for (uint32_t i = 0; i < n; ++i) {
            // Recomputing the area from the vertices shows that each key still sits beside its own
            // polygon. Exact equality works because the areas are multiples of 0.25 and the other
            // leg is 1.
            EXPECT_EQ(keys[i], doubleArea(cached.items[i]));
            if (i > 0) {
                EXPECT_GE(keys[i - 1], keys[i]);
            }
        }
    }
}
