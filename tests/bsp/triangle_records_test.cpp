// The triangle phase: meshes flattened into Triangle records, and the node pool.
#include <gtest/gtest.h>

#include <cmath>

#include "bsp/bsp_node.h"
#include "bsp/prepare_geometry.h"
#include "bsp/triangle.h"
#include "content/content_reader.h"
#include "content/scene.h"
#include "scene_fixture.h"

namespace {

// Builds small scenes whose vertices are known, runs the preparation on them and compares the
// records, counts and pool with values worked out by hand. Data goes from index lists through
// setMeshes into the scene, and then prepareTriangles or prepareGeometry fills scene.triangles and
// scene.nodes, so the meshes must be set first. The pool size test skips the meshes and calls
// allocateTriangles directly. isZeroNode compares field by field, so padding bytes do not matter,
// and a null children or tests pointer is part of being zero.
bool isZeroNode(const BspNode& node)
{
    return node.normal.x == 0.0f && node.normal.y == 0.0f && node.normal.z == 0.0f && node.distance == 0.0f &&
           !node.children && !node.tests && node.testCount == 0;
}

// Six vertices with distinct positions and texture coordinates.
MeshSource sixVertexMesh(std::vector<uint32_t> indices, uint32_t material)
{
    // The points lie on a parabola in the plane x + z = 1, so no three distinct ones are on a line
    // and each such triple has an area. Vertex 3, for example, is (3, 9, -2) with u 0.3 and v
    // 0.35.
    MeshSource mesh;
    for (int i = 0; i < 6; ++i) {
        const float f = float(i);
        mesh.vertices.push_back({f, f * f, 1.0f - f, 0.1f * f, 0.5f - 0.05f * f});
    }
    mesh.indices = std::move(indices);
    mesh.materialIndex = material;
    return mesh;
}

TEST(TriangleRecords, LeftOverIndicesAreIgnored)
{
    // The expected count is indexCount / 3 rounded down: 8 indices make 2 triangles and leave 2
    // over.
    struct Case {
        uint32_t indexCount;
        uint32_t triangles;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indexCount);
        std::vector<uint32_t> indices;
        // The remainder keeps indices 6 and 7 within the six vertices, so the longer lists are not
        // refused for a bad index.
        for (uint32_t i = 0; i < c.indexCount; ++i)
            indices.push_back(i % 6);
        Scene scene;
        setMeshes(scene, {sixVertexMesh(indices, 0)});
        prepareTriangles(scene);
        EXPECT_EQ(scene.triangleCount, c.triangles);
    }
}

// The meshes hold 8 and 3 indices. Joined into one list, the 11 would also make three triangles,
// but the third would start with mesh 0's left-overs 1 and 2, so the count alone proves little and
// the vertices are compared too.
TEST(TriangleRecords, ConsecutiveMeshesFollowEachOtherInIndexOrder)
{
    Scene scene;
    // Mesh 0: two triangles and two left-over indices; mesh 1: one triangle.
    setMeshes(scene, {sixVertexMesh({0, 1, 2, 5, 4, 3, 1, 2}, 1), sixVertexMesh({3, 0, 4}, 0)});
    prepareTriangles(scene);
    ASSERT_EQ(scene.triangleCount, 3u);
    // Each mesh's indices count from its own first vertex, hence one base pointer per mesh.
    const MeshVertex* first = scene.meshes[0].vertices;
    const MeshVertex* second = scene.meshes[1].vertices;
    struct Expected {
        const MeshVertex* v0;
        const MeshVertex* v1;
        const MeshVertex* v2;
        Material* material;
    } expected[] = {{&first[0], &first[1], &first[2], &scene.materials[1]},
                    {&first[5], &first[4], &first[3], &scene.materials[1]},
                    {&second[3], &second[0], &second[4], &scene.materials[0]}};
    // Triangle 1 is wound 5, 4, 3: p0 = (5, 25, -4), e1 = (-1, -9, 1), e2 = (-2, -16, 2). Sorting
    // its vertices would change all three.
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const Triangle& t = scene.triangles[k];
        const Expected& e = expected[k];
        EXPECT_EQ(t.p0, (Vec3{e.v0->x, e.v0->y, e.v0->z}));
        EXPECT_EQ(t.e1, (Vec3{e.v1->x - e.v0->x, e.v1->y - e.v0->y, e.v1->z - e.v0->z}));
        EXPECT_EQ(t.e2, (Vec3{e.v2->x - e.v0->x, e.v2->y - e.v0->y, e.v2->z - e.v0->z}));
        // Compared by address: the record must point into the scene's own material array.
        EXPECT_EQ(t.material, e.material);
        EXPECT_EQ(t.uv0[0], e.v0->u);
        EXPECT_EQ(t.uv0[1], e.v0->v);
        EXPECT_EQ(t.duv1[0], e.v1->u - e.v0->u);
        EXPECT_EQ(t.duv1[1], e.v1->v - e.v0->v);
        EXPECT_EQ(t.duv2[0], e.v2->u - e.v0->u);
        EXPECT_EQ(t.duv2[1], e.v2->v - e.v0->v);
    }
}

TEST(TriangleRecords, UnitRightTriangle)
{
    Scene scene;
    setMeshes(scene, {meshOf({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}})});
    prepareTriangles(scene);
    const Triangle& t = scene.triangles[0];
    EXPECT_EQ(t.p0, (Vec3{0, 0, 0}));
    EXPECT_EQ(t.e1, (Vec3{1, 0, 0}));
    EXPECT_EQ(t.e2, (Vec3{0, 1, 0}));
    // e1 x e2 points along +z here; the product taken the other way round would give -z.
    EXPECT_EQ(t.normal, (Vec3{0, 0, 1}));
    // The squared length gets 0.00001 added before the root, so the result is slightly below 1.
    EXPECT_EQ(t.invNormalLength, 1.0f / std::sqrt(1.0f + 0.00001f));
}

TEST(TriangleRecords, NormalIsTheUnnormalisedCrossProduct)
{
    Scene scene;
    setMeshes(scene, {meshOf({{Vec3{1, 2, 3}, Vec3{4, 0, 3}, Vec3{1, 5, -1}}})});
    prepareTriangles(scene);
    const Triangle& t = scene.triangles[0];
    // e1 = (3, -2, 0), e2 = (0, 3, -4): twice the area is |(8, 12, 9)| = sqrt(289) = 17.
    EXPECT_EQ(t.normal, (Vec3{8, 12, 9}));
    // Against 289 the added 0.00001 changes the result by about 1e-9, well within the tolerance.
    EXPECT_NEAR(t.invNormalLength, 1.0f / 17.0f, 1e-7f);
}

TEST(TriangleRecords, DegenerateTriangleKeepsItsRecord)
{
    Scene scene;
    // The first two corners coincide, so e1 is zero and so is the cross product.
    setMeshes(scene, {meshOf({{Vec3{1, 1, 1}, Vec3{1, 1, 1}, Vec3{3, 0, 2}}})});
    prepareTriangles(scene);
    ASSERT_EQ(scene.triangleCount, 1u);
    EXPECT_EQ(scene.triangles[0].normal, (Vec3{0, 0, 0}));
    // With a zero normal just the added term is left: 1 / sqrt(0.00001) = 316.23. Without it this
    // would be a division by zero.
    EXPECT_NEAR(scene.triangles[0].invNormalLength, 316.23f, 0.01f);
    EXPECT_TRUE(std::isfinite(scene.triangles[0].invNormalLength));
}

TEST(TriangleRecords, PoolHoldsTenZeroedNodesPerTriangle)
{
    for (uint32_t n : {1u, 2u, 7u}) {
        SCOPED_TRACE(n);
        Scene scene;
        allocateTriangles(scene, n);
        EXPECT_EQ(scene.triangleCount, n);
        // Asserted, because the loop below reads that many nodes.
        ASSERT_EQ(scene.nodeCount, 10 * n);
        for (uint32_t i = 0; i < scene.nodeCount; ++i)
            EXPECT_TRUE(isZeroNode(scene.nodes[i])) << "node " << i;
    }
}

TEST(TriangleRecords, SceneWithoutTrianglesStillHasARoot)
{
    Scene scene;
    setMeshes(scene, {sixVertexMesh({0, 1}, 0)});
    prepareTriangles(scene);
    EXPECT_EQ(scene.triangleCount, 0u);
    // Ten nodes per triangle would be none here; one is kept so that nodes[0] can be read.
    ASSERT_EQ(scene.nodeCount, 1u);
    EXPECT_TRUE(isZeroNode(scene.nodes[0]));
}

TEST(TriangleRecords, PreparingAgainReplacesTheArrays)
{
    Scene scene;
    setMeshes(scene, {sixVertexMesh({0, 1, 2, 3, 4, 5}, 0)});
    // prepareGeometry prints to stdout; the text is caught and dropped.
    testing::internal::CaptureStdout();
    prepareGeometry(scene);
    prepareGeometry(scene);  // the sanitizer build reports the first arrays if they leak
    testing::internal::GetCapturedStdout();
    // The second run starts over; adding to the first would give 4.
    EXPECT_EQ(scene.triangleCount, 2u);
    // The root has tests, so the tree was built again as well.
    EXPECT_NE(scene.nodes[0].tests, nullptr);
}

TEST(TriangleRecords, BadIndicesAreRefusedBeforeAnythingIsAllocated)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> indices;
        uint32_t material;
        const char* message;
    } cases[] = {
        {"vertex index", {0, 1, 6}, 0, "mesh 1: vertex index 6 is not below 6"},
        {"material index", {0, 1, 2}, 2, "mesh 1: material index 2 is not below 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        // The bad mesh comes second, so refusing it before allocating means looking at both meshes
        // first.
        setMeshes(scene, {sixVertexMesh({0, 1, 2}, 0), sixVertexMesh(c.indices, c.material)});
        try {
            prepareGeometry(scene);
            ADD_FAILURE() << "no ContentError";
        } catch (const ContentError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(scene.triangles, nullptr);
        EXPECT_EQ(scene.nodes, nullptr);
    }
}

TEST(TriangleRecords, AnIndexOutsideTheUsedTriplesIsNotChecked)
{
    Scene scene;
    // The 99 is far outside the six vertices, but it belongs to no complete triple.
    setMeshes(scene, {sixVertexMesh({0, 1, 2, 99}, 0)});
    prepareTriangles(scene);
    EXPECT_EQ(scene.triangleCount, 1u);
}

}  // namespace
