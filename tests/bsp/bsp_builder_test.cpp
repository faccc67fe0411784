// The tree builder: triangle tests, splitter planes and costs, distribution,
// and small trees whose shape follows from the cost rule.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bsp/bsp_builder.h"
#include "bsp/prepare_geometry.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "scene_fixture.h"

namespace {

using TriangleList = std::vector<std::array<Vec3, 3>>;

// The containment rule the traversal applies to a test, written out here so
// that the test's fields can be checked by what they accept.
bool inside(const TriangleTest& t, Vec3 p)
{
    return std::fabs(dot(t.edge0Normal, p) - t.edge0Centre) < t.edge0HalfWidth &&
           std::fabs(dot(t.edge1Normal, p) - t.edge1Centre) < t.edge1HalfWidth && dot(t.edge2Normal, p) < t.edge2Offset;
}

bool sameTest(const TriangleTest& a, const TriangleTest& b) { return std::memcmp(&a, &b, sizeof(TriangleTest)) == 0; }

bool isZeroNode(const BspNode& node)
{
    return node.normal == Vec3{0, 0, 0} && node.distance == 0.0f && !node.children && !node.tests &&
           node.testCount == 0;
}

// A scene of the given triangles, prepared; the tree is built when build is set.
struct PreparedScene {
    Scene scene;
    std::string output;

    explicit PreparedScene(const TriangleList& triangles, bool build = true)
    {
        setMeshes(scene, {meshOf(triangles)});
        if (build) {
            testing::internal::CaptureStdout();
            prepareGeometry(scene);
            output = testing::internal::GetCapturedStdout();
        } else {
            prepareTriangles(scene);
        }
    }
    Triangle& triangle(uint32_t k) { return scene.triangles[k]; }
    BspNode& root() { return scene.nodes[0]; }
};

// A polygon list holding the triangles' own vertices, in triangle order.
void fillList(PolygonList& list, Scene& scene)
{
    for (uint32_t k = 0; k < list.count; ++k) {
        const Triangle& t = scene.triangles[k];
        append(list.items[k]) = t.p0;
        append(list.items[k]) = t.p0 + t.e1;
        append(list.items[k]) = t.p0 + t.e2;
        list.items[k].triangle = &scene.triangles[k];
    }
}

std::array<Vec3, 3> rightTriangleAt(Vec3 corner, float legX, float legY)
{
    return {corner, corner + Vec3{legX, 0, 0}, corner + Vec3{0, legY, 0}};
}

}  // namespace

TEST(TriangleTest, UnitRightTriangleExample)
{
    PreparedScene prepared({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}}, false);
    const TriangleTest t = makeTriangleTest(prepared.triangle(0));
    const float r = std::sqrt(0.5f);
    EXPECT_NEAR(t.edge0Normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(t.edge0Normal.y, -1.0f, 1e-6f);
    EXPECT_NEAR(t.edge0Normal.z, 0.0f, 1e-6f);
    EXPECT_NEAR(t.edge0Centre, -0.5f, 1e-6f);
    EXPECT_NEAR(t.edge0HalfWidth, 0.5f, 1e-6f);
    EXPECT_NEAR(t.edge1Normal.x, r, 1e-6f);
    EXPECT_NEAR(t.edge1Normal.y, r, 1e-6f);
    EXPECT_NEAR(t.edge1Normal.z, 0.0f, 1e-6f);
    EXPECT_NEAR(t.edge1Centre, r - 0.5f * r, 1e-6f);
    EXPECT_NEAR(t.edge1HalfWidth, 0.3536f, 1e-4f);
    EXPECT_NEAR(t.edge2Normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(t.edge2Normal.y, 0.0f, 1e-6f);
    EXPECT_NEAR(t.edge2Normal.z, 0.0f, 1e-6f);
    EXPECT_NEAR(t.edge2Offset, 0.0f, 1e-6f);
    EXPECT_EQ(t.triangle, &prepared.triangle(0));

    EXPECT_TRUE(inside(t, {0.25f, 0.25f, 0}));
    EXPECT_FALSE(inside(t, {0.6f, 0.6f, 0}));  // beyond the band of edge 1
    for (Vec3 vertex : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}})
        EXPECT_FALSE(inside(t, vertex)) << vertex.x << "," << vertex.y;
    // The fourth corner of the two bands' parallelogram is cut off by edge 2.
    EXPECT_FALSE(inside(t, {-0.1f, 0.5f, 0}));
}

TEST(TriangleTest, AcceptsExactlyTheInteriorOfATiltedTriangle)
{
    const Vec3 a{1, 2, 3}, b{4, -1, 2}, c{0, 5, -2};
    for (const auto& vertices : {std::array<Vec3, 3>{a, b, c}, std::array<Vec3, 3>{a, c, b}}) {
        PreparedScene prepared({vertices}, false);
        const TriangleTest t = makeTriangleTest(prepared.triangle(0));
        const Vec3 e1 = vertices[1] - vertices[0], e2 = vertices[2] - vertices[0];
        // Barycentric grid with a margin around the edges, where rounding decides.
        for (int i = -5; i <= 25; ++i) {
            for (int j = -5; j <= 25; ++j) {
                const float u = float(i) / 20.0f, v = float(j) / 20.0f;
                const float margin = 0.02f;
                const bool in = u > margin && v > margin && u + v < 1.0f - margin;
                const bool out = u < -margin || v < -margin || u + v > 1.0f + margin;
                if (!in && !out)
                    continue;
                const Vec3 p = vertices[0] + e1 * u + e2 * v;
                EXPECT_EQ(inside(t, p), in) << "u " << u << " v " << v;
            }
        }
    }
}

TEST(SplitterPlane, UnitNormalThroughTheFirstVertex)
{
    PreparedScene prepared({{Vec3{1, 2, 3}, Vec3{4, 0, 3}, Vec3{1, 5, -1}},
                            {Vec3{2, 2, 2}, Vec3{2, 2, 2}, Vec3{7, 1, 0}}},
                           false);
    // normal (8, 12, 9) has length 17.
    const Plane plane = splitterPlane(prepared.triangle(0));
    EXPECT_NEAR(plane.normal.x, 8.0f / 17.0f, 1e-6f);
    EXPECT_NEAR(plane.normal.y, 12.0f / 17.0f, 1e-6f);
    EXPECT_NEAR(plane.normal.z, 9.0f / 17.0f, 1e-6f);
    EXPECT_NEAR(plane.distance, (8.0f + 24.0f + 27.0f) / 17.0f, 1e-5f);
    // Without area the plane is all zero.
    const Plane zero = splitterPlane(prepared.triangle(1));
    EXPECT_EQ(zero.normal, (Vec3{0, 0, 0}));
    EXPECT_EQ(zero.distance, 0.0f);
}

namespace {

// Eight polygons against the splitter's plane z = 0: the splitter (doubleArea
// 60) and another coplanar one facing down (40), three wholly behind, two
// wholly in front, one crossing. A = 0.001 + 60 + 40.
TriangleList costExample()
{
    return {
        rightTriangleAt({0, 0, 0}, 10, 6),
        {Vec3{20, 0, 0}, Vec3{20, 8, 0}, Vec3{25, 0, 0}},
        rightTriangleAt({0, 0, -1}, 1, 1),
        rightTriangleAt({0, 0, -2}, 2, 1),
        {Vec3{0, 0, -3}, Vec3{1, 0, -0.5f}, Vec3{0, 1, 0}},  // touches the plane, still behind
        rightTriangleAt({0, 0, 1}, 1, 3),
        rightTriangleAt({0, 0, 2}, 1, 4),
        {Vec3{5, 5, -1}, Vec3{6, 5, 1}, Vec3{5, 6, 1}},
    };
}

}  // namespace

TEST(SplitterCost, WorkedExample)
{
    EXPECT_NEAR(splitterCost(SideCounts{4, 3, 2, 1, 100.0f}, 8), 0.09999f, 1e-6f);
    PreparedScene prepared(costExample(), false);
    PolygonList list(8);
    fillList(list, prepared.scene);
    const SideCounts counts = countSides(list, 0);
    EXPECT_EQ(counts.back, 4u);
    EXPECT_EQ(counts.front, 3u);
    EXPECT_EQ(counts.coplanar, 2u);
    EXPECT_EQ(counts.spanning, 1u);
    EXPECT_EQ(counts.coplanarArea, 0.001f + 60.0f + 40.0f);
    EXPECT_NEAR(splitterCost(list, 0), 0.09999f, 1e-6f);
}

TEST(SplitterCost, FallsWithCoplanarAreaAndRisesWithImbalanceAndCuts)
{
    const float base = splitterCost(SideCounts{4, 3, 2, 1, 100.0f}, 8);
    EXPECT_LT(splitterCost(SideCounts{4, 3, 2, 1, 400.0f}, 8), base);
    EXPECT_GT(splitterCost(SideCounts{5, 2, 2, 1, 100.0f}, 8), base);
    EXPECT_GT(splitterCost(SideCounts{4, 3, 2, 2, 100.0f}, 8), base);
    // Counts enter as floats: |Nb - Nf| does not wrap when Nf is larger.
    EXPECT_EQ(splitterCost(SideCounts{3, 4, 2, 1, 100.0f}, 8), base);
}

TEST(SplitterCost, TheSplitterCountsAsCoplanarWhereverItsVerticesLie)
{
    PreparedScene prepared({rightTriangleAt({0, 0, 0}, 2, 1), rightTriangleAt({0, 0, 3}, 1, 1),
                            rightTriangleAt({0, 0, -2}, 1, 1)},
                           false);
    PolygonList all(3);
    fillList(all, prepared.scene);
    PolygonList list(2);
    list.items[0] = all.items[2];
    // Polygon 1 claims triangle 0 (z = 0) as its source while lying at z = 3, in front of it.
    list.items[1] = all.items[1];
    list.items[1].triangle = &prepared.triangle(0);
    const SideCounts counts = countSides(list, 1);
    EXPECT_EQ(counts.back, 1u);
    EXPECT_EQ(counts.front, 0u);
    EXPECT_EQ(counts.coplanar, 1u);
    EXPECT_EQ(counts.spanning, 0u);
    EXPECT_EQ(counts.coplanarArea, 0.001f + 1.0f);
}

TEST(Distribute, TestsInListOrderChildrenCopiedSplitAndSorted)
{
    PreparedScene prepared(costExample(), false);
    PolygonList list(8);
    fillList(list, prepared.scene);
    BspNode node{};
    node.tests = new TriangleTest[2];
    node.testCount = 2;
    PolygonList back(4), front(3);
    distribute(node, list, 0, back, front);

    const Plane plane = splitterPlane(prepared.triangle(0));
    EXPECT_EQ(node.normal, plane.normal);
    EXPECT_EQ(node.distance, plane.distance);
    EXPECT_TRUE(sameTest(node.tests[0], makeTriangleTest(prepared.triangle(0))));
    EXPECT_TRUE(sameTest(node.tests[1], makeTriangleTest(prepared.triangle(1))));

    Polygon crossingBack, crossingFront;
    split(plane, list.items[7], crossingBack, crossingFront);
    // Areas behind: 1, 2, 1 (doubleArea of triangles 2, 3, 4) and the fragment's;
    // in front: 3, 4 and the fragment's. Each list comes out largest first.
    for (PolygonList* side : {&back, &front}) {
        for (uint32_t i = 1; i < side->count; ++i)
            EXPECT_GE(doubleArea(side->items[i - 1]), doubleArea(side->items[i]));
    }
    auto holds = [](const PolygonList& side, const Polygon& expected) {
        for (uint32_t i = 0; i < side.count; ++i) {
            const Polygon& p = side.items[i];
            if (p.triangle == expected.triangle && p.count == expected.count &&
                std::memcmp(p.vertices, expected.vertices, p.count * sizeof(Vec3)) == 0)
                return true;
        }
        return false;
    };
    for (uint32_t k : {2u, 3u, 4u})
        EXPECT_TRUE(holds(back, list.items[k])) << k;
    for (uint32_t k : {5u, 6u})
        EXPECT_TRUE(holds(front, list.items[k])) << k;
    EXPECT_TRUE(holds(back, crossingBack));
    EXPECT_TRUE(holds(front, crossingFront));
    EXPECT_EQ(crossingBack.triangle, &prepared.triangle(7));
    delete[] node.tests;
}

TEST(BspTree, NoTrianglesGiveOneDotAndAZeroedRoot)
{
    PreparedScene prepared({});
    EXPECT_EQ(prepared.output, "Generate BSPTree.");
    ASSERT_EQ(prepared.scene.nodeCount, 1u);
    EXPECT_TRUE(isZeroNode(prepared.root()));
}

TEST(BspTree, OneTriangleMakesALeafWithOneTest)
{
    PreparedScene prepared({{Vec3{1, 2, 3}, Vec3{4, 0, 3}, Vec3{1, 5, -1}}});
    EXPECT_EQ(prepared.output, "Generate BSPTree.");
    const BspNode& root = prepared.root();
    const Plane plane = splitterPlane(prepared.triangle(0));
    EXPECT_EQ(root.normal, plane.normal);
    EXPECT_EQ(root.distance, plane.distance);
    ASSERT_EQ(root.testCount, 1u);
    EXPECT_TRUE(sameTest(root.tests[0], makeTriangleTest(prepared.triangle(0))));
    EXPECT_EQ(root.children, nullptr);
    for (uint32_t i = 1; i < prepared.scene.nodeCount; ++i)
        EXPECT_TRUE(isZeroNode(prepared.scene.nodes[i])) << i;
}

TEST(BspTree, TwoTrianglesInDifferentPlanesMakeThreeNodes)
{
    // Equal areas and equal costs, so the first in the list is the root; the
    // other lies in front of its plane.
    PreparedScene prepared({rightTriangleAt({0, 0, 0}, 1, 1), {Vec3{5, 0, 0}, Vec3{5, 1, 0}, Vec3{5, 0, 1}}});
    EXPECT_EQ(prepared.output, "Generate BSPTree...");
    const BspNode& root = prepared.root();
    EXPECT_EQ(root.normal, splitterPlane(prepared.triangle(0)).normal);
    ASSERT_EQ(root.testCount, 1u);
    EXPECT_EQ(root.tests[0].triangle, &prepared.triangle(0));
    ASSERT_EQ(root.children, &prepared.scene.nodes[1]);
    EXPECT_TRUE(isZeroNode(root.children[0]));
    const BspNode& front = root.children[1];
    EXPECT_EQ(front.normal, splitterPlane(prepared.triangle(1)).normal);
    EXPECT_EQ(front.distance, splitterPlane(prepared.triangle(1)).distance);
    ASSERT_EQ(front.testCount, 1u);
    EXPECT_EQ(front.tests[0].triangle, &prepared.triangle(1));
    EXPECT_EQ(front.children, nullptr);
}

TEST(BspTree, EqualCostsGoToTheEarlierPolygon)
{
    // Parallel triangles of equal area: each has the other on one side only.
    const auto lower = rightTriangleAt({0, 0, 0}, 1, 1);
    const auto upper = rightTriangleAt({0, 0, 5}, 1, 1);
    struct Case {
        TriangleList triangles;
        float rootDistance;
        uint32_t emptyChild;
    } cases[] = {{{lower, upper}, 0.0f, 0}, {{upper, lower}, 5.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rootDistance);
        PreparedScene prepared(c.triangles);
        const BspNode& root = prepared.root();
        EXPECT_NEAR(root.distance, c.rootDistance, 1e-5f);
        ASSERT_EQ(root.testCount, 1u);
        EXPECT_EQ(root.tests[0].triangle, &prepared.triangle(0));
        ASSERT_NE(root.children, nullptr);
        EXPECT_TRUE(isZeroNode(root.children[c.emptyChild]));
        EXPECT_EQ(root.children[1 - c.emptyChild].tests[0].triangle, &prepared.triangle(1));
    }
}

TEST(BspTree, TheCheapestSplitterWinsOverTheLargest)
{
    // The largest triangle lies above the other two (imbalance 2); the middle
    // one has one on each side and wins despite its smaller area.
    PreparedScene prepared({rightTriangleAt({0, 0, 10}, 2, 2), rightTriangleAt({0, 0, 0}, 1, 1),
                            rightTriangleAt({0, 0, -3}, 1, 0.5f)});
    EXPECT_EQ(prepared.output, "Generate BSPTree...");
    const BspNode& root = prepared.root();
    ASSERT_EQ(root.testCount, 1u);
    EXPECT_EQ(root.tests[0].triangle, &prepared.triangle(1));
    ASSERT_NE(root.children, nullptr);
    EXPECT_EQ(root.children[0].tests[0].triangle, &prepared.triangle(2));
    EXPECT_EQ(root.children[1].tests[0].triangle, &prepared.triangle(0));
}

TEST(BspTree, ZeroAreaTriangleIsNeverTheSplitterOfATriangleWithArea)
{
    // By cost alone the degenerate triangle would win (3 / 2.0 against 4 / 2.0)
    // and gather both into its zero plane, where no ray can find the real one.
    PreparedScene prepared({rightTriangleAt({0, 0, 0}, 1, 1), {Vec3{0, 0, 5}, Vec3{0, 0, 5}, Vec3{1, 1, 5}}});
    EXPECT_EQ(prepared.output, "Generate BSPTree...");
    const BspNode& root = prepared.root();
    EXPECT_EQ(root.normal, (Vec3{0, 0, 1 / std::sqrt(1.000001f)}));
    ASSERT_EQ(root.testCount, 1u);
    EXPECT_EQ(root.tests[0].triangle, &prepared.triangle(0));
    ASSERT_NE(root.children, nullptr);
    // Alone in its list, the degenerate triangle makes the zero-plane leaf.
    const BspNode& front = root.children[1];
    EXPECT_EQ(front.normal, (Vec3{0, 0, 0}));
    EXPECT_EQ(front.distance, 0.0f);
    ASSERT_EQ(front.testCount, 1u);
    EXPECT_EQ(front.tests[0].triangle, &prepared.triangle(1));
    EXPECT_EQ(front.children, nullptr);
}

TEST(BspTree, ListOfZeroAreaTrianglesBecomesOneZeroPlaneLeaf)
{
    PreparedScene prepared({{Vec3{0, 0, 5}, Vec3{0, 0, 5}, Vec3{1, 1, 5}}, {Vec3{3, 0, 0}, Vec3{4, 0, 0}, Vec3{5, 0, 0}}});
    EXPECT_EQ(prepared.output, "Generate BSPTree.");
    const BspNode& root = prepared.root();
    EXPECT_EQ(root.normal, (Vec3{0, 0, 0}));
    EXPECT_EQ(root.distance, 0.0f);
    EXPECT_EQ(root.testCount, 2u);
    EXPECT_EQ(root.children, nullptr);
}

TEST(BspTree, PolygonsOfOnePlaneMakeOneLeafWhicheverWayTheyFace)
{
    PreparedScene prepared({rightTriangleAt({0, 0, 2}, 3, 1),
                            {Vec3{5, 0, 2}, Vec3{5, 1, 2}, Vec3{6, 0, 2}},  // facing down
                            rightTriangleAt({-4, -4, 2}, 1, 1)});
    EXPECT_EQ(prepared.output, "Generate BSPTree.");
    const BspNode& root = prepared.root();
    EXPECT_EQ(root.children, nullptr);
    ASSERT_EQ(root.testCount, 3u);
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_TRUE(sameTest(root.tests[k], makeTriangleTest(prepared.triangle(k)))) << k;
}

TEST(BspTree, ACutTriangleHasAWholeTestOnEachSide)
{
    // The large floor cuts the small upright triangle; each half ends in a child
    // of its own, whose test stands for the whole upright triangle.
    PreparedScene prepared({{Vec3{0.2f, 0, -1}, Vec3{0.2f, 1, 1}, Vec3{0.2f, 0, 1}}, rightTriangleAt({-5, -5, 0}, 20, 20)});
    EXPECT_EQ(prepared.output, "Generate BSPTree...");
    const BspNode& root = prepared.root();
    ASSERT_EQ(root.testCount, 1u);
    EXPECT_EQ(root.tests[0].triangle, &prepared.triangle(1));
    ASSERT_NE(root.children, nullptr);
    const TriangleTest whole = makeTriangleTest(prepared.triangle(0));
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const BspNode& child = root.children[side];
        EXPECT_EQ(child.normal, splitterPlane(prepared.triangle(0)).normal);
        ASSERT_EQ(child.testCount, 1u);
        EXPECT_TRUE(sameTest(child.tests[0], whole));
        EXPECT_EQ(child.children, nullptr);
    }
}

TEST(BspTree, DotsCountEveryNodeUsed)
{
    // One dot per node: 1 + 2 per node with children.
    PreparedScene prepared({rightTriangleAt({0, 0, 0}, 1, 1), rightTriangleAt({0, 0, 5}, 1, 1),
                            rightTriangleAt({0, 0, -5}, 1, 1), {Vec3{5, 0, 0}, Vec3{5, 1, 0}, Vec3{5, 0, 1}}});
    uint32_t withChildren = 0, nonZero = 0;
    for (uint32_t i = 0; i < prepared.scene.nodeCount; ++i) {
        withChildren += prepared.scene.nodes[i].children != nullptr;
        nonZero += !isZeroNode(prepared.scene.nodes[i]);
    }
    EXPECT_GE(withChildren, 1u);
    EXPECT_EQ(nonZero, 4u);  // no test is lost, none doubled: nothing here is cut
    EXPECT_EQ(prepared.output, "Generate BSPTree" + std::string(1 + 2 * withChildren, '.'));
}
