// The fast splitter search builds exactly the tree of the plain one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bsp/prepare_geometry.h"
#include "crew/thread_crew.h"
#include "bsp/splitter_search.h"
#include "bsp/triangle.h"
#include "bsp/tree_stats.h"
#include "content/scene.h"
#include "random_scene.h"
#include "scene_fixture.h"
#include "tree_helpers.h"

namespace {

struct BuildCase {
    uint32_t triangles;
    uint64_t seed;
    uint32_t threads;
};

class FastBuild : public testing::TestWithParam<BuildCase> {};

TEST_P(FastBuild, SameTreeAsThePlainSearch)
{
    const BuildCase c = GetParam();
    Scene scene;
    fillRandomScene(scene, c.triangles, c.seed);
    prepareTriangles(scene);
    const uint32_t poolSize = scene.nodeCount;
    OwnedTree plain(scene.triangles, scene.triangleCount, poolSize, BuildOptions{false, 1});
    OwnedTree fast(scene.triangles, scene.triangleCount, poolSize, BuildOptions{true, c.threads});

    // Cuts and shared planes did happen, so the comparison covers them.
    const TreeStats stats = measureTree(plain.nodes[0]);
    EXPECT_GT(stats.tests, scene.triangleCount);
    uint32_t sharedNodes = 0;
    for (uint32_t i = 0; i < plain.nodeCount; ++i)
        sharedNodes += plain.nodes[i].testCount > 1;
    EXPECT_GT(sharedNodes, 0u);

    EXPECT_EQ(fast.output, plain.output);
    EXPECT_EQ(fast.nodeCount, plain.nodeCount);
    expectSameTree(plain.nodes, fast.nodes);
}

INSTANTIATE_TEST_SUITE_P(RandomScenes, FastBuild,
                         testing::Values(BuildCase{300, 1, 1}, BuildCase{300, 1, 2}, BuildCase{450, 2, 2},
                                         BuildCase{600, 3, 3}));

TEST(FastBuildEdges, PolygonsWithManyVerticesAndFarCoordinates)
{
    // Far-out coordinates and long thin triangles give fragments of four and
    // more vertices and distances near the tolerance.
    Scene scene;
    fillRandomScene(scene, 200, 11);
    for (uint32_t i = 0; i < scene.meshes[0].vertexCount; i += 7) {
        MeshVertex& v = scene.meshes[0].vertices[i];
        v.x *= 1000.0f;
        v.z = v.z * 0.00003f;
    }
    prepareTriangles(scene);
    OwnedTree plain(scene.triangles, scene.triangleCount, scene.nodeCount, BuildOptions{false, 1});
    OwnedTree fast(scene.triangles, scene.triangleCount, scene.nodeCount, BuildOptions{true, 2});
    EXPECT_EQ(fast.output, plain.output);
    expectSameTree(plain.nodes, fast.nodes);
}

TEST(FastBuildEdges, OverflowingAndNotANumberCoordinates)
{
    // Distances that overflow to infinities, differences of infinities and
    // not-a-number vertices: sides must still come out as the plain search has them.
    Scene scene;
    fillRandomScene(scene, 120, 13);
    MeshVertex* v = scene.meshes[0].vertices;
    const float huge[] = {3e37f, -2e38f, 1e31f, 5e36f};
    for (uint32_t i = 0; i < 4; ++i) {
        v[9 * i].x = huge[i];
        v[9 * i + 4].y = -huge[i];
    }
    v[50].z = NAN;
    v[61].x = INFINITY;
    prepareTriangles(scene);
    OwnedTree plain(scene.triangles, scene.triangleCount, scene.nodeCount, BuildOptions{false, 1});
    OwnedTree fast(scene.triangles, scene.triangleCount, scene.nodeCount, BuildOptions{true, 2});
    EXPECT_EQ(fast.output, plain.output);
    expectSameTree(plain.nodes, fast.nodes);
}

TEST(FastBuildEdges, DegenerateTrianglesAndSinglePolygonLists)
{
    Scene scene;
    setMeshes(scene, {meshOf({{Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 1, 1}},
                              {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}},
                              {Vec3{2, 2, 2}, Vec3{2, 2, 2}, Vec3{2, 2, 2}},
                              {Vec3{0, 0, 1}, Vec3{0, 1, -1}, Vec3{1, 0, -1}},
                              {Vec3{3, 0, 0}, Vec3{3, 1, 0}, Vec3{3, 0, 1}}})});
    prepareTriangles(scene);
    OwnedTree plain(scene.triangles, scene.triangleCount, scene.nodeCount, BuildOptions{false, 1});
    OwnedTree fast(scene.triangles, scene.triangleCount, scene.nodeCount, BuildOptions{true, 2});
    EXPECT_EQ(fast.output, plain.output);
    expectSameTree(plain.nodes, fast.nodes);
}

void fillFromTriangles(PolygonList& list, Triangle* triangles)
{
    for (uint32_t k = 0; k < list.count; ++k) {
        append(list.items[k]) = triangles[k].p0;
        append(list.items[k]) = triangles[k].p0 + triangles[k].e1;
        append(list.items[k]) = triangles[k].p0 + triangles[k].e2;
        list.items[k].triangle = &triangles[k];
    }
}

TEST(FastSearch, EveryCandidateCostsTheSameBitForBit)
{
    // The root list and the lists of the next levels, where cut polygons with
    // four or five vertices appear and many polygons share planes.
    Scene scene;
    fillRandomScene(scene, 300, 5);
    prepareTriangles(scene);
    std::vector<std::unique_ptr<PolygonList>> lists;
    lists.push_back(std::make_unique<PolygonList>(scene.triangleCount));
    fillFromTriangles(*lists[0], scene.triangles);
    sortByArea(*lists[0]);
    uint32_t fragments = 0;
    for (size_t next = 0; next < lists.size() && next < 15; ++next) {
        const PolygonList& list = *lists[next];
        const uint32_t splitter = chooseSplitterPlain(list);
        // The search compiled for every instruction set this machine runs.
        for (int isa = 0; isa < VECTOR_ISA_COUNT; ++isa) {
            if (!vectorIsaUsable(VectorIsa(isa)))
                continue;
            std::vector<float> fast(list.count);
            splitterCostsFast(list, fast.data(), VectorIsa(isa));
            for (uint32_t i = 0; i < list.count; ++i) {
                const float plain = splitterCost(list, i);
                ASSERT_EQ(std::memcmp(&plain, &fast[i], sizeof(float)), 0)
                    << "instruction set " << isa << ", list " << next << " candidate " << i;
            }
            SearchScratch scratch;
            scratch.isa = VectorIsa(isa);
            EXPECT_EQ(chooseSplitterFast(list, scratch), splitter) << "instruction set " << isa << ", list " << next;
        }
        for (uint32_t i = 0; i < list.count; ++i)
            fragments += list.items[i].count > 3;
        const SideCounts counts = countSides(list, splitter);
        BspNode node{};
        node.tests = new TriangleTest[counts.coplanar];
        auto back = std::make_unique<PolygonList>(counts.back);
        auto front = std::make_unique<PolygonList>(counts.front);
        distribute(node, list, splitter, *back, *front);
        delete[] node.tests;
        for (auto* side : {&back, &front}) {
            if ((*side)->count > 1)
                lists.push_back(std::move(*side));
        }
    }
    EXPECT_GT(fragments, 0u);
}

TEST(FastSearch, EqualCostsGoToTheEarliestCandidateWhateverTheThreads)
{
    // One triangle above a floor of 200 in one plane: every floor candidate has
    // the same cost, and they are spread over all the threads' parts.
    std::vector<std::array<Vec3, 3>> triangles = {{Vec3{0, 0, 5}, Vec3{1, 0, 5}, Vec3{0, 1, 5}}};
    for (int i = 0; i < 200; ++i) {
        const float x = float(i % 20) * 2.0f, y = float(i / 20) * 2.0f;
        triangles.push_back({Vec3{x, y, 0}, Vec3{x + 1.5f, y, 0}, Vec3{x, y + 1.0f + float(i % 3) * 0.25f, 0}});
    }
    Scene scene;
    setMeshes(scene, {meshOf(triangles)});
    prepareTriangles(scene);
    PolygonList list(scene.triangleCount);
    fillFromTriangles(list, scene.triangles);
    ASSERT_EQ(chooseSplitterPlain(list), 1u);
    for (uint32_t helpers : {0u, 1u, 2u, 3u}) {
        ThreadCrew crew(helpers);
        SearchScratch scratch;
        scratch.crew = &crew;
        EXPECT_EQ(chooseSplitterFast(list, scratch), 1u) << helpers << " helpers";
    }
}

TEST(FastSearch, ASharedPlaneDoesNotHideACandidateOutsideIt)
{
    // Polygons 0 and 1 both stand for triangle 1 (z = 0), so their planes are
    // the same bits, but polygon 0 lies at z = 3, as a fragment that drifted
    // off its plane would. Their costs differ, and polygon 1's is the lowest:
    // it must not be skipped as a repeat of polygon 0's plane.
    std::vector<std::array<Vec3, 3>> triangles = {{Vec3{0, 0, 3}, Vec3{1, 0, 3}, Vec3{0, 1, 3}},
                                                  {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}};
    for (int k = 1; k <= 32; ++k)
        triangles.push_back({Vec3{0, 0, -float(k)}, Vec3{0.5f, 0, -float(k)}, Vec3{0, 0.5f, -float(k)}});
    for (int k = 1; k <= 31; ++k)
        triangles.push_back({Vec3{5, 5, float(k)}, Vec3{5.5f, 5, float(k)}, Vec3{5, 5.5f, float(k)}});
    Scene scene;
    setMeshes(scene, {meshOf(triangles)});
    prepareTriangles(scene);
    PolygonList list(scene.triangleCount);
    fillFromTriangles(list, scene.triangles);
    list.items[0].triangle = &scene.triangles[1];
    ASSERT_EQ(chooseSplitterPlain(list), 1u);
    ThreadCrew crew(1);
    SearchScratch scratch;
    scratch.crew = &crew;
    EXPECT_EQ(chooseSplitterFast(list, scratch), 1u);
}

}  // namespace
