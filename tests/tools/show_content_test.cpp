// The show as committed: its sources compile to assets/content.bin byte for
// byte, the tool writes nothing when content breaks a limit, and the show
// has the scale, timing, camera and mix it is meant to have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "authoring_fixture.h"
#include "content/content_reader.h"
#include "content/scene_loader.h"
#include "driver/startup.h"
#include "music/song_loader.h"
#include "music/synthesiser.h"
#include "tools/authoring/show_compiler.h"

namespace {

// The directory is fixed at build time, so the tests find the assets from whatever directory they
// are run in.
const std::string SOURCE_DIR = SHADESHOW_SOURCE_DIR;

std::string readText(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A missing file gives an empty vector, so a caller that needs the file has to check for that, as
// the blob comparison does.
std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ShowSource committedSources()
{
    return {"scene.txt", readText(SOURCE_DIR + "/assets/show/scene.txt"), "score.txt",
            readText(SOURCE_DIR + "/assets/show/score.txt")};
}

// Compiled once for all tests of the committed show.
const CompiledShow& committedShow()
{
    // The static is built on the first call and lives until the program ends, so the tests may
    // keep references into it. If compiling throws, the calling test fails and the next call tries
    // again.
    static const CompiledShow show = compileShow(committedSources());
    return show;
}

uint32_t lastKeyTime(const PathSpec& path);

ShowSource secondSources()
{
    return {"scene.txt", readText(SOURCE_DIR + "/assets/second/scene.txt"), "score.txt",
            readText(SOURCE_DIR + "/assets/second/score.txt")};
}

const CompiledShow& secondShow()
{
    static const CompiledShow show = compileShow(secondSources());
    return show;
}

// A change to a show's sources, or to the compiler's output for them, fails here until the blob is
// written again with the command in the message.
TEST(ShowContent, SourcesCompileToTheCommittedBlobByteForByte)
{
    const struct {
        const CompiledShow& show;
        const char* sources;
        const char* blob;
    } shows[] = {{committedShow(), "show", "content.bin"}, {secondShow(), "second", "second.bin"}};
    for (const auto& s : shows) {
        const std::vector<uint8_t> committed = readBytes(SOURCE_DIR + "/assets/" + s.blob);
        ASSERT_FALSE(committed.empty()) << s.blob;
        // Sizes are compared on their own so that a failure prints both numbers. The contents are
        // compared as one bool, which keeps the bytes out of the log.
        EXPECT_EQ(s.show.blob.size(), committed.size()) << s.blob;
        EXPECT_TRUE(s.show.blob == committed) << "run: compile_show assets/" << s.sources << "/scene.txt assets/"
                                              << s.sources << "/score.txt assets/" << s.blob;
        EXPECT_EQ(s.show.warnings.size(), 0u) << s.blob << ": " << (s.show.warnings.empty() ? "" : s.show.warnings[0]);
    }
}

// What the second show is for: fine curved shapes by the tens of thousands
// of triangles, six named set-pieces on bar lines, and a song with headroom.
TEST(ShowContent, SecondShowHasFineCurvesSixChaptersAndASongWithHeadroom)
{
    // The checks go from the compiled records to the blob loaded back from its bytes, and then to
    // the sound made from the loaded song.
    const CompiledShow& show = secondShow();
    const SceneSpec& scene = show.scene.records;
    uint32_t triangles = 0, fine = 0;
    for (const MeshSpec& mesh : scene.meshes) {
        triangles += uint32_t(mesh.indices.size() / 3);
        // 48 * 2 * 6 = 576 triangles, what a ring of 48 segments with 6 sides has at two triangles
        // per patch.
        fine += mesh.indices.size() / 3 >= 48 * 2 * 6;  // a ring or sphere of 48 segments and more
    }
    EXPECT_GE(triangles, 20000u);
    EXPECT_LE(triangles, 30000u) << "more would slow the start-up past 0.3 s";
    EXPECT_GE(fine, 8u);
    EXPECT_EQ(scene.paths.size(), 5u);
    // A bar is 4320 path units, or 18 key steps of 240, so the camera path ends at 96 * 4320 =
    // 414720.
    EXPECT_EQ(lastKeyTime(scene.paths[0]), 96u * 4320u) << "96 bars";

    Scene loaded;
    Song song;
    loadContent(show.blob.data(), uint32_t(show.blob.size()), loaded, song);
    const char* names[] = {"Pearl", "Ring gate", "Shadow sweep", "Arcade", "Orrery", "Moon"};
    ASSERT_EQ(loaded.chapters.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(loaded.chapters[i].name, names[i]);
        // Chapters lie 16 bars apart at 1.92 s a bar, so the last of the six, index 5, starts at 5
        // * 16 * 1.92 = 153.6 s.
        EXPECT_FLOAT_EQ(loaded.chapters[i].startSeconds, float(i * 16 * 1.92)) << names[i];
    }
    ASSERT_EQ(show.song.records.tracks.size(), 4u);
    // The caller owns the returned samples and has to free them with delete[].
    int16_t* pcm = synthesiseSong(song);
    int peak = 0;
    for (int32_t i = 0; i < song.sampleCount; ++i)
        peak = std::max(peak, std::abs(int(pcm[i])));
    delete[] pcm;
    // The window has two sides: the upper bound keeps room below the 16-bit limit of 32767, the
    // lower one catches a song that is nearly silent.
    EXPECT_LT(peak, 30000);
    EXPECT_GT(peak, 10000);
}

// Runs the built tool through the shell with its output thrown away, so a test sees only the
// status: 0 for success, anything else for a failure.
int runTool(const std::string& arguments)
{
    const std::string command = std::string(SHADESHOW_BUILD_DIR) + "/tools/compile_show " + arguments + " 2> /dev/null > /dev/null";
    return std::system(command.c_str());
}

TEST(ShowContent, ToolWritesTheBlobOrNothingAtAll)
{
    const std::string dir = testing::TempDir();
    const std::string scene = dir + "show_scene.txt", score = dir + "show_score.txt", out = dir + "show_out.bin";
    // Each temporary stream closes at the end of its statement, so both files are complete on disk
    // before the tool reads them.
    std::ofstream(scene) << minimalScene();
    std::ofstream(score) << minimalScore();
    // An output left by an earlier run could make the test pass although the tool wrote nothing.
    std::remove(out.c_str());
    ASSERT_EQ(runTool(scene + " " + score + " " + out), 0);
    const CompiledShow expected = compileShow({"show_scene.txt", minimalScene(), "show_score.txt", minimalScore()});
    EXPECT_TRUE(readBytes(out) == expected.blob);
    EXPECT_EQ(expected.blob.back(), 0) << "the blob ends with one zero byte";

    // A material with a nibble past 15 is refused before anything is written.
    std::remove(out.c_str());
    // Opening the file again empties it first, so it holds the minimal scene plus the one bad
    // line.
    std::ofstream(scene) << minimalScene() << "material hot lit 16,0,0\n";
    EXPECT_NE(runTool(scene + " " + score + " " + out), 0);
    EXPECT_FALSE(std::ifstream(out).good());
    std::remove(scene.c_str());
    std::remove(score.c_str());
}

TEST(ShowContent, CameraPassingThroughAWallIsRefused)
{
    // The eye flies from z = -8 to z = 10 through a wall standing at z = 5.
    const std::string scene = minimalScene() + "wall plain from -10,5 to 10,5 y 0,10 faces left\n";
    // The replaced text is exactly 12 characters long and has to occur in the minimal scene. If
    // that key line changes there, find() returns npos and replace() throws.
    std::string text = scene;
    text.replace(text.find("key 1 0,5,-6"), 12, "key 1 0,5,10");
    const CompiledScene compiled = compileScene("scene.txt", text);
    const std::string collision = findCameraCollision(compiled);
    EXPECT_NE(collision.find("the camera's eye passes through mesh 5 (scene.txt:13 wall)"), std::string::npos)
        << collision;
    // compileScene accepted the same text above, and the collision is reported by a separate
    // search. compileShow includes that search and turns its result into an exception.
    EXPECT_THROW(compileShow({"scene.txt", text, "score.txt", minimalScore()}), AuthoringError);
    // With the original key the eye stops at z = -6, well before the wall at z = 5, and an empty
    // string means no collision.
    EXPECT_EQ(findCameraCollision(compileScene("scene.txt", scene)), "");
}

TEST(ShowContent, SceneHasTheScaleOfTheShippedContent)
{
    const SceneSpec& scene = committedShow().scene.records;
    EXPECT_GE(scene.textures.size(), 6u);
    EXPECT_LE(scene.textures.size(), 10u);
    for (const TextureSpec& t : scene.textures) {
        EXPECT_GE(t.width, 16);
        EXPECT_GE(t.height, 16);
        EXPECT_GE(t.palette.size(), 2u);
        EXPECT_LE(t.palette.size(), 7u);
    }
    uint32_t glowing = 0, textured = 0;
    for (const MaterialSpec& m : scene.materials) {
        // The top four bits of `shadow` decide whether a material counts as glowing.
        glowing += (m.shadow >> 12) != 0;
        // A material counts as textured only if its index names an existing texture. An index at
        // or past the end is left out.
        textured += m.textureIndex < scene.textures.size();
    }
    EXPECT_GE(scene.materials.size(), 16u);
    EXPECT_GE(glowing, 2u);
    EXPECT_GE(textured, 6u);
    uint32_t triangles = 0;
    for (const MeshSpec& mesh : scene.meshes)
        triangles += uint32_t(mesh.indices.size() / 3);
    EXPECT_GT(scene.meshes.size(), 100u);
    EXPECT_GE(triangles, 3000u);
    EXPECT_LE(triangles, 4500u);
}

// Keys store the distance to the key before them in steps of 240 units, so the last key's time is
// the sum of all steps. Steps 18 and 18 give 8640, two bars.
uint32_t lastKeyTime(const PathSpec& path)
{
    uint32_t time = 0;
    for (uint8_t step : path.steps)
        time += step * 240u;
    return time;
}

// Moves in a straight line between neighbouring keys and stays at the last position after the
// path's end. With a first step of 2 the segment lasts 480 units, so time 120 lies a quarter of
// the way along. A step of 0 is passed over, since `time < end` cannot hold for it, and so never
// divides by zero.
Vec3 pathAt(const PathSpec& path, uint32_t time)
{
    uint32_t start = 0;
    for (size_t k = 0; k + 1 < path.positions.size(); ++k) {
        const uint32_t end = start + path.steps[k] * 240u;
        if (time < end)
            return path.positions[k] + (path.positions[k + 1] - path.positions[k]) * (float(time - start) / float(end - start));
        start = end;
    }
    return path.positions.back();
}

TEST(ShowContent, FourColouredLightsFollowTheirPathsAndKeepClearOfTheCamera)
{
    const SceneSpec& scene = committedShow().scene.records;
    ASSERT_EQ(scene.paths.size(), 6u);
    // 95 bars of 4,320 units: the picture ends on the last bar line.
    EXPECT_EQ(lastKeyTime(scene.paths[0]), 410400u);
    EXPECT_EQ(lastKeyTime(scene.paths[1]), 410400u);
    for (const PathSpec& path : scene.paths)
        EXPECT_GE(path.positions.size(), 300u);
    ASSERT_EQ(scene.lights.size(), 4u);
    // The lights' order in the records differs from the order of their paths, and the colour
    // checks below rely on this order.
    const uint8_t paths[] = {4, 2, 3, 5};  // blue, red, green, white
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(scene.lights[i].pathIndex, paths[i]);
    EXPECT_GT(scene.lights[0].colour.z, scene.lights[0].colour.x);
    EXPECT_GT(scene.lights[1].colour.x, scene.lights[1].colour.y);
    EXPECT_GT(scene.lights[2].colour.y, scene.lights[2].colour.z);
    // A light's glowing sphere (radius 3) close to the eye would fill the screen.
    for (uint32_t time = 0; time <= 410400; time += 240)
        for (const LightSpec& light : scene.lights) {
            // Keys lie on multiples of 240, so this walk visits every key of both paths. The
            // distance runs from the eye to the light's centre: 15 leaves 12 to the surface of a
            // sphere of radius 3.
            const Vec3 gap = pathAt(scene.paths[0], time) - pathAt(scene.paths[light.pathIndex], time);
            ASSERT_GT(std::sqrt(dot(gap, gap)), 15.0f) << "light on path " << int(light.pathIndex) << " at " << time;
        }
}

TEST(ShowContent, TheSevenSetPiecesAreItsChaptersOnTheirBarLines)
{
    // Reads the committed blob itself, not a fresh compile, so the names and times checked are
    // those stored in the file.
    const std::vector<uint8_t> committed = readBytes(SOURCE_DIR + "/assets/content.bin");
    Scene scene;
    Song song;
    loadContent(committed.data(), uint32_t(committed.size()), scene, song);
    const struct {
        const char* name;
        int bar;  // counted from 0, as path keys count them
    } expected[] = {{"Start hall", 0}, {"Colonnade", 8}, {"Orbit room", 24}, {"Tunnel", 40},
                    {"City", 56},      {"Temple", 72},   {"Farewell", 84}};
    ASSERT_EQ(scene.chapters.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(scene.chapters[i].name, expected[i].name);
        // At 1.92 s a bar, City at bar 56 starts at 107.52 s.
        EXPECT_FLOAT_EQ(scene.chapters[i].startSeconds, float(expected[i].bar * 1.92)) << expected[i].name;
    }
}

TEST(ShowContent, SongHasFourVoicesAndItsMixNeverWraps)
{
    const CompiledShow& show = committedShow();
    const SongSpec& score = show.song.records;
    ASSERT_EQ(score.tracks.size(), 4u);
    for (const TrackSpec& track : score.tracks) {
        EXPECT_GE(track.partials.size(), 2u);
        EXPECT_LE(track.partials.size(), 6u);
        for (const NoteSpec& note : track.notes) {
            EXPECT_LE(note.octave, 3);
            EXPECT_TRUE(note.divisor == 1 || note.divisor == 2 || note.divisor == 4 || note.divisor == 8 ||
                        note.divisor == 16);
        }
    }
    // Load the song where the blob holds it, as the program does.
    Scene scene;
    Song song;
    // Both loaders advance the same cursor, so the scene has to be loaded first: the song begins
    // where the scene's data ends.
    ContentReader reader(show.blob.data(), uint32_t(show.blob.size()));
    loadScene(reader, scene);
    loadSong(reader, song);
    // Checked with ASSERT because the next line indexes the blob at the cursor.
    ASSERT_LT(reader.cursor, show.blob.size());
    EXPECT_EQ(show.blob[reader.cursor], 0) << "the song ends at the blob's end byte, the chapters after it";
    int16_t* pcm = synthesiseSong(song);
    int peak = 0;
    for (int32_t i = 0; i < song.sampleCount; ++i)
        peak = std::max(peak, std::abs(int(pcm[i])));
    delete[] pcm;
    EXPECT_LT(peak, 30000) << "the mix must keep headroom below 32,767";
    EXPECT_GT(peak, 10000) << "and still be heard";
    // A little longer than the picture's 182.4 s: the last notes release.
    EXPECT_GT(song.lengthMs, 184000.0);
    EXPECT_LT(song.lengthMs, 195000.0);
}

}  // namespace
