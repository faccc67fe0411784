// The point-in-triangle test of a node against the direct ray-triangle test:
// strict inside versus edges included, and the ray parameters of a hit.
#include <gtest/gtest.h>

#include "raytrace/intersect.h"
#include "raytrace_fixture.h"

namespace {

using namespace rtfixture;

struct PointCase {
    const char* name;
    Vec3 point;  // in the plane z = 0 of the triangle (0,0,0), (1,0,0), (0,1,0)
    bool contains;
    bool intersects;
};

const PointCase pointCases[] = {
    {"inside", {0.25f, 0.25f, 0}, true, true},
    {"outside beyond edge 1", {0.6f, 0.6f, 0}, false, false},
    {"on edge 0", {0.5f, 0, 0}, false, true},
    {"on edge 1", {0.5f, 0.5f, 0}, false, true},
    {"on edge 2", {0, 0.5f, 0}, false, true},
    {"first vertex", {0, 0, 0}, false, true},
    {"second vertex", {1, 0, 0}, false, true},
    {"outside beyond edge 0", {0.5f, -0.01f, 0}, false, false},
    {"outside beyond edge 2", {-0.01f, 0.5f, 0}, false, false},
    {"NaN", {NAN, 0.25f, 0}, false, false},
};

TEST(TriangleTests, ContainsIsStrictWhileIntersectTriangleIncludesEdges)
{
    Triangle triangle = makeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const TriangleTest test = makeTest(triangle);
    for (const PointCase& c : pointCases) {
        EXPECT_EQ(test.contains(c.point), c.contains) << c.name;
        // The same point reached by a ray from above and from below.
        for (float side : {1.0f, -1.0f}) {
            float t = -1, u = -1, v = -1;
            const Vec3 origin = {c.point.x, c.point.y, 2 * side};
            ASSERT_EQ(intersectTriangle(origin, {0, 0, -side}, triangle, t, u, v), c.intersects) << c.name;
            if (c.intersects) {
                EXPECT_FLOAT_EQ(t, 2.0f) << c.name;
                EXPECT_FLOAT_EQ(u, c.point.x) << c.name;
                EXPECT_FLOAT_EQ(v, c.point.y) << c.name;
            }
        }
    }
}

TEST(TriangleTests, IntersectTriangleMeasuresInUnitsOfTheUnnormalisedDirection)
{
    // A skewed triangle: p0 + u e1 + v e2 must equal origin + t direction.
    Triangle triangle = makeTriangle({1, 2, 3}, {4, 2, 4}, {1, 5, 2});
    const Vec3 target = triangle.p0 + triangle.e1 * 0.3f + triangle.e2 * 0.2f;
    const Vec3 origin = {-2, 7, 9};
    const Vec3 direction = (target - origin) * 0.25f;
    float t, u, v;
    ASSERT_TRUE(intersectTriangle(origin, direction, triangle, t, u, v));
    EXPECT_NEAR(t, 4.0f, 1e-5f);
    EXPECT_NEAR(u, 0.3f, 1e-6f);
    EXPECT_NEAR(v, 0.2f, 1e-6f);
    // No condition on t: the same line from beyond the triangle gives t < 0.
    ASSERT_TRUE(intersectTriangle(origin + direction * 8.0f, direction, triangle, t, u, v));
    EXPECT_NEAR(t, -4.0f, 1e-5f);
}

TEST(TriangleTests, RayParallelToThePlaneDoesNotHit)
{
    Triangle triangle = makeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const struct {
        const char* name;
        Vec3 origin;
        Vec3 direction;
    } cases[] = {
        {"in the plane, through the inside", {-1, 0.25f, 0}, {1, 0, 0}},
        {"above the plane", {-1, 0.25f, 1}, {1, 0, 0}},
        {"tilted by less than 1e-8", {-1, 0.25f, 0}, {1, 0, 5e-9f}},
    };
    for (const auto& c : cases) {
        float t = 7, u = 7, v = 7;
        EXPECT_FALSE(intersectTriangle(c.origin, c.direction, triangle, t, u, v)) << c.name;
        EXPECT_EQ(t, 7.0f) << c.name;
    }
}

}  // namespace
