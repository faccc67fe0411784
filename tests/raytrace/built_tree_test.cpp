// The walk over trees made by the tree builder agrees with a brute-force
// search over every triangle.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "raytrace/intersect.h"
#include "raytrace/ray_query.h"
#include "cloud_fixture.h"
#include "raytrace_fixture.h"

namespace {

using namespace rtfixture;

struct Nearest {
    const Triangle* triangle = nullptr;
    float t = INFINITY, secondT = INFINITY;
    float margin = 0;  // distance of the hit from the triangle's edges, in u, v and 1 - u - v
};

Nearest bruteForce(const Scene& scene, Vec3 origin, Vec3 direction)
{
    Nearest n;
    for (uint32_t i = 0; i < scene.triangleCount; ++i) {
        float t, u, v;
        if (!intersectTriangle(origin, direction, scene.triangles[i], t, u, v) || !(t > 0.0f))
            continue;
        if (t < n.t) {
            n.secondT = n.t;
            n.t = t;
            n.triangle = &scene.triangles[i];
            n.margin = std::fmin(std::fmin(u, v), 1.0f - u - v);
        } else if (t < n.secondT) {
            n.secondT = t;
        }
    }
    return n;
}

class BuiltTree : public testing::TestWithParam<uint64_t> {};

// Rays from outside the cloud towards points inside random triangles. Where
// the nearest hit is clear of every edge and of the next hit, the walk must
// report that triangle at that parameter; a ray that meets nothing stays a
// miss. The designed tree and the box rule's alike.
TEST_P(BuiltTree, WalkFindsTheNearestTriangle)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        Scene scene;
        std::mt19937 cloudRandom(seed);
        buildCloud(scene, cloudRandom, 300, GetParam());
        std::mt19937 random(seed + 100);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f), side(-1.0f, 1.0f);
        uint32_t checked = 0, misses = 0;
        for (int ray = 0; ray < 3000; ++ray) {
            const Vec3 origin = {side(random) * 30.0f, side(random) * 30.0f, side(random) * 30.0f};
            const Triangle& aim = scene.triangles[uint32_t(unit(random) * float(scene.triangleCount - 1))];
            float a = unit(random), b = unit(random);
            if (a + b > 1.0f)
                a = 1.0f - a, b = 1.0f - b;
            // Every other ray aims past the cloud: most of those meet nothing.
            const Vec3 target = ray % 2 ? aim.p0 + aim.e1 * a + aim.e2 * b
                                        : Vec3{side(random) * 40.0f, side(random) * 40.0f, side(random) * 40.0f};
            const Vec3 direction = (target - origin) * 0.1f;
            const Nearest expected = bruteForce(scene, origin, direction);
            RayQuery query = makeRayQuery(origin, direction, 100000000.0f);
            scene.nodes[0].traverse(query);
            if (!expected.triangle) {
                ++misses;
                ASSERT_EQ(query.hitTriangle, nullptr) << "seed " << seed << " ray " << ray;
                ASSERT_EQ(query.bestT, 100000000.0f);
                continue;
            }
            if (expected.margin < 1e-3f || expected.secondT - expected.t < 1e-3f * expected.t)
                continue;
            ++checked;
            ASSERT_EQ(query.hitTriangle, expected.triangle) << "seed " << seed << " ray " << ray;
            ASSERT_NEAR(query.bestT, expected.t, 1e-4f * expected.t) << "seed " << seed << " ray " << ray;
        }
        EXPECT_GT(checked, 1300u) << "seed " << seed;
        EXPECT_GT(misses, 100u) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, BuiltTree, testing::Values(UINT64_MAX, 0),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                             return info.param == 0 ? std::string("BoxBins") : std::string("Designed");
                         });

}  // namespace
