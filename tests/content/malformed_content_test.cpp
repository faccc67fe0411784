// Malformed scenes: each is refused with a one-line message naming the record
// and the value, by the loader and, before that, by the writer's own checks.
#include <gtest/gtest.h>

#include <functional>

#include "scene_fixture.h"

namespace {

// Breaks a valid small scene in one way at a time and checks that both ends of the format refuse
// it with the expected message. Each table row runs twice: once written unchecked and then loaded,
// once handed to writeScene, which must throw and leave the blob as it was. After that, a valid
// blob is cut at each shorter length, and the record named in the error may only move forward
// through the stream. The expected messages and byte offsets rest on the contents of smallScene,
// so a change to that scene changes them too.
struct MalformedCase {
    const char* name;
    std::function<void(SceneSpec&)> breakIt;
    const char* loaderMessage;
    const char* writerMessage;  // what writeScene says about the same description
};

// A mesh of `vertexCount` vertices for material 1 (no texture) with one triangle.
MeshSpec plainMesh(uint32_t vertexCount, std::vector<uint32_t> indices)
{
    MeshSpec mesh;
    mesh.materialIndex = 1;
    mesh.scale = 1.0f;
    // Three position bytes per vertex, all equal: the shape is flat to a point, but these cases
    // only look at the indices. The cast widens the count before it is used as a size.
    mesh.positions.assign(3 * size_t(vertexCount), 7);
    mesh.indices = std::move(indices);
    return mesh;
}

// Limits are tested close to the edge. smallScene has two materials, so material index 2 is the
// lowest bad one; a light may name path 0, path 1 or the still value 6, so 2 and 7 must both fail.
const MalformedCase malformedCases[] = {
    {"texture_width_0", [](SceneSpec& s) { s.textures[0] = {0, 2, {0x7FFF}, {}}; },
     "texture 0: size 0 x 2, both must be at least 1", nullptr},
    {"texture_height_0", [](SceneSpec& s) { s.textures[0] = {3, 0, {0x7FFF}, {}}; },
     "texture 0: size 3 x 0, both must be at least 1", nullptr},
    {"texel_index_at_palette_size", [](SceneSpec& s) { s.textures[0].texels[3] = 2; },
     "texture 0: texel index 2 >= palette size 2", nullptr},
    {"texels_without_palette", [](SceneSpec& s) { s.textures[0].palette.clear(); },
     "texture 0: texel index 0 >= palette size 0", nullptr},
    {"material_index_at_count", [](SceneSpec& s) { s.meshes[1].materialIndex = 2; },
     "mesh 1: material index 2 >= material count 2", nullptr},
    {"byte_vertex_index_at_count", [](SceneSpec& s) { s.meshes[1].indices[4] = 4; },
     "mesh 1: vertex index 4 >= vertex count 4", nullptr},
    {"wide_vertex_index_past_count",
     [](SceneSpec& s) {
         // smallScene has two meshes, so resize adds eleven plain ones and number 12 is then
         // replaced. Its 300 vertices need 16-bit indices, which the four-vertex row above does
         // not reach; index 299 is valid and 300 is the first that is not.
         s.meshes.resize(13, plainMesh(3, {0, 1, 2}));
         s.meshes[12] = plainMesh(300, {0, 1, 2, 299, 300, 1});
     },
     "mesh 12: vertex index 300 >= vertex count 300", nullptr},
    {"path_with_one_key", [](SceneSpec& s) { s.paths[1] = {1, {{1, 2, 3}}, {}}; },
     "path 1: key count 1, at least 2 needed", nullptr},
    {"path_with_no_key", [](SceneSpec& s) { s.paths[0] = {0, {}, {}}; },
     "path 0: key count 0, at least 2 needed", nullptr},
    {"last_key_time_0", [](SceneSpec& s) { s.paths[0].steps = {0, 0}; },
     "path 0: last key time 0, the path never moves on", "path 0: step 0 is 0, keys must move on in time"},
    {"light_on_missing_path", [](SceneSpec& s) { s.lights[1].pathIndex = 2; },
     "light 1: path index 2 is neither 6 nor below path count 2", nullptr},
    {"light_path_index_7", [](SceneSpec& s) { s.lights[0].pathIndex = 7; },
     "light 0: path index 7 is neither 6 nor below path count 2", nullptr},
    {"no_path_1", [](SceneSpec& s) { s.paths.pop_back(); },
     "scene header: path count 1, the camera needs paths 0 and 1", nullptr},
    {"no_paths", [](SceneSpec& s) { s.paths.clear(); },
     "scene header: path count 0, the camera needs paths 0 and 1", nullptr},
};

class MalformedScene : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedScene, LoaderRefusesItNamingRecordAndValue)
{
    SceneSpec spec = smallScene();
    GetParam().breakIt(spec);
    // The unchecked writer is needed here: writeScene would throw on this description and the
    // loader would never see the bytes.
    std::vector<uint8_t> blob = writeBlobUnchecked(spec);
    Scene scene;
    try {
        loadBlob(blob, scene);
        FAIL() << "loaded";
    } catch (const WrongFileVersion&) {
        // WrongFileVersion is also a ContentError, so its handler must stand before the general
        // one or this case would never be told apart.
        FAIL() << "refused as a wrong version";
    } catch (const ContentError& error) {
        EXPECT_STREQ(error.what(), GetParam().loaderMessage);
    }
}

TEST_P(MalformedScene, WriterRefusesTheSameDescription)
{
    SceneSpec spec = smallScene();
    GetParam().breakIt(spec);
    // The blob starts with two bytes of its own because writeScene appends: a throw halfway
    // through would show as extra bytes behind them.
    std::vector<uint8_t> blob = {1, 2};
    try {
        writeScene(blob, spec);
        FAIL() << "written";
    } catch (const std::invalid_argument& error) {
        // A null writerMessage means that both sides use the same words. Only the row with zero
        // steps differs: the writer names the first zero step, the loader the last key time.
        const char* expected = GetParam().writerMessage ? GetParam().writerMessage : GetParam().loaderMessage;
        EXPECT_STREQ(error.what(), expected);
    }
    EXPECT_EQ(blob, (std::vector<uint8_t>{1, 2})) << "nothing may be appended";
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedScene, testing::ValuesIn(malformedCases),
                         [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// The record a message names, as (position in stream order, index); {-1, 0} if none.
std::pair<int, int> namedRecord(const std::string& message)
{
    // The position in this array is the order of the records in the stream, which makes the
    // returned pairs comparable. The numbered kinds end in a space so that only digits may follow.
    static const char* kinds[] = {"scene header", "texture ", "material ", "mesh ", "light ", "path "};
    size_t end = message.find(": content ends early: ");
    if (end == std::string::npos || message.find('\n') != std::string::npos)
        return {-1, 0};
    std::string record = message.substr(0, end);
    if (record == kinds[0])
        return {0, 0};
    for (int k = 1; k < 6; ++k) {
        std::string kind = kinds[k];
        // The size check makes sure that at least one digit follows the kind, since stoi throws on
        // an empty string. "mesh 1" gives {3, 1}; "mesh " or "mesh 1x" falls through to {-1, 0}.
        if (record.rfind(kind, 0) == 0 && record.size() > kind.size() &&
            record.find_first_not_of("0123456789", kind.size()) == std::string::npos)
            return {k, std::stoi(record.substr(kind.size()))};
    }
    return {-1, 0};
}

TEST(TruncatedScene, EveryCutIsRefusedByTheRecordItFallsIn)
{
    std::vector<uint8_t> blob = writeBlob(smallScene());
    // Pairs compare by kind first and index second, so {3, 1} comes before {4, 0}. Longer cuts may
    // name the same record again or a later one, but not an earlier one.
    std::pair<int, int> previous = {0, 0};
    for (size_t length = 0; length < blob.size(); ++length) {
        // The cut is a copy of exactly that length, so the rest of the scene does not lie behind
        // it for a stray read to find.
        std::vector<uint8_t> cut(blob.begin(), blob.begin() + length);
        ContentReader reader(cut.data(), uint32_t(cut.size()));
        Scene scene;
        try {
            loadScene(reader, scene);
            ADD_FAILURE() << "a scene cut to " << length << " bytes loaded";
        } catch (const ContentError& error) {
            std::pair<int, int> record = namedRecord(error.what());
            ASSERT_NE(record.first, -1) << error.what();
            EXPECT_GE(record, previous) << "cut at " << length << ": " << error.what();
            previous = record;
            // A refused read must not have moved the cursor past the end.
            EXPECT_LE(reader.cursor, cut.size());
        }
    }
    EXPECT_EQ(previous, std::make_pair(5, 1)) << "the last cuts fall in path 1";
}

TEST(TruncatedScene, MessagesGiveOffsetAndSize)
{
    std::vector<uint8_t> blob = writeBlob(smallScene());
    struct Case {
        size_t length;
        std::string message;
    };
    // Each length leaves the first missing byte at a known place: 7 bytes hold just the scene
    // header, so the width of texture 0 is what cannot be read.
    const Case cases[] = {
        {0, "scene header: content ends early: 1-byte value at offset 0 of 0"},
        {7, "texture 0: content ends early: 1-byte value at offset 7 of 7"},
        // Texture 0's palette is read; its four texel bytes are checked before allocation.
        {14, "texture 0: content ends early: 4 bytes of texels at offset 14 of 14"},
        // The two paths take the last 47 + 40 bytes; light 1 ends with its path index byte.
        {blob.size() - 88, "light 1: content ends early: 1-byte value at offset " + std::to_string(blob.size() - 88) +
                               " of " + std::to_string(blob.size() - 88)},
        // Path 1's 37 bytes of steps and axes are checked at once, after its id and key count.
        {blob.size() - 1, "path 1: content ends early: 37 bytes of path data at offset " +
                              std::to_string(blob.size() - 37) + " of " + std::to_string(blob.size() - 1)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> cut(blob.begin(), blob.begin() + c.length);
        Scene scene;
        try {
            loadBlob(cut, scene);
            ADD_FAILURE() << "loaded at " << c.length;
        } catch (const ContentError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(TruncatedScene, ForgedCountsAllocateNothingTheBlobCannotFill)
{
    // A 255 x 255 texture announced by two forged bytes of a small blob.
    SceneSpec spec = smallScene();
    std::vector<uint8_t> blob = writeBlob(spec);
    // The header takes bytes 0 to 6, so the first texture starts at 7. Patching the finished blob
    // keeps the four real texel bytes, far fewer than the 255 * 255 = 65025 now announced.
    blob[7] = 255;  // texture 0 width
    blob[8] = 255;  // texture 0 height
    Scene scene;
    try {
        loadBlob(blob, scene);
        ADD_FAILURE() << "loaded";
    } catch (const ContentError& error) {
        // A result of 0 from find means that the message starts with this text; the offset and
        // size after it are left open.
        EXPECT_EQ(std::string(error.what()).find("texture 0: content ends early: 65025 bytes of texels"), 0u)
            << error.what();
    }
    // The texture array exists by now, but the size check comes before the texel allocation, so
    // the pointer must still be null.
    EXPECT_EQ(scene.textures[0].texels, nullptr);
}

}  // namespace
