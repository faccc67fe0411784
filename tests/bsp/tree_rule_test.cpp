// The designed tree within the work budget, in memory that grows with the
// polygons; the box rule beyond it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bsp/prepare_geometry.h"
#include "bsp/tree_stats.h"
#include "content/scene.h"
#include "random_scene.h"
#include "scene_fixture.h"
#include "tree_helpers.h"

namespace {

constexpr uint64_t UNLIMITED = UINT64_MAX;

struct ReportedTree {
    BuildReport report;
    OwnedTree tree;

    ReportedTree(Scene& scene, uint64_t budget, bool fast = true, bool inheritCounts = true)
        : tree(scene.triangles, scene.triangleCount, scene.nodeCount, optionsFor(budget, fast, inheritCounts))
    {
    }

    BuildOptions optionsFor(uint64_t budget, bool fast, bool inheritCounts)
    {
        BuildOptions options{fast, 2};
        options.designedWorkBudget = budget;
        options.inheritCounts = inheritCounts;
        options.report = &report;
        return options;
    }
};

void prepareSphere(Scene& scene, uint32_t segments, uint32_t rings)
{
    setMeshes(scene, {sphereMesh({1.0f, 2.0f, 3.0f}, 5.0f, segments, rings)});
    prepareTriangles(scene);
}

// A chain as deep as the sphere has facets used to hold every level's list
// at once: memory grew with the square of the facets.
TEST(TreeRule, ChainOfAConvexMeshHoldsFewPolygonsAtOnce)
{
    Scene scene;
    prepareSphere(scene, 20, 14);
    const uint32_t n = scene.triangleCount;
    for (bool fast : {true, false}) {
        const ReportedTree built(scene, UNLIMITED, fast);
        EXPECT_EQ(built.report.rule, TreeRule::Designed);
        EXPECT_GE(measureTree(built.tree.nodes[0]).depth, n / 2) << "not a chain: the fixture no longer shows the fault";
        EXPECT_LE(built.report.peakPolygons, 2 * uint64_t(n)) << "fast " << fast;
    }
    const ReportedTree plain(scene, UNLIMITED, false), fast(scene, UNLIMITED, true);
    expectSameTree(plain.tree.nodes, fast.tree.nodes);
}

// Counts handed down from node to node choose the splitters the plain search
// chooses, node for node: spheres (chains), random triangles around them,
// some sharing planes, and a fan of blades.
TEST(TreeRule, InheritedCountsBuildThePlainSearchsTree)
{
    Scene scene;
    MeshSource cloud = meshOf({});
    Scene random;
    fillRandomScene(random, 200, 11);
    for (uint32_t i = 0; i < random.meshes[0].vertexCount; ++i) {
        const MeshVertex& v = random.meshes[0].vertices[i];
        cloud.vertices.push_back(v);
        cloud.indices.push_back(i);
    }
    // A fan of blades about an axis, and slivers along the axis that lie in
    // every blade's plane: taking one blade out takes slivers out of the
    // others' planes, whose area sums must then be counted again.
    std::vector<std::array<Vec3, 3>> fan;
    for (int k = 0; k < 12; ++k) {
        const float angle = 0.2f * float(k);
        fan.push_back({Vec3{20.0f, 0.0f, 0.0f}, Vec3{30.0f, 0.0f, 0.0f},
                       Vec3{25.0f, 5.0f * std::cos(angle), 5.0f * std::sin(angle)}});
    }
    for (int k = 0; k < 3; ++k) {
        const float x = 21.0f + 3.0f * float(k);
        fan.push_back({Vec3{x, 0.0f, 0.0f}, Vec3{x + 2.0f, 0.0f, 0.0f}, Vec3{x + 1.0f, 0.00001f, 0.00001f}});
    }
    setMeshes(scene, {sphereMesh({0.0f, 0.0f, 0.0f}, 6.0f, 16, 12), sphereMesh({3.0f, 1.0f, 0.0f}, 4.0f, 12, 8), cloud,
                      meshOf(fan)});
    prepareTriangles(scene);
    const uint64_t n = scene.triangleCount;
    const ReportedTree plain(scene, UNLIMITED, false, false), inherited(scene, UNLIMITED, true, true),
        searched(scene, UNLIMITED, true, false);
    expectSameTree(plain.tree.nodes, inherited.tree.nodes);
    expectSameTree(plain.tree.nodes, searched.tree.nodes);
    EXPECT_EQ(inherited.tree.output, plain.tree.output);
    // The work counted is the inheriting build's whichever way it runs, so
    // the rule is decided alike.
    EXPECT_EQ(inherited.report.work, plain.report.work);
    EXPECT_EQ(inherited.report.work, searched.report.work);
    // Every inherited count was the fresh count to the bit, and the fixture
    // takes both ways: counts corrected, and area sums counted again.
    EXPECT_EQ(searched.report.inheritedMismatches, 0u);
    EXPECT_GT(searched.report.inheritedNodes, n / 4);
    EXPECT_GT(searched.report.recounted, 0u);
    EXPECT_LT(inherited.report.work, n * n * 8) << "chains searched afresh";
}

TEST(TreeRule, BudgetDecidesBetweenTheDesignedTreeAndTheBoxRule)
{
    Scene scene;
    fillRandomScene(scene, 400, 7);
    prepareTriangles(scene);
    const ReportedTree designed(scene, UNLIMITED);
    ASSERT_EQ(designed.report.rule, TreeRule::Designed);
    const uint64_t work = designed.report.work;
    EXPECT_EQ(designed.report.designedWork, work);

    const ReportedTree justEnough(scene, work);
    EXPECT_EQ(justEnough.report.rule, TreeRule::Designed);
    EXPECT_EQ(justEnough.tree.output, designed.tree.output);
    expectSameTree(designed.tree.nodes, justEnough.tree.nodes);

    const ReportedTree over(scene, work - 1), overAgain(scene, work - 1);
    EXPECT_EQ(over.report.rule, TreeRule::BoxBins);
    EXPECT_LE(over.report.designedWork, work - 1);
    EXPECT_NE(over.tree.output.find(" too much work for the designed search; by box bins"), std::string::npos);
    EXPECT_EQ(designed.tree.output.find("too much work"), std::string::npos);
    // The same content builds the same tree every time.
    EXPECT_EQ(over.tree.output, overAgain.tree.output);
    EXPECT_EQ(over.report.work, overAgain.report.work);
    expectSameTree(over.tree.nodes, overAgain.tree.nodes);
    EXPECT_LT(measureTree(over.tree.nodes[0]).depth, measureTree(designed.tree.nodes[0]).depth + 64);
}

// The box rule's work grows about as n log n where the designed search's
// grows with the cube of a convex mesh's facets.
TEST(TreeRule, BoxRuleKeepsConvexMeshesShallowAndCheap)
{
    Scene scene;
    prepareSphere(scene, 48, 32);
    const ReportedTree box(scene, 0);
    ASSERT_EQ(box.report.rule, TreeRule::BoxBins);
    const TreeStats stats = measureTree(box.tree.nodes[0]);
    EXPECT_LT(stats.depth, 100u);
    EXPECT_GE(stats.tests, scene.triangleCount);
    const uint64_t n = scene.triangleCount;
    EXPECT_LT(box.report.work, 200 * n);
    EXPECT_LE(box.report.peakPolygons, 3 * n);
}

}  // namespace
