// Known answers of the scene decoding: version byte, palette colours, material
// words, index widths, vertex and path quantisation.
#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace {

// Feeds small descriptions with hand-computed answers through the writer and the loader and checks
// each decoded field. The tests start from smallScene, swap the one record they are about and load
// it into a new Scene, because a scene that already holds records is refused. Where the byte
// layout matters, the tests also look into the blob or check where the reader stopped. Exact
// comparison is used where the decoding must hit a value exactly, a tolerance where rounding is
// allowed.
constexpr float NIBBLE = 0.06666667f;

TEST(SceneLoader, OtherVersionsStopAfterTheVersionByte)
{
    // The two ends of the byte range and two values close together, so that neither older nor
    // newer numbers slip through.
    for (uint8_t version : {uint8_t(4), uint8_t(6), uint8_t(0), uint8_t(255)}) {
        SceneSpec spec = smallScene();
        spec.version = version;
        std::vector<uint8_t> blob = writeBlobUnchecked(spec);
        ContentReader reader(blob.data(), uint32_t(blob.size()));
        Scene scene;
        try {
            loadScene(reader, scene);
            ADD_FAILURE() << "version " << int(version) << " was loaded";
        } catch (const WrongFileVersion& error) {
            EXPECT_STREQ(error.what(), "Wrong Fileversion");
        }
        // Only the version byte may be consumed, and the scene must stay untouched: no record can
        // be trusted to have the known layout.
        EXPECT_EQ(reader.cursor, 1u) << "version " << int(version);
        EXPECT_EQ(scene.textures, nullptr);
        EXPECT_EQ(scene.paths, nullptr);
        EXPECT_EQ(scene.pathCount, 0u);
    }
}

TEST(SceneLoader, WrongVersionIsAContentError)
{
    std::vector<uint8_t> blob = {4};
    ContentReader reader(blob.data(), 1);
    Scene scene;
    // Callers that handle ContentError thus cover a wrong version too. Those that want to tell the
    // two apart must catch WrongFileVersion first.
    EXPECT_THROW(loadScene(reader, scene), ContentError);
}

TEST(SceneLoader, ValidSceneLoadsEveryRecordAndStopsAtItsEnd)
{
    std::vector<uint8_t> blob = writeBlob(smallScene());
    blob.push_back(0x42);  // what follows the scene (the song) is not read
    Scene scene;
    // The returned cursor is where the song's loader would carry on, so it must point at the extra
    // byte and not behind it.
    EXPECT_EQ(loadBlob(blob, scene), blob.size() - 1);
    EXPECT_EQ(scene.textureCount, 1u);
    EXPECT_EQ(scene.materialCount, 2u);
    EXPECT_EQ(scene.meshCount, 2u);
    EXPECT_EQ(scene.lightCount, 2u);
    EXPECT_EQ(scene.pathCount, 2u);
    EXPECT_EQ(scene.meshes[1].indexCount, 6u);
    EXPECT_EQ(scene.meshes[1].vertexCount, 4u);
    EXPECT_EQ(scene.meshes[1].materialIndex, 1u);
    EXPECT_EQ(scene.paths[1].id, 1u);
    // Loading leaves triangles and nodes empty; they are not part of the blob's records.
    EXPECT_EQ(scene.triangles, nullptr);
    EXPECT_EQ(scene.nodes, nullptr);
}

TEST(SceneLoader, RefusesToLoadIntoASceneThatHoldsRecords)
{
    std::vector<uint8_t> blob = writeBlob(smallScene());
    Scene scene;
    loadBlob(blob, scene);
    // The refusal is a logic_error and not a ContentError, as the mistake lies with the caller and
    // not with the blob.
    EXPECT_THROW(loadBlob(blob, scene), std::logic_error);
}

TEST(SceneLoader, PaletteColoursMoveIntoTheTopOfEachByte)
{
    struct Case {
        uint16_t colour;
        uint32_t texel;
    };
    // Five bits per channel move up by three: 31 becomes 248 and 1 becomes 8. The low bits of a
    // byte stay 0, so full white is 0xF8F8F8 and not 0xFFFFFF.
    const Case cases[] = {
        {0x7FFF, 0xF8F8F8},  // 248 in every channel
        {0x8000, 0x000000},  // bit 15 has no effect
        {0xFFFF, 0xF8F8F8},
        {0x001F, 0x0000F8},  // red lands in the low byte
        {0x03E0, 0x00F800},
        {0x7C00, 0xF80000},
        {0x0421, 0x080808},  // 1 in each channel
    };
    SceneSpec spec = smallScene();
    TextureSpec texture{uint8_t(std::size(cases)), 1, {}, {}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        texture.palette.push_back(cases[i].colour);
        // The texels run backwards through the palette, texel 0 using entry 6, so that mixing up
        // position and palette index shows.
        texture.texels.push_back(uint8_t(std::size(cases) - 1 - i));
    }
    spec.textures = {texture};
    Scene scene;
    loadBlob(writeBlob(spec), scene);
    const Texture& loaded = scene.textures[0];
    ASSERT_EQ(loaded.width, std::size(cases));
    ASSERT_EQ(loaded.height, 1u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(loaded.palette[i], cases[i].texel) << std::hex << cases[i].colour;
        // Texel 6 - i holds palette index i, so it must show the same colour as entry i.
        EXPECT_EQ(loaded.texels[std::size(cases) - 1 - i], cases[i].texel) << std::hex << cases[i].colour;
    }
}

TEST(SceneLoader, TexelsAreStoredRowByRow)
{
    SceneSpec spec = smallScene();
    // Width and height differ, and the second row mirrors the first. Reading by columns would give
    // 0, 0xF800, 0xF8 at the start instead of 0, 0xF8, 0xF800.
    spec.textures = {{3, 2, {0x0000, 0x001F, 0x03E0}, {0, 1, 2, 2, 1, 0}}};
    Scene scene;
    loadBlob(writeBlob(spec), scene);
    const uint32_t expected[] = {0, 0xF8, 0xF800, 0xF800, 0xF8, 0};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(scene.textures[0].texels[i], expected[i]) << "texel " << i;
}

// One material as its three stored words and the values they must decode to. Within a word the
// lowest nibble is red, then green, then blue. The top nibble of shadow is the glow, that of
// highlight the exponent, each in fifteenths.
struct MaterialCase {
    const char* name;
    uint16_t shadow, lit, highlight;
    float glow;
    Vec3 ambient, diffuse, specular;
    float exponent;
};

class MaterialDecoding : public testing::TestWithParam<MaterialCase> {};

TEST_P(MaterialDecoding, GivesTheDesignedColours)
{
    const MaterialCase& c = GetParam();
    SceneSpec spec = smallScene();
    // Material 1 is the untextured one, and index 255 keeps it so; the mesh that uses it has no u
    // and v bytes and would be misread otherwise.
    spec.materials[1] = {c.shadow, c.lit, c.highlight, 255};
    Scene scene;
    loadBlob(writeBlob(spec), scene);
    const Material& m = scene.materials[1];
    // Fifteenths have no exact float form, so the results may differ in the last digits.
    const float tolerance = 1e-6f;
    EXPECT_NEAR(m.glow, c.glow, tolerance);
    EXPECT_NEAR(m.exponent, c.exponent, tolerance);
    const Vec3 got[] = {m.ambient, m.diffuse, m.specular};
    const Vec3 want[] = {c.ambient, c.diffuse, c.specular};
    const char* names[] = {"ambient", "diffuse", "specular"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k].x, want[k].x, tolerance) << names[k];
        EXPECT_NEAR(got[k].y, want[k].y, tolerance) << names[k];
        EXPECT_NEAR(got[k].z, want[k].z, tolerance) << names[k];
    }
    EXPECT_EQ(m.texture, nullptr);
}

// In full_exponent the red nibbles are 3, 5 and 11: ambient 3/15, diffuse (5 - 3)/15 = 2/15,
// specular (11 - 5)/15 = 6/15. The case names become part of the test names and so must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Words, MaterialDecoding,
    testing::Values(
        // Glowing: diffuse = lit * (1 + glow); ambient and specular stay as read.
        MaterialCase{"glowing_red", 0xF00F, 0x000F, 0x1234, 1.0f, {1, 0, 0}, {2, 0, 0}, {4 / 15.f, 3 / 15.f, 2 / 15.f},
                     1 / 15.f},
        MaterialCase{"faint_glow", 0x1000, 0x0F0F, 0x0000, 1 / 15.f, {0, 0, 0}, {16 / 15.f, 0, 16 / 15.f}, {0, 0, 0}, 0},
        // Lit: the cumulative colours become increments, without clamping.
        MaterialCase{"darker_lit_colour", 0x0222, 0x0000, 0x0DDD, 0, {2 / 15.f, 2 / 15.f, 2 / 15.f},
                     {-2 / 15.f, -2 / 15.f, -2 / 15.f}, {13 / 15.f, 13 / 15.f, 13 / 15.f}, 0},
        MaterialCase{"full_exponent", 0x0123, 0x0555, 0xF9AB, 0, {3 / 15.f, 2 / 15.f, 1 / 15.f},
                     {2 / 15.f, 3 / 15.f, 4 / 15.f}, {6 / 15.f, 5 / 15.f, 4 / 15.f}, 1.0f}),
    [](const testing::TestParamInfo<MaterialCase>& info) { return std::string(info.param.name); });

// A full nibble must give 1.0f itself. A value slightly off would pass the tolerance in
// MaterialDecoding but fails these exact comparisons.
TEST(SceneLoader, FifteenNibblesMakeExactlyOne)
{
    SceneSpec spec = smallScene();
    spec.materials[1] = {0xF00F, 0x000F, 0xF000, 255};
    Scene scene;
    loadBlob(writeBlob(spec), scene);
    EXPECT_EQ(scene.materials[1].glow, 1.0f);
    EXPECT_EQ(scene.materials[1].exponent, 1.0f);
    EXPECT_EQ(scene.materials[1].diffuse, (Vec3{2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(scene.materials[1].ambient.y, 0.0f);
}

TEST(SceneLoader, TextureIndexNotBelowTheCountMeansNoTexture)
{
    SceneSpec spec = smallScene();
    // With two textures the highest valid index is 1, so 2 tests the limit itself and not just the
    // usual 255.
    spec.textures.push_back(spec.textures[0]);
    spec.materials[1].textureIndex = 2;  // == texture count
    Scene scene;
    loadBlob(writeBlob(spec), scene);
    EXPECT_EQ(scene.materials[0].texture, &scene.textures[0]);
    EXPECT_EQ(scene.materials[1].texture, nullptr);
    EXPECT_EQ(textureAt(scene, 1), &scene.textures[1]);
    EXPECT_EQ(textureAt(scene, 2), nullptr);
    EXPECT_EQ(textureAt(scene, 255), nullptr);
}

// A mesh whose single triangle uses the first, the last and the second vertex.
MeshSpec meshWithVertices(uint32_t vertexCount, uint8_t materialIndex, bool textured)
{
    MeshSpec mesh;
    mesh.materialIndex = materialIndex;
    mesh.origin = {-1.0f, 0.0f, 2.0f};
    mesh.scale = 10.0f;
    for (uint32_t i = 0; i < vertexCount; ++i) {
        // Position bytes wrap at 256, so z carries the high part of the number: vertex 255 has x
        // 255 and z 0, vertex 256 has x 0 and z 1. The last vertex can thus be told from one 256
        // places earlier.
        mesh.positions.push_back(uint8_t(i));
        mesh.positions.push_back(uint8_t(255 - i % 256));
        mesh.positions.push_back(uint8_t(i >> 8));
        // The flag must agree with the material: one with a texture makes the loader expect two
        // more bytes per vertex.
        if (textured) {
            mesh.texCoords.push_back(uint8_t(i));
            mesh.texCoords.push_back(255);
        }
    }
    // Needs at least two vertices, as index 1 is used. The last index is the largest the mesh can
    // hold, which is what the width must be wide enough for.
    mesh.indices = {0, vertexCount - 1, 1};
    return mesh;
}

TEST(SceneLoader, IndicesAreBytesUpTo256VerticesAnd16BitsFrom257)
{
    struct Case {
        uint32_t vertexCount;
        uint32_t indexBytes;
    };
    for (Case c : {Case{256, 1}, Case{257, 2}, Case{255, 1}, Case{1000, 2}}) {
        SceneSpec spec = smallScene();
        spec.meshes = {meshWithVertices(c.vertexCount, 1, false)};
        std::vector<uint8_t> blob = writeBlob(spec);
        // Header 7, texture 11, materials 2 x 7, then the mesh's 21-byte head.
        const size_t indexStart = 7 + 11 + 14 + 21;
        // 256 vertices end at index 255, which still fits in a byte; 257 end at 256, which does
        // not. Wide indices are stored low byte first, so the second one sits at offsets 2 and 3.
        uint32_t last = c.vertexCount - 1;
        if (c.indexBytes == 1)
            EXPECT_EQ(blob[indexStart + 1], last);
        else
            EXPECT_EQ(blob[indexStart + 2] | blob[indexStart + 3] << 8, int(last));
        Scene scene;
        // A wrong index width would shift everything behind the indices, so stopping exactly at
        // the end is part of the check.
        EXPECT_EQ(loadBlob(blob, scene), blob.size());
        const Mesh& mesh = scene.meshes[0];
        ASSERT_EQ(mesh.indexCount, 3u);
        EXPECT_EQ(mesh.indices[0], 0u);
        EXPECT_EQ(mesh.indices[1], last) << c.vertexCount << " vertices";
        EXPECT_EQ(mesh.indices[2], 1u);
        ASSERT_EQ(mesh.vertexCount, c.vertexCount);
        // The bytes after the indices are the vertices: the last one decodes correctly.
        EXPECT_FLOAT_EQ(mesh.vertices[last].x, float(last % 256) * 10.0f / 255.0f - 1.0f);
        // With 1000 vertices the last is 999: x byte 231 and z byte 3, so z is 3 * 10 / 255 + 2,
        // about 2.118.
        EXPECT_FLOAT_EQ(mesh.vertices[last].z, float(last >> 8) * 10.0f / 255.0f + 2.0f);
    }
}

TEST(SceneLoader, VerticesDecodeOverOriginAndScale)
{
    SceneSpec spec = smallScene();
    // The same positions twice, once with a texture and once without, so the two meshes differ
    // only in their u and v bytes.
    spec.meshes = {meshWithVertices(3, 0, true), meshWithVertices(3, 1, false)};
    std::vector<uint8_t> blob = writeBlob(spec);
    Scene scene;
    EXPECT_EQ(loadBlob(blob, scene), blob.size());
    const MeshVertex* textured = scene.meshes[0].vertices;
    const MeshVertex* plain = scene.meshes[1].vertices;
    // Byte 0 gives the origin exactly.
    EXPECT_EQ(textured[0].x, -1.0f);
    EXPECT_EQ(textured[0].z, 2.0f);
    EXPECT_FLOAT_EQ(textured[0].y, 10.0f);  // byte 255: origin + scale
    EXPECT_FLOAT_EQ(textured[2].x, -1.0f + 2.0f * 10.0f / 255.0f);
    EXPECT_FLOAT_EQ(textured[2].u, 2.0f / 255.0f);
    EXPECT_FLOAT_EQ(textured[2].v, 1.0f);
    EXPECT_EQ(textured[0].u, 0.0f);
    // Without a texture there are no u and v bytes, and u = v = 0.
    for (int i = 0; i < 3; ++i) {
        // The shared positions must decode alike, which fails if the loader steps over u and v
        // bytes that are not there.
        EXPECT_EQ(plain[i].x, textured[i].x);
        EXPECT_EQ(plain[i].y, textured[i].y);
        EXPECT_EQ(plain[i].u, 0.0f);
        EXPECT_EQ(plain[i].v, 0.0f);
    }
}

TEST(SceneLoader, LightsKeepTheirFieldsAndNoOccluder)
{
    std::vector<uint8_t> blob = writeBlob(smallScene());
    Scene scene;
    loadBlob(blob, scene);
    EXPECT_EQ(scene.lights[0].position, (Vec3{1, 2, 3}));
    EXPECT_EQ(scene.lights[0].colour, (Vec3{1, 0.5f, 0.25f}));
    EXPECT_EQ(scene.lights[0].pathIndex, 1u);
    EXPECT_EQ(scene.lights[1].pathIndex, LIGHT_STANDS_STILL);
    // The cached occluder is not stored in the blob; it must start as null and not as leftover
    // memory.
    EXPECT_EQ(scene.lights[1].cachedOccluder, nullptr);
}

TEST(SceneLoader, PathStepsAre240UnitsEach)
{
    SceneSpec spec = smallScene();
    // The id 9 differs from the path's place in the list, which shows that it is read and not
    // counted. Five keys need four steps, and 255 is the largest a byte can hold.
    spec.paths[1] = {9, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {5, 1, 255, 2}};
    Scene scene;
    loadBlob(writeBlob(spec), scene);
    const Path& path = scene.paths[1];
    ASSERT_EQ(path.keyCount, 5u);
    EXPECT_EQ(path.id, 9u);
    // Running sums of step * 240: 5 gives 1200, 1 adds 240, 255 adds 61200 to reach 62640, and 2
    // adds 480.
    const uint32_t expected[] = {0, 1200, 1440, 62640, 63120};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(path.keyTimes[i], expected[i]) << "key " << i;
}

TEST(SceneLoader, PathAxesSpanTheirMinimumAndMaximum)
{
    SceneSpec spec = smallScene();
    // x runs over [-3, 5]; y is the same for every key; z takes two values.
    spec.paths[0] = {0, {{-3, 7.5f, 1}, {5, 7.5f, 1}, {1, 7.5f, 2}}, {1, 1}};
    Scene scene;
    loadBlob(writeBlob(spec), scene);
    const Vec3* p = scene.paths[0].positions;
    EXPECT_EQ(p[0].x, -3.0f);  // q = 0 gives the minimum exactly
    EXPECT_FLOAT_EQ(p[1].x, 5.0f);
    // x = 1 is halfway through the range of 8, between two of the 65535 steps, so one step of
    // error is allowed.
    EXPECT_NEAR(p[2].x, 1.0f, 8.0f / 65535);
    // A range of 0 must not lead to a division by zero on the way: each key has to come back as
    // exactly 7.5.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p[i].y, 7.5f) << "key " << i;  // minimum = maximum
    EXPECT_EQ(p[0].z, 1.0f);
    EXPECT_FLOAT_EQ(p[2].z, 2.0f);
}

}  // namespace
