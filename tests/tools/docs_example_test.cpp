// The one-room example of docs/authoring.md, taken from the docs as they are:
// it compiles without a warning, and the show it makes has pictures with
// something in them, so the docs cannot rot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/authoring/show_compiler.h"
#include "tools/authoring/source_text.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

// Gives "" for a file that cannot be opened, which the tests then report as a missing block.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of the one block fenced as ```INFO.
std::string fencedBlock(const std::string& text, const std::string& info)
{
    const std::string open = "```" + info + "\n";
    // The second search starts one character on, so it cannot find the same fence again. No block
    // and two blocks both give "", as it would be unclear which one the docs mean.
    const size_t start = text.find(open);
    if (start == std::string::npos || text.find(open, start + 1) != std::string::npos)
        return "";
    const size_t body = start + open.size();
    // The closing fence is looked for after the opening line, and the text keeps its last newline:
    // a block holding the line "box" gives "box\n".
    const size_t end = text.find("```", body);
    return end == std::string::npos ? "" : text.substr(body, end - body);
}

struct Example {
    std::string scene, score;
};

Example docsExample()
{
    const std::string docs = readText(std::string(SHADESHOW_SOURCE_DIR) + "/docs/authoring.md");
    return {fencedBlock(docs, "scene"), fencedBlock(docs, "score")};
}

TEST(DocsExample, CompilesWithoutAWarning)
{
    const Example example = docsExample();
    // Stops the test here, since compiling an empty text would give a message that says nothing
    // about the docs.
    ASSERT_FALSE(example.scene.empty()) << "docs/authoring.md needs one ```scene block";
    ASSERT_FALSE(example.score.empty()) << "docs/authoring.md needs one ```score block";
    // A mistake in the example throws out of compileShow and fails the test with the compiler's
    // message; warnings are reported one by one below.
    const CompiledShow show = compileShow({"scene.txt", example.scene, "score.txt", example.score});
    for (const std::string& warning : show.warnings)
        ADD_FAILURE() << warning;
    EXPECT_GE(show.scene.records.lights.size(), 2u);
    EXPECT_GE(show.song.records.tracks.size(), 3u);
}

// Two measures of whether a picture shows something: a blank one has a single colour, and one that
// looks into the dark has a large dark share.
struct PictureSpread {
    size_t colours = 0;
    double darkShare = 0;  // of pixels below 8 in every channel
};

// A picture that cannot be read gives 0 colours, which fails the caller's check on colours
// although its dark share of 0 would pass.
PictureSpread measurePng(const std::string& path)
{
    int width = 0, height = 0, channels = 0;
    // The final 3 asks for three bytes per pixel whatever the file holds, which the step of 3 * i
    // below relies on.
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    PictureSpread spread;
    if (!pixels)
        return spread;
    std::set<uint32_t> colours;
    size_t dark = 0;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = pixels + 3 * i;
        // Packs a pixel into one number so the set can count different ones: 1, 2, 3 becomes
        // 0x010203.
        colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        dark += p[0] < 8 && p[1] < 8 && p[2] < 8;
    }
    stbi_image_free(pixels);
    spread.colours = colours.size();
    spread.darkShare = double(dark) / double(count);
    return spread;
}

TEST(DocsExample, CompiledByTheToolItShowsTheRoomThroughout)
{
    const Example example = docsExample();
    const std::string dir = testing::TempDir() + "docs_example";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/scene.txt") << example.scene;
    std::ofstream(dir + "/score.txt") << example.score;
    // Only the standard output is dropped, so the compiler's errors still show in the test's log.
    const std::string compile = std::string(SHADESHOW_BUILD_DIR) + "/tools/compile_show " + dir + "/scene.txt " +
                                dir + "/score.txt " + dir + "/room.bin > /dev/null";
    // Without a blob there is nothing to take pictures of, so a failure ends the test here.
    ASSERT_EQ(std::system(compile.c_str()), 0);
    const std::string snapshot = std::string(SHADESHOW_BINARY) + " --content " + dir + "/room.bin --snapshot 2,8,14,20 --out " +
                                 dir + " > /dev/null";
    ASSERT_EQ(std::system(snapshot.c_str()), 0);
    // The same times as in the --snapshot list above, since they form the names of the files.
    for (const char* time : {"2", "8", "14", "20"}) {
        const PictureSpread spread = measurePng(dir + "/snapshot-" + time + ".png");
        EXPECT_GE(spread.colours, 8u) << time << " s";
        EXPECT_LT(spread.darkShare, 0.5) << time << " s";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
