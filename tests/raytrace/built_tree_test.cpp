// The walk over trees made by the tree builder agrees with a brute-force
// search over every triangle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bsp/prepare_geometry.h"
#include "bsp/scene_fixture.h"
#include "raytrace/intersect.h"
#include "raytrace/ray_query.h"
#include "raytrace_fixture.h"

namespace {

using namespace rtfixture;

// `count` random triangles, sides 0.5-3, inside a 20-unit cube, and a
// closed sphere among them; the tree built with the given work budget.
void buildCloud(Scene& scene, uint32_t count, uint32_t seed, uint64_t designedWorkBudget)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-10.0f, 10.0f), offset(-1.5f, 1.5f);
    std::vector<std::array<Vec3, 3>> triangles;
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 centre = {place(random), place(random), place(random)};
        std::array<Vec3, 3> t;
        for (Vec3& p : t)
            p = {centre.x + offset(random), centre.y + offset(random), centre.z + offset(random)};
        triangles.push_back(t);
    }
    setMeshes(scene, {meshOf(triangles), sphereMesh({2.0f, -1.0f, 3.0f}, 4.0f, 24, 16)});
    BuildOptions options;
    options.progress = std::tmpfile();
    ASSERT_NE(options.progress, nullptr);
    options.designedWorkBudget = designedWorkBudget;
    BuildReport report;
    options.report = &report;
    prepareGeometry(scene, options);
    std::fclose(options.progress);
    ASSERT_EQ(report.rule, designedWorkBudget == 0 ? TreeRule::BoxBins : TreeRule::Designed);
}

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
        buildCloud(scene, 300, seed, GetParam());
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
