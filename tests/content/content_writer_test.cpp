// The writer's byte layout, its quantisation and what it refuses to write.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "scene_fixture.h"

namespace {

// Gives the writer small inputs and compares the bytes, the quantised mesh or the exception text
// with values worked out by hand. The field helpers come first, then the start of a whole blob,
// then quantiseMesh, which turns float vertices into the byte arrays of a MeshSpec. The refusal
// tests start from smallScene, which can be written as it is, and make one change to it. Changes
// that break the layout must stop both writeScene and writeSceneUnchecked, while the content rules
// at the end stop writeScene alone.
TEST(ContentWriter, FieldsAreLittleEndian)
{
    std::vector<uint8_t> out;
    putU8(out, 0xAB);
    putU16(out, 0x1234);
    putF32(out, 1.0f);
    putF32(out, -2.5f);
    // The fields follow each other without padding: 1 + 2 + 4 + 4 = 11 bytes. -2.5f is 0xC0200000,
    // so its sign byte comes last.
    EXPECT_EQ(out, (std::vector<uint8_t>{0xAB, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0}));
}

TEST(ContentWriter, ColourWordPutsRedInTheLowNibble)
{
    // Each component takes four bits: 1 + 2 * 16 + 3 * 256 + 4 * 4096 = 0x4321.
    EXPECT_EQ(colourWord(1, 2, 3, 4), 0x4321);
    EXPECT_EQ(colourWord(15, 0, 0, 15), 0xF00F);
    // The fourth component is 0 when left out.
    EXPECT_EQ(colourWord(13, 13, 13), 0x0DDD);
    // 15 is the largest value for four bits; 16 would spill into the next component.
    EXPECT_THROW(colourWord(16, 0, 0), std::invalid_argument);
    EXPECT_THROW(colourWord(0, 0, 0, 16), std::invalid_argument);
}

TEST(ContentWriter, HeaderHoldsVersionAndCounts)
{
    SceneSpec spec = smallScene();
    // 258 is 0x0102, so its two bytes differ and their order shows: 02, then 01. The 5 in front is
    // the version.
    spec.meshes.resize(258, spec.meshes[1]);
    std::vector<uint8_t> blob = writeBlob(spec);
    EXPECT_EQ(std::vector<uint8_t>(blob.begin(), blob.begin() + 7),
              (std::vector<uint8_t>{5, 1, 2, 0x02, 0x01, 2, 2}));
}

TEST(ContentWriter, WriteAppendsToWhatIsThere)
{
    std::vector<uint8_t> out = {9, 9};
    writeScene(out, smallScene());
    EXPECT_EQ(out[0], 9);
    // The version byte follows the two bytes that were already there.
    EXPECT_EQ(out[2], 5);
    EXPECT_EQ(out.size(), writeBlob(smallScene()).size() + 2);
}

TEST(QuantiseMesh, OriginIsTheMinimumCornerAndScaleTheLargestExtent)
{
    // With an extent of 10 one step is 10 / 255, so these two lie on either side of the middle
    // between steps 100 and 101.
    const float nearLow = 10.0f * 100.4f / 255.0f;   // 100.4 steps: rounds down
    const float nearHigh = 10.0f * 100.6f / 255.0f;  // 100.6 steps: rounds up, not truncated
    MeshSpec mesh = quantiseMesh(3, {{0, 0, 5, 0, 0}, {10, 2, 5, 0, 0}, {nearLow, 0, 7, 0, 0}, {nearHigh, -2, 5, 0, 0}},
                                 {0, 1, 2, 1, 3, 2}, false);
    EXPECT_EQ(mesh.materialIndex, 3);
    EXPECT_EQ(mesh.origin, (Vec3{0, -2, 5}));
    EXPECT_EQ(mesh.scale, 10.0f);  // x spans 10, y 4, z 2
    // One scale serves the three axes, so just x reaches 255. A byte is (value - origin) * 255 /
    // 10 rounded: y = 0 gives 2 * 25.5 = 51, y = 2 gives 102 and z = 7 gives 51.
    EXPECT_EQ(mesh.positions, (std::vector<uint8_t>{0, 51, 0, 255, 102, 0, 100, 51, 51, 101, 0, 0}));
    EXPECT_TRUE(mesh.texCoords.empty());
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
}

TEST(QuantiseMesh, TextureCoordinatesRoundToTheNearestByte)
{
    MeshSpec mesh = quantiseMesh(0, {{0, 0, 0, 0.5f, 1.0f}, {1, 0, 0, 0.0f, 0.1f}, {0, 1, 0, 0.999f, 0.002f}},
                                 {0, 1, 2}, true);
    // 0.5 * 255 = 127.5 becomes 128, 0.1 gives 25.5 and becomes 26, 0.999 gives 254.7 and becomes
    // 255, and 0.002 gives 0.51 and becomes 1.
    EXPECT_EQ(mesh.texCoords, (std::vector<uint8_t>{128, 255, 0, 26, 255, 1}));
}

TEST(QuantiseMesh, ASinglePointHasScaleZeroAndDecodesExactly)
{
    // The extent is 0, so dividing by it would be 0 / 0. With scale 0 and zero bytes, decoding
    // adds nothing to the origin.
    MeshSpec mesh = quantiseMesh(0, {{3, 4, 5, 0, 0}, {3, 4, 5, 0, 0}, {3, 4, 5, 0, 0}}, {0, 1, 2}, false);
    EXPECT_EQ(mesh.scale, 0.0f);
    EXPECT_EQ(mesh.origin, (Vec3{3, 4, 5}));
    EXPECT_EQ(mesh.positions, std::vector<uint8_t>(9, 0));
}

TEST(QuantiseMesh, RefusesTextureCoordinatesOutsideZeroToOne)
{
    // NaN compares false with both bounds, so asking whether a value is below 0 or above 1 would
    // let it through.
    for (float bad : {-0.01f, 1.01f, NAN}) {
        EXPECT_THROW(quantiseMesh(0, {{0, 0, 0, bad, 0}}, {}, true), std::invalid_argument) << bad;
        EXPECT_THROW(quantiseMesh(0, {{0, 0, 0, 0, bad}}, {}, true), std::invalid_argument) << bad;
        EXPECT_NO_THROW(quantiseMesh(0, {{0, 0, 0, bad, bad}}, {}, false)) << "u and v are dropped";
    }
}

struct LayoutCase {
    const char* name;
    // Makes a single thing wrong, since the message below is compared in full and a second error
    // could be reported instead.
    std::function<void(SceneSpec&)> breakIt;
    const char* message;
};

MeshSpec plainMesh(size_t vertexCount, size_t triangleCount)
{
    MeshSpec mesh;
    // Material 1 has no texture, so the mesh is right to have no texture coordinates.
    mesh.materialIndex = 1;
    mesh.positions.assign(3 * vertexCount, 0);
    // Index 0 is valid in any mesh with a vertex, so the tests can vary the counts alone.
    mesh.indices.assign(3 * triangleCount, 0);
    return mesh;
}

// What no blob of this format can hold: refused by both writers.
const LayoutCase layoutCases[] = {
    {"256_textures", [](SceneSpec& s) { s.textures.resize(256, s.textures[0]); },
     "scene: 256 textures, the format holds at most 255"},
    {"256_materials", [](SceneSpec& s) { s.materials.resize(256, s.materials[1]); },
     "scene: 256 materials, the format holds at most 255"},
    {"65536_meshes", [](SceneSpec& s) { s.meshes.resize(65536, s.meshes[1]); },
     "scene: 65536 meshes, the format holds at most 65535"},
    {"256_lights", [](SceneSpec& s) { s.lights.resize(256, s.lights[1]); },
     "scene: 256 lights, the format holds at most 255"},
    {"256_paths", [](SceneSpec& s) { s.paths.resize(256, s.paths[1]); },
     "scene: 256 paths, the format holds at most 255"},
    {"256_palette_colours", [](SceneSpec& s) { s.textures[0].palette.resize(256); },
     "texture 0: 256 palette colours, the format holds at most 255"},
    {"texels_not_width_by_height", [](SceneSpec& s) { s.textures[0].texels.pop_back(); },
     "texture 0: 3 texels for 2 x 2"},
    {"65536_vertices", [](SceneSpec& s) { s.meshes[1] = plainMesh(65536, 1); },
     "mesh 1: 65536 vertices, the format holds at most 65535"},
    {"65536_triangles", [](SceneSpec& s) { s.meshes[1] = plainMesh(3, 65536); },
     "mesh 1: 65536 triangles, the format holds at most 65535"},
    {"positions_not_three_per_vertex", [](SceneSpec& s) { s.meshes[1].positions.pop_back(); },
     "mesh 1: 11 position bytes, not three per vertex"},
    {"indices_not_three_per_triangle", [](SceneSpec& s) { s.meshes[1].indices.pop_back(); },
     "mesh 1: 5 indices, not three per triangle"},
    {"texture_coordinates_not_two_per_vertex", [](SceneSpec& s) { s.meshes[0].texCoords.pop_back(); },
     "mesh 0: 5 texture coordinate bytes for 3 vertices"},
    {"index_too_wide_for_a_byte", [](SceneSpec& s) { s.meshes[1].indices[0] = 256; },
     "mesh 1: vertex index 256 does not fit its byte"},
    {"index_too_wide_for_16_bits",
     [](SceneSpec& s) {
         // With 300 vertices the indices no longer fit a byte and take 16 bits, so 65536 is the
         // first value too wide for them.
         s.meshes[1] = plainMesh(300, 1);
         s.meshes[1].indices[2] = 65536;
     },
     "mesh 1: vertex index 65536 does not fit its 16 bits"},
    {"steps_not_one_less_than_keys", [](SceneSpec& s) { s.paths[0].steps.push_back(1); },
     "path 0: 3 steps for 3 keys"},
    {"65536_keys",
     [](SceneSpec& s) {
         // 65536 keys with 65535 steps keep the rule of one step fewer than keys, which leaves the
         // key count as the one error.
         s.paths[1].positions.resize(65536, Vec3{1, 2, 3});
         s.paths[1].steps.resize(65535, 1);
     },
     "path 1: 65536 keys, the format holds at most 65535"},
};

class UnrepresentableScene : public testing::TestWithParam<LayoutCase> {};

TEST_P(UnrepresentableScene, IsRefusedByBothWriters)
{
    SceneSpec spec = smallScene();
    GetParam().breakIt(spec);
    // Both writers have the same signature, so one loop calls them through a pointer, each with an
    // empty output of its own.
    for (auto write : {&writeScene, &writeSceneUnchecked}) {
        std::vector<uint8_t> out;
        try {
            write(out, spec);
            ADD_FAILURE() << "written";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), GetParam().message);
        }
        // The refusal comes before the first byte is added, so the caller's buffer stays as it
        // was.
        EXPECT_TRUE(out.empty());
    }
}

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Table, UnrepresentableScene, testing::ValuesIn(layoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Content the loader would misread or refuse, which only the checked writer stops.
TEST(ContentWriter, CheckedWriterRefusesWhatTheUncheckedOneWrites)
{
    struct Case {
        std::function<void(SceneSpec&)> breakIt;
        const char* message;
    };
    // Each change keeps the layout whole: mesh 1 has 4 vertices, for example, so 8 texture
    // coordinate bytes are the right number, and what is wrong is that its material has no
    // texture. A step of 0 would put two keys at the same time.
    const Case cases[] = {
        {[](SceneSpec& s) { s.version = 4; }, "scene: version 4, the loader reads version 5"},
        {[](SceneSpec& s) { s.meshes[0].texCoords.clear(); },
         "mesh 0: material 0 has a texture but the mesh has no texture coordinates"},
        {[](SceneSpec& s) { s.meshes[1].texCoords.assign(8, 0); },
         "mesh 1: material 1 has no texture but the mesh has texture coordinates"},
        {[](SceneSpec& s) { s.paths[1].steps[0] = 0; }, "path 1: step 0 is 0, keys must move on in time"},
    };
    for (const Case& c : cases) {
        SceneSpec spec = smallScene();
        c.breakIt(spec);
        std::vector<uint8_t> out;
        try {
            writeScene(out, spec);
            ADD_FAILURE() << "written: " << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // The same spec must pass here, which shows that it breaks a content rule and not the
        // layout.
        EXPECT_NO_THROW(writeSceneUnchecked(out, spec)) << c.message;
        EXPECT_FALSE(out.empty());
    }
}

}  // namespace
