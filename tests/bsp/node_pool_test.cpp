// Pool exhaustion: a tree that needs more than ten nodes per triangle grows the
// pool instead of running past it, and ends up the same as in a larger pool.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bsp/node_pool.h"
#include "bsp/prepare_geometry.h"
#include "bsp/tree_stats.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "scene_fixture.h"
#include "tree_helpers.h"

namespace {

// k large triangles in each of the planes x, y, z = 0.5, 1.5, ...: every
// plane cuts every triangle of the other two directions, so the tree needs
// far more than ten nodes per triangle.
std::vector<std::array<Vec3, 3>> lattice(int k)
{
    std::vector<std::array<Vec3, 3>> triangles;
    const float low = -1.0f, high = 2.0f * float(k) + 1.0f;
    for (int i = 0; i < k; ++i) {
        const float c = float(i) + 0.5f;
        triangles.push_back({Vec3{c, low, low}, Vec3{c, high, low}, Vec3{c, low, high}});
        triangles.push_back({Vec3{low, c, low}, Vec3{low, c, high}, Vec3{high, c, low}});
        triangles.push_back({Vec3{low, low, c}, Vec3{high, low, c}, Vec3{low, high, c}});
    }
    return triangles;
}

}  // namespace

TEST(NodePool, TakesPairsInOrderThenGrowsByChunks)
{
    BspNode* nodes = new BspNode[5]();
    uint32_t nodeCount = 5;
    NodePool pool = openNodePool(nodes, nodeCount);
    EXPECT_EQ(nodesUsed(pool), 1u);
    EXPECT_EQ(takeNodePair(pool), nodes + 1);
    EXPECT_EQ(takeNodePair(pool), nodes + 3);
    EXPECT_EQ(nodesUsed(pool), 5u);
    BspNode* grown = takeNodePair(pool);  // the first array is full
    EXPECT_TRUE(grown < nodes || grown >= nodes + 5);
    EXPECT_EQ(nodesUsed(pool), 7u);
    // Link root -> (1, 2), node 2 -> grown pair, grown[1] -> next pair; give nodes tests.
    nodes[0].children = nodes + 1;
    nodes[2].children = grown;
    grown[1].children = takeNodePair(pool);
    grown[1].tests = new TriangleTest[2];
    grown[1].testCount = 2;
    const TriangleTest* ownedTests = grown[1].tests;
    grown[1].distance = 7.0f;

    closeNodePool(pool, nodes, nodeCount);
    ASSERT_EQ(nodeCount, 9u);  // the first array whole, then the four nodes taken from the chunk
    EXPECT_EQ(nodes[0].children, nodes + 1);
    EXPECT_EQ(nodes[2].children, nodes + 5);
    EXPECT_EQ(nodes[6].distance, 7.0f);
    EXPECT_EQ(nodes[6].tests, ownedTests);
    EXPECT_EQ(nodes[6].children, nodes + 7);
    releaseNodes(nodes, nodeCount);
}

TEST(NodePool, WithoutGrowthClosingChangesNothing)
{
    BspNode* nodes = new BspNode[3]();
    BspNode* const original = nodes;
    uint32_t nodeCount = 3;
    NodePool pool = openNodePool(nodes, nodeCount);
    nodes[0].children = takeNodePair(pool);
    closeNodePool(pool, nodes, nodeCount);
    EXPECT_EQ(nodes, original);
    EXPECT_EQ(nodeCount, 3u);
    EXPECT_EQ(nodes[0].children, nodes + 1);
    releaseNodes(nodes, nodeCount);
}

TEST(NodePool, ExhaustingSceneGrowsThePoolAndKeepsEveryTriangle)
{
    Scene scene;
    setMeshes(scene, {meshOf(lattice(4))});
    testing::internal::CaptureStdout();
    prepareGeometry(scene);
    const std::string output = testing::internal::GetCapturedStdout();
    const uint32_t n = scene.triangleCount;
    ASSERT_EQ(n, 12u);

    const TreeStats stats = measureTree(scene.nodes[0]);
    EXPECT_GT(stats.nodes, NODES_PER_TRIANGLE * n);
    EXPECT_GE(scene.nodeCount, stats.nodes);
    EXPECT_EQ(output, "Generate BSPTree" + std::string(stats.nodes, '.'));

    // Every pair lies inside the one array, and no pair has two parents.
    std::set<const BspNode*> pairs;
    std::set<const Triangle*> tested;
    for (uint32_t i = 0; i < scene.nodeCount; ++i) {
        const BspNode& node = scene.nodes[i];
        if (node.children) {
            EXPECT_GE(node.children, scene.nodes + 1);
            EXPECT_LE(node.children + 2, scene.nodes + scene.nodeCount);
            EXPECT_TRUE(pairs.insert(node.children).second) << "pair shared at node " << i;
        }
        for (uint32_t t = 0; t < node.testCount; ++t) {
            // Every plane here holds one triangle, so a test belongs to a node of its own plane.
            const Plane plane = splitterPlane(*node.tests[t].triangle);
            EXPECT_EQ(plane.normal, node.normal);
            EXPECT_EQ(plane.distance, node.distance);
            tested.insert(node.tests[t].triangle);
        }
    }
    EXPECT_EQ(tested.size(), size_t(n));
}

TEST(NodePool, GrownTreeIsTheTreeOfALargeEnoughPool)
{
    Scene scene;
    setMeshes(scene, {meshOf(lattice(5))});
    prepareTriangles(scene);
    const uint32_t n = scene.triangleCount;
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast);
        OwnedTree grown(scene.triangles, n, NODES_PER_TRIANGLE * n, BuildOptions{fast, 2});
        OwnedTree roomy(scene.triangles, n, 100 * n, BuildOptions{fast, 2});
        EXPECT_GT(grown.nodeCount, NODES_PER_TRIANGLE * n);
        EXPECT_EQ(grown.output, roomy.output);
        // Only positions differ: the grown pool leaves the last slot of its first array unused.
        expectSameTree(grown.nodes, roomy.nodes, false);
    }
}
