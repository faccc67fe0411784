// The scene language's chapter statement: names of one word or more at bars,
// each mistake refused naming its line, and the chapters carried in the blob.
#include <gtest/gtest.h>

#include <string>

#include "authoring_fixture.h"
#include "content/scene.h"
#include "driver/startup.h"
#include "music/song.h"
#include "tools/authoring/show_compiler.h"

namespace {

// The minimal scene's flight lasts one bar of 4320 units (1.92 s); its
// statements take lines 1-12.
std::string withChapters(const std::string& chapters) { return minimalScene() + chapters; }

// Runs of spaces inside a name become one space, a comment after the bar is dropped, and "Look at
// it" keeps its own 'at' because the last one on the line separates the name from the bar.
TEST(ChapterStatement, NamesOfSeveralWordsAtBarsInPathTimeUnits)
{
    const CompiledScene scene =
        compileScene("scene.txt", withChapters("chapter The long way round at 0\n"
                                               "chapter   Look   at it   at 0.5   # the last 'at' ends the name\n"));
    // The checks below index both chapters, so a wrong count ends the test here.
    ASSERT_EQ(scene.chapters.size(), 2u);
    EXPECT_EQ(scene.chapters[0].name, "The long way round");
    EXPECT_EQ(scene.chapters[0].startUnits, 0u);
    EXPECT_EQ(scene.chapters[1].name, "Look at it");
    // Half of the bar's 4320 units.
    EXPECT_EQ(scene.chapters[1].startUnits, 2160u);
    // The minimal scene's lamp rides on the eye's path, yet compileScene is expected to give no
    // warning for it; the tests that call compileShow and want silence have to move the lamp.
    EXPECT_TRUE(scene.warnings.empty()) << scene.warnings.front();
}

TEST(ChapterStatement, MistakesAreRefusedNamingTheLineAndTheChapter)
{
    const struct {
        const char* chapters;
        const char* message;
    } cases[] = {
        {"chapter at 0\n", "scene.txt:13: chapter: 'chapter NAME at BAR' expected"},
        {"chapter Intro 0\n", "scene.txt:13: chapter: 'chapter NAME at BAR' expected"},
        {"chapter Intro at soon\n", "scene.txt:13: bar"},
        {"chapter Intro at -1\n", "outside 0-10000"},
        {"chapter Here,there at 0\n", "scene.txt:13: chapter 'Here,there': it holds a comma"},
        {"chapter 1984 at 0\n", "chapter '1984': it is a number, which --from reads as seconds"},
        {"chapter One at 0\nchapter Two at 0\n",
         "scene.txt:14: chapter 'Two' at bar 0: chapter 'One' (line 13) starts there too"},
        {"chapter One at 0.5\nchapter Two at 0.25\n",
         "scene.txt:14: chapter 'Two' at bar 0.25 comes before chapter 'One' (line 13, bar 0.5): write chapters in the "
         "order they play"},
        {"chapter Intro at 0\nchapter intro at 0.5\n",
         "scene.txt:14: chapter 'intro': named twice (first on line 13, as 'Intro')"},
        {"chapter Intro at 0\nchapter Late at 1\n",
         "scene.txt:14: chapter 'Late' at bar 1 (1.92 s) is not before the end of the camera's flight, at bar 1 "
         "(1.92 s)"},
        {"chapter Start\x1b[2J at 0\n", "scene.txt:13: chapter 'Start\\x1b[2J': it holds a control byte"},
    };
    for (const auto& c : cases) {
        // Names the case in the output of a failure, as the cases share one check.
        SCOPED_TRACE(c.chapters);
        EXPECT_NE(sceneError(withChapters(c.chapters)).find(c.message), std::string::npos)
            << sceneError(withChapters(c.chapters));
    }
}

TEST(ChapterStatement, AShowWhoseFirstChapterStartsLateIsWarned)
{
    // Half a bar of 1.92 s is the 0.96 s in the warning.
    const CompiledScene scene = compileScene("scene.txt", withChapters("chapter Intro at 0.5\n"));
    ASSERT_EQ(scene.warnings.size(), 1u);
    EXPECT_EQ(scene.warnings[0], "scene.txt:13: chapter 'Intro' at bar 0.5: the show's first 0.96 s belong to no "
                                 "chapter; start one at bar 0");
}

// Reads the blob back through loadContent, so the tests see the chapters as loaded and not as
// compiled. The song is loaded along with them and dropped.
Chapters loadedChapters(const std::vector<uint8_t>& blob)
{
    Scene scene;
    Song song;
    loadContent(blob.data(), uint32_t(blob.size()), scene, song);
    return scene.chapters;
}

TEST(ChapterStatement, TheBlobCarriesTheChaptersAfterTheDesignedBytes)
{
    const CompiledShow plain = compileShow({"scene.txt", minimalScene(), "score.txt", minimalScore()});
    const CompiledShow named = compileShow(
        {"scene.txt", withChapters("chapter Start at 0\nchapter Turn at 0.75\n"), "score.txt", minimalScore()});
    EXPECT_TRUE(loadedChapters(plain.blob).empty());
    // Has to hold before the comparison below, which reads as many bytes of the named blob as the
    // plain one has.
    ASSERT_GT(named.blob.size(), plain.blob.size());
    // Chapters may add bytes at the end but change none before them, so a show without chapters
    // keeps its blob.
    EXPECT_TRUE(std::equal(plain.blob.begin(), plain.blob.end(), named.blob.begin()))
        << "the scene, the song and the end byte stay as they are";
    const Chapters chapters = loadedChapters(named.blob);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[1].name, "Turn");
    // 0.75 x 1.92 s = 1.44 s: the compiler counts in path units, the loaded chapter in seconds.
    EXPECT_FLOAT_EQ(chapters[1].startSeconds, 1.44f);
    EXPECT_NE(describeShow(named).find("chapter Turn: bar 0.75, 1.44 s (0:01)\n"), std::string::npos)
        << describeShow(named);
}

}  // namespace
