// The designed tree within the work budget, in memory that grows with the
// polygons; the box rule beyond it.
#include <gtest/gtest.h>

#include <string>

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

    ReportedTree(Scene& scene, uint64_t budget, bool fast = true)
        : tree(scene.triangles, scene.triangleCount, scene.nodeCount, optionsFor(budget, fast))
    {
    }

    BuildOptions optionsFor(uint64_t budget, bool fast)
    {
        BuildOptions options{fast, 2};
        options.designedWorkBudget = budget;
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
