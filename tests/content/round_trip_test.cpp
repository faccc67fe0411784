// A whole scene described in floats goes through the writer and the loader and
// comes back within the format's quantisation.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_fixture.h"

namespace {

// Builds a scene from float geometry, sends it through quantiseMesh, the writer and the loader,
// and compares the result with the start. The fixture does the whole trip in SetUp, so each test
// only reads its members. Meshes are compared with the float originals, because the description
// already holds quantised bytes; lights and paths are compared with the description, which still
// holds floats. The allowed error is half a quantisation step plus float rounding, and zero for
// values that are stored unchanged.
struct FloatMesh {
    uint8_t materialIndex;
    bool textured;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

FloatMesh box(Vec3 low, Vec3 high)
{
    // Material 2 has no texture in the fixture, so the false flag must go with it: the loader
    // decides from the material whether u and v bytes follow.
    FloatMesh mesh{2, false, {}, {}};
    // Each bit of the corner number picks low or high on one axis: bit 0 is x, bit 1 is y, bit 2
    // is z. Corner 5 is therefore high x, low y, high z.
    for (int corner = 0; corner < 8; ++corner)
        mesh.vertices.push_back({corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                                 corner & 4 ? high.z : low.z, 0, 0});
    mesh.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return mesh;
}

// A textured strip of 300 vertices, so that its indices are 16-bit.
FloatMesh strip()
{
    FloatMesh mesh{1, true, {}, {}};
    for (uint32_t i = 0; i < 300; ++i) {
        float a = float(i) * 0.05f;
        mesh.vertices.push_back({-20.0f + 0.1f * float(i), std::sin(a) * 3.0f, float(i % 2) * 2.5f,
                                 float(i) / 299.0f, float(i % 2)});
        // From the third vertex on, each vertex closes a triangle with the two before it: 298
        // triangles, 894 indices, the last one naming vertex 299.
        if (i >= 2)
            mesh.indices.insert(mesh.indices.end(), {i - 2, i - 1, i});
    }
    return mesh;
}

FloatMesh quad()
{
    // All u and v values are 0 or 1, the two ends of the byte range.
    return {0, true, {{0, 0, 0, 0, 0}, {4, 0, 0, 1, 0}, {0, 0, 4, 0, 1}, {4, 0, 4, 1, 1}}, {0, 2, 1, 1, 2, 3}};
}

PathSpec circlePath(uint8_t id, float radius, float height, uint32_t keys, uint8_t step)
{
    PathSpec path{id, {}, {}};
    for (uint32_t k = 0; k < keys; ++k) {
        float a = float(k) * 0.3f;
        path.positions.push_back({radius * std::cos(a), height + float(k % 3), radius * std::sin(a)});
        // There is one step fewer than keys. The step argument must be at least 1, because k % 4
        // can be 0 and the writer refuses a step of 0.
        if (k > 0)
            path.steps.push_back(uint8_t(step + k % 4));
    }
    return path;
}

class RoundTrip : public testing::Test {
protected:
    void SetUp() override
    {
        // The second texture lists its palette backwards through its texels, so a loader that
        // ignored the indices would return the colours in the wrong order.
        spec.textures.push_back({4, 4, {0x7FFF, 0x001F}, {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0}});
        spec.textures.push_back({3, 1, {0x0000, 0x03E0, 0x7C00}, {2, 1, 0}});
        spec.materials.push_back({colourWord(2, 2, 2), colourWord(12, 12, 12), colourWord(15, 15, 15, 8), 0});
        spec.materials.push_back({colourWord(0, 1, 0), colourWord(3, 9, 3), colourWord(6, 12, 6, 2), 1});
        // Texture index 255 is not below the count of two, so this material has no texture. The
        // fourth argument 5 in its first word makes it glow.
        spec.materials.push_back({colourWord(0, 0, 0, 5), colourWord(15, 10, 0), colourWord(0, 0, 0), 255});
        // The last box is small and lies far from the origin, where float rounding weighs more
        // against its fine steps.
        floatMeshes = {box({-5, 0, -5}, {5, 8, 5}), strip(), quad(), box({100, -3, 7}, {100.5f, -2, 7.25f})};
        for (const FloatMesh& mesh : floatMeshes)
            spec.meshes.push_back(quantiseMesh(mesh.materialIndex, mesh.vertices, mesh.indices, mesh.textured));
        spec.lights = {{{0, 5, 0}, {0.2f, 0.3f, 1.0f}, 2}, {{1, 2, 3}, {1, 1, 1}, 6}, {{-4, 4, 4}, {1, 0, 0}, 0}};
        // The third path has 375 keys, more than a one-byte count could hold.
        spec.paths = {circlePath(0, 30, 6, 40, 3), circlePath(1, 2, 1, 25, 1), circlePath(2, 12, 4, 375, 2)};
        blob = writeBlob(spec);
        // The loader must use up the blob to its last byte. A failed assertion here also keeps the
        // test body from running on a half-loaded scene.
        ASSERT_EQ(loadBlob(blob, scene), blob.size());
    }

    SceneSpec spec;
    std::vector<FloatMesh> floatMeshes;
    std::vector<uint8_t> blob;
    Scene scene;
};

TEST_F(RoundTrip, CountsAndTexturesComeBackExactly)
{
    ASSERT_EQ(scene.textureCount, 2u);
    ASSERT_EQ(scene.materialCount, 3u);
    ASSERT_EQ(scene.meshCount, 4u);
    ASSERT_EQ(scene.lightCount, 3u);
    ASSERT_EQ(scene.pathCount, 3u);
    // The loaded form of the two palette words 0x7FFF and 0x001F, in palette order.
    const uint32_t checkerWords[] = {0xF8F8F8, 0x0000F8};
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(scene.textures[0].texels[i], checkerWords[spec.textures[0].texels[i]]) << "texel " << i;
    EXPECT_EQ(scene.textures[1].texels[0], 0xF80000u);
    EXPECT_EQ(scene.textures[1].texels[1], 0x00F800u);
    EXPECT_EQ(scene.textures[1].texels[2], 0u);
}

TEST_F(RoundTrip, MaterialsPointAtTheirTextures)
{
    EXPECT_EQ(scene.materials[0].texture, &scene.textures[0]);
    EXPECT_EQ(scene.materials[1].texture, &scene.textures[1]);
    EXPECT_EQ(scene.materials[2].texture, nullptr);
    EXPECT_NEAR(scene.materials[0].exponent, 8 / 15.0f, 1e-6f);
    // Without glow, diffuse is the lit colour minus the shadow colour: green 9 - 1 = 8 fifteenths.
    // The glowing material below scales instead: 15/15 * (1 + 5/15) = 20/15.
    EXPECT_NEAR(scene.materials[1].diffuse.y, 8 / 15.0f, 1e-6f);
    EXPECT_NEAR(scene.materials[2].glow, 5 / 15.0f, 1e-6f);
    EXPECT_NEAR(scene.materials[2].diffuse.x, 20 / 15.0f, 1e-6f);
}

TEST_F(RoundTrip, MeshesComeBackWithinHalfAStepOfTheirScale)
{
    for (uint32_t m = 0; m < scene.meshCount; ++m) {
        const FloatMesh& original = floatMeshes[m];
        const Mesh& mesh = scene.meshes[m];
        ASSERT_EQ(mesh.vertexCount, original.vertices.size()) << "mesh " << m;
        ASSERT_EQ(mesh.indexCount, original.indices.size()) << "mesh " << m;
        EXPECT_EQ(mesh.materialIndex, original.materialIndex);
        for (uint32_t i = 0; i < mesh.indexCount; ++i)
            ASSERT_EQ(mesh.indices[i], original.indices[i]) << "mesh " << m << " index " << i;
        // One step of a position byte in world units. A scale of 10 gives steps of about 0.039, so
        // a vertex may be off by about 0.02.
        float step = spec.meshes[m].scale / 255.0f;
        for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
            const MeshVertex& got = mesh.vertices[i];
            const MeshVertex& want = original.vertices[i];
            // The second part grows with the coordinates, since float rounding does: at x = 100 in
            // the last box it comes to about 0.001.
            float tolerance = step * 0.5f + 1e-5f * (1.0f + std::fabs(want.x) + std::fabs(want.y) + std::fabs(want.z));
            EXPECT_NEAR(got.x, want.x, tolerance) << "mesh " << m << " vertex " << i;
            EXPECT_NEAR(got.y, want.y, tolerance) << "mesh " << m << " vertex " << i;
            EXPECT_NEAR(got.z, want.z, tolerance) << "mesh " << m << " vertex " << i;
            // Untextured meshes store no u and v, so the tolerance of 0 demands exactly 0 for
            // both.
            float uvTolerance = original.textured ? 0.5f / 255.0f + 1e-6f : 0.0f;
            EXPECT_NEAR(got.u, original.textured ? want.u : 0.0f, uvTolerance) << "mesh " << m << " vertex " << i;
            EXPECT_NEAR(got.v, original.textured ? want.v : 0.0f, uvTolerance) << "mesh " << m << " vertex " << i;
        }
    }
}

// Lights are not quantised, so even 0.2f and 0.3f, which have no exact binary form, must come back
// as the same floats.
TEST_F(RoundTrip, LightsComeBackExactly)
{
    for (uint32_t i = 0; i < scene.lightCount; ++i) {
        EXPECT_EQ(scene.lights[i].position, spec.lights[i].position) << "light " << i;
        EXPECT_EQ(scene.lights[i].colour, spec.lights[i].colour) << "light " << i;
        EXPECT_EQ(scene.lights[i].pathIndex, spec.lights[i].pathIndex) << "light " << i;
    }
}

TEST_F(RoundTrip, PathsComeBackWithinHalfAStepOfEachAxisRange)
{
    for (uint32_t p = 0; p < scene.pathCount; ++p) {
        const PathSpec& original = spec.paths[p];
        const Path& path = scene.paths[p];
        ASSERT_EQ(path.keyCount, original.positions.size());
        EXPECT_EQ(path.id, original.id);
        uint32_t time = 0;
        for (uint32_t k = 0; k < path.keyCount; ++k) {
            // Key times are running sums from 0. The first steps of path 0 are 4 and 5, so its
            // keys start at 0, 960 and 2160.
            if (k > 0)
                time += original.steps[k - 1] * 240u;
            EXPECT_EQ(path.keyTimes[k], time) << "path " << p << " key " << k;
            const Vec3& want = original.positions[k];
            const Vec3& got = path.positions[k];
            // Each axis spans at most 60 units here: half a step of 1/65535 plus float rounding.
            const float tolerance = 60.0f / 65535.0f * 0.5f + 1e-5f;
            EXPECT_NEAR(got.x, want.x, tolerance) << "path " << p << " key " << k;
            EXPECT_NEAR(got.y, want.y, tolerance) << "path " << p << " key " << k;
            EXPECT_NEAR(got.z, want.z, tolerance) << "path " << p << " key " << k;
        }
    }
}

TEST_F(RoundTrip, WritingTwiceGivesTheSameBytes)
{
    EXPECT_EQ(writeBlob(spec), blob);
}

}  // namespace
