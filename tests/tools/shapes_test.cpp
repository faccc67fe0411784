// Primitive generators: every solid's triangles face out of it (shading
// ignores lights behind a surface), rooms' insides face in, and placement
// turns and moves without changing the winding.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tools/authoring/shapes.h"

namespace {

Vec3 corner(const ShapeMesh& mesh, size_t index)
{
    const MeshVertex& v = mesh.vertices[mesh.indices[index]];
    return {v.x, v.y, v.z};
}

// Calls check(normal, centroid) for every triangle.
void eachTriangle(const ShapeMesh& mesh, const std::function<void(Vec3, Vec3)>& check)
{
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Vec3 a = corner(mesh, i), b = corner(mesh, i + 1), c = corner(mesh, i + 2);
        check(cross(b - a, c - a), (a + b + c) * (1.0f / 3.0f));
    }
}

struct SolidCase {
    const char* name;
    ShapeMesh mesh;
    Vec3 inside;  // a point inside the solid that sees every face from behind
    size_t triangles;
};

TEST(Shapes, ConvexSolidsFaceOutward)
{
    const SolidCase cases[] = {
        {"box", makeBox({2, 4, 6}), {0, 2, 0}, 12},
        {"pyramid", makePyramid({4, 3, 4}), {0, 1, 0}, 4},
        {"sphere", makeSphere(5, 12, 8), {0, 0, 0}, 12 * 8 * 2 - 2 * 12},
        {"plain pillar", makePillar(1, 10, 8, false), {0, 5, 0}, 8 * 2 + 8},
    };
    for (const SolidCase& c : cases) {
        EXPECT_EQ(c.mesh.indices.size() / 3, c.triangles) << c.name;
        eachTriangle(c.mesh, [&](Vec3 normal, Vec3 centroid) {
            EXPECT_GT(dot(normal, centroid - c.inside), 0.0f) << c.name;
        });
    }
}

TEST(Shapes, RingFacesAwayFromItsTube)
{
    const ShapeMesh ring = makeRing(10, 2, 16, 6);
    EXPECT_EQ(ring.indices.size() / 3, 16u * 6 * 2);
    eachTriangle(ring, [](Vec3 normal, Vec3 centroid) {
        // The nearest point of the tube's centre circle.
        const float r = std::sqrt(centroid.x * centroid.x + centroid.z * centroid.z);
        const Vec3 axis = {centroid.x * 10 / r, 0, centroid.z * 10 / r};
        EXPECT_GT(dot(normal, centroid - axis), 0.0f);
    });
}

TEST(Shapes, StepsAndArchFaceOutOfTheirBlocks)
{
    // Every face of a stacked block points out of that block.
    const ShapeMesh steps = makeSteps({9, 3, 9}, 3);
    ASSERT_EQ(steps.indices.size() / 3, 3u * 10);
    for (size_t i = 0; i < steps.indices.size(); i += 3) {
        const Vec3 a = corner(steps, i), b = corner(steps, i + 1), c = corner(steps, i + 2);
        const Vec3 centroid = (a + b + c) * (1.0f / 3.0f);
        const Vec3 blockCentre = {0, float(i / 30) + 0.5f, 0};
        EXPECT_GT(dot(cross(b - a, c - a), centroid - blockCentre), 0.0f) << "triangle " << i / 3;
    }
    // The arch's faces point away from the middle of its band: out of the
    // opening's side on the inside, away from it on the outside.
    const ShapeMesh arch = makeArch(4, 6, 1, 1, 6);
    eachTriangle(arch, [](Vec3 normal, Vec3 centroid) {
        if (std::fabs(normal.z) > 0.99f * std::sqrt(dot(normal, normal))) {
            EXPECT_GT(normal.z * centroid.z, 0.0f);  // front and back faces
            return;
        }
        const float spring = 6 - 1 - 2;
        const Vec3 centre = centroid.y > spring ? Vec3{0, spring, centroid.z} : Vec3{0, centroid.y, centroid.z};
        const Vec3 out = centroid - centre;
        const float distance = std::sqrt(dot(out, out));
        const float band = 2.5f;  // between the inner 2 and the outer 3
        EXPECT_GT(dot(normal, out) * (distance - band), 0.0f) << centroid.x << " " << centroid.y;
    });
}

TEST(Shapes, VaultFacesItsInside)
{
    const ShapeMesh vault = makeVault(8, 3, 10, 6);
    eachTriangle(vault, [](Vec3 normal, Vec3 centroid) {
        const Vec3 axis = {0, 3, centroid.z};
        EXPECT_GT(dot(normal, axis - centroid), 0.0f) << centroid.x << " " << centroid.y;
    });
}

TEST(Shapes, TileFacesAlongItsEdgesCrossedOrFlipped)
{
    const ShapeMesh up = makeTile({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, false);
    const ShapeMesh down = makeTile({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, true);
    eachTriangle(up, [](Vec3 normal, Vec3) { EXPECT_GT(normal.y, 0.0f); });
    eachTriangle(down, [](Vec3 normal, Vec3) { EXPECT_LT(normal.y, 0.0f); });
    EXPECT_EQ(up.vertices[0].u, 0.0f);
    EXPECT_EQ(up.vertices[1].u, 1.0f);
}

TEST(Shapes, WeldSharesEqualVerticesAndKeepsTriangles)
{
    ShapeMesh sphere = makeSphere(1, 8, 4);
    const size_t triangles = sphere.indices.size() / 3;
    weld(sphere);
    EXPECT_EQ(sphere.indices.size() / 3, triangles);
    // A grid of 9 x 5 points, less the pole points no triangle uses.
    EXPECT_LE(sphere.vertices.size(), 9u * 5);
    EXPECT_GE(sphere.vertices.size(), 9u * 3);
    for (uint32_t index : sphere.indices)
        EXPECT_LT(index, sphere.vertices.size());
}

TEST(Shapes, PlacementTiltsTurnsAndMovesKeepingTheWinding)
{
    ShapeMesh mesh = makeTile({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, true);  // faces up
    place(mesh, {{5, 6, 7}, 90, 90});
    // Tilting 90 degrees about x turns "up" to +z; turning 90 about y takes +z to +x.
    eachTriangle(mesh, [](Vec3 normal, Vec3 centroid) {
        EXPECT_GT(normal.x, 0.0f);
        EXPECT_NEAR(std::fabs(normal.y) + std::fabs(normal.z), 0.0f, 1e-5f);
        EXPECT_NEAR(centroid.y, 5.5f, 0.2f);
    });
    EXPECT_NEAR(mesh.vertices[0].x, 5.0f, 1e-5f);
    EXPECT_NEAR(mesh.vertices[0].z, 7.0f, 1e-5f);
}

}  // namespace
