// The show's start-up against the whole preparation: the same tree, the same
// song, and the tree's progress printed in full after the table's lines.
#include "driver/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "assets/content_blob.h"
#include "bsp/bsp_node.h"
#include "bsp/prepare_geometry.h"
#include "bsp/triangle.h"
#include "content/scene.h"
#include "crew/thread_crew.h"
#include "music/song.h"
#include "music/song_stream.h"
#include "platform/floating_point_mode.h"

namespace {

// Same shape, planes and tests bit for bit, node for node, each test standing
// for the triangle of the same index; counts the nodes compared.
bool sameTree(const Scene& a, const BspNode& x, const Scene& b, const BspNode& y, uint32_t& nodes)
{
    ++nodes;
    if (std::memcmp(static_cast<const Plane*>(&x), static_cast<const Plane*>(&y), sizeof(Plane)) != 0 ||
        x.testCount != y.testCount || (x.children == nullptr) != (y.children == nullptr))
        return false;
    for (uint32_t i = 0; i < x.testCount; ++i) {
        if (std::memcmp(&x.tests[i], &y.tests[i], offsetof(TriangleTest, triangle)) != 0 ||
            x.tests[i].triangle - a.triangles != y.tests[i].triangle - b.triangles)
            return false;
    }
    return !x.children || (sameTree(a, x.children[0], b, y.children[0], nodes) &&
                           sameTree(a, x.children[1], b, y.children[1], nodes));
}

bool sameTree(const Scene& a, const Scene& b)
{
    uint32_t nodes = 0;
    return sameTree(a, a.nodes[0], b, b.nodes[0], nodes);
}

class ShowStartUp : public testing::TestWithParam<uint32_t> {};

TEST_P(ShowStartUp, MakesTheTreeAndSongOfTheWholePreparation)
{
    Scene whole;
    Song wholeSong;
    testing::internal::CaptureStdout();
    prepareContent(CONTENT_BLOB, CONTENT_BLOB_SIZE, whole, wholeSong);
    const std::string wholeOutput = testing::internal::GetCapturedStdout();
    const int16_t* expected = wholeSong.pcm;

    Scene scene;
    Song song;
    SongStream stream;
    StartupTimes times;
    testing::internal::CaptureStdout();
    prepareShow(CONTENT_BLOB, CONTENT_BLOB_SIZE, scene, song, &stream, GetParam(), &times);
    const std::string output = testing::internal::GetCapturedStdout();
    const int16_t* pcm = song.pcm;
    ASSERT_TRUE(stream.waitUntilComplete());
    stream.stop();

    // The table's lines appear only where this process had not built it yet.
    ASSERT_GT(wholeOutput.size(), std::strlen("Generate BSPTree"));
    const std::string tableLines = output.substr(0, output.size() - std::min(output.size(), wholeOutput.size()));
    EXPECT_TRUE(tableLines.empty() || tableLines == "Init colors...\nInit LUT...\n") << tableLines;
    EXPECT_EQ(output.substr(tableLines.size()), wholeOutput);

    ASSERT_EQ(song.sampleCount, wholeSong.sampleCount);
    EXPECT_EQ(std::memcmp(pcm, expected, size_t(song.sampleCount) * 2), 0);
    ASSERT_EQ(scene.triangleCount, whole.triangleCount);
    for (uint32_t i = 0; i < scene.triangleCount; ++i)
        ASSERT_EQ(std::memcmp(&scene.triangles[i], &whole.triangles[i], offsetof(Triangle, material)), 0) << i;
    uint32_t nodes = 0;
    ASSERT_TRUE(sameTree(scene, scene.nodes[0], whole, whole.nodes[0], nodes));
    EXPECT_EQ(wholeOutput, "Generate BSPTree" + std::string(nodes, '.'));
    EXPECT_GT(times.tree, 0.0);
}

// From the start, and from a minute in, as an author's start time would.
INSTANTIATE_TEST_SUITE_P(StartFrames, ShowStartUp, testing::Values(0u, 60u * 44100u + 1u));

TEST(ShowStartUp, WithoutAStreamMakesNoSong)
{
    Scene scene;
    Song song;
    testing::internal::CaptureStdout();
    prepareShow(CONTENT_BLOB, CONTENT_BLOB_SIZE, scene, song, nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(song.pcm, nullptr);
    EXPECT_GT(scene.triangleCount, 0u);
    EXPECT_NE(output.find("Generate BSPTree."), std::string::npos);
}

struct ModeGuard {
    const FloatingPointControl saved = readFloatingPointControl();
    ~ModeGuard() { writeFloatingPointControl(saved); }
};

void buildShippedTree(Scene& scene, const BuildOptions& options)
{
    Song song;
    loadContent(CONTENT_BLOB, CONTENT_BLOB_SIZE, scene, song);
    prepareGeometry(scene, options);
}

// The helper, started in the default mode, is dealt every other chunk of each
// large search while the tree is built in the show's mode: the tree must be
// one thread's in that mode. (Windows starts a thread in its default mode.)
TEST(ShowStartUp, HelpersBuildTheTreeInTheBuildersFloatingPointMode)
{
    ThreadCrew crew(1);
    crew.dealsInTurn = true;
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    BuildOptions alone;
    alone.threads = 1;
    alone.progress = sink;
    BuildOptions helped = alone;
    helped.crew = &crew;

    Scene inDefaultMode, inShowMode, byCrew;
    buildShippedTree(inDefaultMode, alone);
    {
        const ModeGuard guard;
        setShowFloatingPointMode();
        buildShippedTree(inShowMode, alone);
        buildShippedTree(byCrew, helped);
    }
    std::fclose(sink);
    // The modes make other trees here, so a helper in the wrong one is seen.
    ASSERT_FALSE(sameTree(inDefaultMode, inShowMode));
    EXPECT_TRUE(sameTree(inShowMode, byCrew));
}

}  // namespace
