// The BSP walk on small hand-built trees: sides, crossings, leaf ranges and test order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "raytrace/ray_query.h"
#include "raytrace_fixture.h"

namespace {

using namespace rtfixture;

enum TriangleId { A0, A1, B, F, R, BK, FR, NONE = -1 };
enum Tree { SPLIT_Z0, ONE_SIDED };

// Two trees of one split each:
//  SPLIT_Z0:  root z = 0 with tests [A0, A1] (both contain the origin, only A1
//             contains (-4, -4, 0)); back leaf z = -2 with B around (0, 20);
//             front leaf z = 2 with F around (20, 0).
//  ONE_SIDED: root z = 20 with R; back leaf z = 6 with BK, front leaf z = 3
//             with FR, all around the z axis. The front leaf's plane lies on the
//             back side on purpose: a hit on it shows a visit to the wrong leaf.
class TraversalTest : public ::testing::Test {
protected:
    TraversalTest()
    {
        triangles.reserve(7);
        triangles.push_back(triangleAround(0, 0, 0, 1));
        triangles.push_back(triangleAround(0, 0, 0, 5));
        triangles.push_back(triangleAround(0, 20, -2, 1));
        triangles.push_back(triangleAround(20, 0, 2, 1));
        triangles.push_back(triangleAround(0, 0, 20, 1));
        triangles.push_back(triangleAround(0, 0, 6, 1));
        triangles.push_back(triangleAround(0, 0, 3, 1));
        build(split, planeZ(0), {&triangles[A0], &triangles[A1]}, planeZ(-2), {&triangles[B]}, planeZ(2),
              {&triangles[F]});
        build(oneSided, planeZ(20), {&triangles[R]}, planeZ(6), {&triangles[BK]}, planeZ(3), {&triangles[FR]});
    }
    ~TraversalTest() override
    {
        for (BspNode* nodes : {split, oneSided})
            for (int i = 0; i < 3; ++i)
                delete[] nodes[i].tests;
    }

    void build(BspNode (&nodes)[3], Plane root, std::vector<Triangle*> rootTests, Plane back,
               std::vector<Triangle*> backTests, Plane front, std::vector<Triangle*> frontTests)
    {
        setPlane(nodes[0], root);
        setTests(nodes[0], rootTests);
        nodes[0].children = &nodes[1];
        setPlane(nodes[1], back);
        setTests(nodes[1], backTests);
        setPlane(nodes[2], front);
        setTests(nodes[2], frontTests);
    }

    int idOf(const Triangle* t) const { return t ? int(t - triangles.data()) : NONE; }

    std::vector<Triangle> triangles;
    BspNode split[3] = {};
    BspNode oneSided[3] = {};
};

struct TraversalCase {
    const char* name;
    Tree tree;
    Vec3 origin;
    Vec3 direction;
    float limit;
    float loweredBestT;  // NaN: keep the limit
    int expected;
    float expectedT;  // for a miss: bestT after the walk
};

const TraversalCase traversalCases[] = {
    {"near side front leaf", SPLIT_Z0, {20, 0, 5}, {0, 0, -1}, 100, NAN, F, 3},
    {"near side back leaf", SPLIT_Z0, {0, 20, -5}, {0, 0, 1}, 100, NAN, B, 3},
    {"far side after misses on near side and plane", SPLIT_Z0, {0, 20, 5}, {0, 0, -1}, 100, NAN, B, 7},
    {"first of two coplanar tests wins", SPLIT_Z0, {0, 0, 5}, {0, 0, -1}, 100, NAN, A0, 5},
    {"second test when the first misses", SPLIT_Z0, {-4, -4, 5}, {0, 0, -1}, 100, NAN, A1, 5},
    {"crossing tests tried beyond bestT", SPLIT_Z0, {0, 0, 5}, {0, 0, -1}, 100, 1, A0, 5},
    {"segment end on the plane is back: a crossing", SPLIT_Z0, {-4, -4, 5}, {0, 0, -1}, 5, NAN, A1, 5},
    {"segment start on the plane is back: near side is back", SPLIT_Z0, {-4, -4, 0}, {0, 0, 1}, 10, NAN, A1, 0},
    {"leaf hit inside the range", SPLIT_Z0, {20, 0, 2.5f}, {0, 0, -1}, 1, NAN, F, 0.5f},
    {"leaf hit at t = 0 rejected", SPLIT_Z0, {20, 0, 2}, {0, 0, 1}, 10, NAN, NONE, 10},
    {"leaf hit at t = bestT rejected", SPLIT_Z0, {20, 0, 3}, {0, 0, -1}, 1, NAN, NONE, 1},
    {"miss restores bestT", SPLIT_Z0, {10, 10, 5}, {0, 0, -1}, 123.5f, NAN, NONE, 123.5f},
    {"miss restores a lowered bestT", SPLIT_Z0, {10, 10, 5}, {0, 0, -1}, 123.5f, 50, NONE, 50},
    {"one-sided segment visits one leaf only", ONE_SIDED, {0, 0, 1}, {0, 0, 1}, 10, NAN, BK, 5},
};

void PrintTo(const TraversalCase& c, std::ostream* os) { *os << c.name; }

class TraversalCases : public TraversalTest, public ::testing::WithParamInterface<TraversalCase> {};

TEST_P(TraversalCases, FindsTheExpectedTriangle)
{
    const TraversalCase& c = GetParam();
    RayQuery query = makeRayQuery(c.origin, c.direction, c.limit);
    if (!std::isnan(c.loweredBestT))
        query.bestT = c.loweredBestT;
    (c.tree == SPLIT_Z0 ? split : oneSided)[0].traverse(query);
    EXPECT_EQ(idOf(query.hitTriangle), c.expected);
    EXPECT_EQ(query.bestT, c.expectedT);
}

INSTANTIATE_TEST_SUITE_P(Walk, TraversalCases, ::testing::ValuesIn(traversalCases),
                         [](const ::testing::TestParamInfo<TraversalCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A leaf whose tests pointer is null returns before looking at its plane or
// its count; a leaf with tests but a count of 0 reports nothing.
TEST(TraversalLeaf, ReportsNothingWithoutUsableTests)
{
    Triangle wall = triangleAround(0, 0, 2, 1);
    TriangleTest test = makeTest(wall);
    struct LeafCase {
        const char* name;
        TriangleTest* tests;
        uint32_t testCount;
        Plane plane;
        Triangle* expected;
    };
    const LeafCase cases[] = {
        {"zeroed empty leaf", nullptr, 0, {{0, 0, 0}, 0}, nullptr},
        {"null tests with a stale count", nullptr, 3, planeZ(2), nullptr},
        {"tests with count 0", &test, 0, planeZ(2), nullptr},
        {"one test (control)", &test, 1, planeZ(2), &wall},
    };
    for (const LeafCase& c : cases) {
        BspNode leaf{};
        setPlane(leaf, c.plane);
        leaf.tests = c.tests;
        leaf.testCount = c.testCount;
        RayQuery query = makeRayQuery({0, 0, 0}, {0, 0, 1}, 10);
        leaf.traverse(query);
        EXPECT_EQ(query.hitTriangle, c.expected) << c.name;
        EXPECT_EQ(query.bestT, c.expected ? 2.0f : 10.0f) << c.name;
    }
}

// A ray parallel to a split plane never crosses it: the walk descends into
// the side of the segment and a NaN plane parameter rejects nothing else.
TEST_F(TraversalTest, RayParallelToTheSplitStaysOnItsSide)
{
    RayQuery query = makeRayQuery({-30, 0, 1}, {1, 0, 0}, 100);
    split[0].traverse(query);
    EXPECT_EQ(query.hitTriangle, nullptr);
    EXPECT_EQ(query.bestT, 100.0f);
}

}  // namespace
