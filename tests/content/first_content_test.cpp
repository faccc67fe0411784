// The first content, kept as a small test scene: its tool writes the same
// blob every time, and the blob is a scene the show can run: lights on their
// paths, camera and lights inside the room, a song after the scene and one
// zero byte at the end. The committed blob is the show's, checked against its
// compiler in the tools tests; here only that the program embeds it unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "assets/content_blob.h"
#include "music/song_loader.h"
#include "scene_fixture.h"

namespace {

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const std::string committedBlob = std::string(SHADESHOW_SOURCE_DIR) + "/assets/content.bin";

std::vector<uint8_t> runFirstContentTool(const std::string& name)
{
    // ctest runs each test in a process of its own, several at once: the file
    // name must not be shared between them.
    std::string output = testing::TempDir() + std::to_string(std::random_device()()) + "-" + name;
    std::string command = std::string(SHADESHOW_BUILD_DIR) + "/tools/make_first_content \"" + output + "\" > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<uint8_t> bytes = readFile(output);
    std::remove(output.c_str());
    return bytes;
}

// Written once for all tests of the first content.
const std::vector<uint8_t>& firstContent()
{
    static const std::vector<uint8_t> bytes = runFirstContentTool("first_content.bin");
    return bytes;
}

TEST(FirstContent, ToolWritesTheSameBlobEveryTime)
{
    ASSERT_FALSE(firstContent().empty());
    EXPECT_TRUE(runFirstContentTool("first_content_again.bin") == firstContent());
}

TEST(FirstContent, TheProgramEmbedsTheCommittedBlob)
{
    std::vector<uint8_t> committed = readFile(committedBlob);
    ASSERT_EQ(CONTENT_BLOB_SIZE, committed.size());
    EXPECT_TRUE(std::equal(committed.begin(), committed.end(), CONTENT_BLOB));
}

class FirstContentScene : public testing::Test {
protected:
    void SetUp() override { loadScene(reader, scene); }
    ContentReader reader{firstContent().data(), uint32_t(firstContent().size())};
    Scene scene;
};

TEST_F(FirstContentScene, SongFollowsTheSceneAndOneZeroByteEndsTheBlob)
{
    Song song;
    loadSong(reader, song);
    EXPECT_EQ(reader.cursor, firstContent().size() - 1);
    EXPECT_EQ(firstContent().back(), 0);
    ASSERT_GE(song.trackCount, 1);
    EXPECT_GT(song.tracks[0].noteCount, 0);
}

TEST_F(FirstContentScene, FourColouredLightsFollowPathsFourTwoThreeAndFive)
{
    ASSERT_EQ(scene.lightCount, 4u);
    const uint32_t paths[] = {4, 2, 3, 5};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(scene.lights[i].pathIndex, paths[i]) << "light " << i;
    auto strongest = [](Vec3 c) { return c.x > c.y && c.x > c.z ? 0 : c.y > c.z ? 1 : 2; };
    EXPECT_EQ(strongest(scene.lights[0].colour), 2) << "blue";
    EXPECT_EQ(strongest(scene.lights[1].colour), 0) << "red";
    EXPECT_EQ(strongest(scene.lights[2].colour), 1) << "green";
    Vec3 white = scene.lights[3].colour;
    EXPECT_TRUE(white.x == white.y && white.y == white.z && white.x > 0.5f) << "white";
}

TEST_F(FirstContentScene, HasTexturedAndGlowingMaterials)
{
    bool textured = false, glowing = false;
    for (uint32_t i = 0; i < scene.materialCount; ++i) {
        textured = textured || scene.materials[i].texture != nullptr;
        glowing = glowing || scene.materials[i].glow != 0.0f;
    }
    EXPECT_TRUE(textured);
    EXPECT_TRUE(glowing);
    uint32_t triangles = 0;
    for (uint32_t i = 0; i < scene.meshCount; ++i)
        triangles += scene.meshes[i].indexCount / 3;
    EXPECT_GT(triangles, 100u);
}

TEST_F(FirstContentScene, CameraFlightLastsAboutThirtySeconds)
{
    // 2.25 path units per millisecond: 30 s are 67,500 units.
    const Path& eye = scene.paths[0];
    const Path& target = scene.paths[1];
    uint32_t end = eye.keyTimes[eye.keyCount - 1];
    EXPECT_GE(end, 60000u);
    EXPECT_LE(end, 75000u);
    EXPECT_EQ(target.keyTimes[target.keyCount - 1], end);
}

// Every ray must hit something, and a light's glow sphere (radius 3) must have
// a surface behind it: eye and lights stay inside the room, 3 units off its walls.
TEST_F(FirstContentScene, EyeAndLightsStayInsideTheRoom)
{
    const MeshVertex& first = scene.meshes[0].vertices[0];
    Vec3 low = {first.x, first.y, first.z}, high = low;
    for (uint32_t m = 0; m < scene.meshCount; ++m)
        for (uint32_t i = 0; i < scene.meshes[m].vertexCount; ++i) {
            const MeshVertex& v = scene.meshes[m].vertices[i];
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
    for (uint32_t p : {0u, 2u, 3u, 4u, 5u}) {
        const Path& path = scene.paths[p];
        for (uint32_t k = 0; k < path.keyCount; ++k) {
            Vec3 q = path.positions[k];
            EXPECT_TRUE(q.x > low.x + 3 && q.y > low.y + 3 && q.z > low.z + 3 && q.x < high.x - 3 &&
                        q.y < high.y - 3 && q.z < high.z - 3)
                << "path " << p << " key " << k << " at (" << q.x << ", " << q.y << ", " << q.z << ")";
        }
    }
}

}  // namespace
