// The mistakes an author makes, each with the message it gets: refusals that
// name file, line, object, field and range; warnings that leave the blob
// written; a score whose mix would wrap in 16 bits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "authoring_fixture.h"
#include "content/content_reader.h"
#include "content/scene_loader.h"
#include "music/song_loader.h"
#include "music/synthesiser.h"
#include "tools/authoring/mix_check.h"
#include "tools/authoring/show_compiler.h"

namespace {

struct Mistake {
    // Ends in a newline when it is not empty, as nothing is put between it and the fixture's first
    // line.
    const char* before;    // put before the minimal source
    const char* after;     // appended to it
    // Matched as a substring, so a case can leave out what it does not test. It must not be empty:
    // an empty text is found in anything, even in the "" of a source that compiled.
    const char* expected;  // a part of the message
};

TEST(AuthorMistakes, SceneMistakesAreRefusedNamingWhereWhatAndTheRange)
{
    // Some messages hold a value twice, as written and as parsed: '0,0,1e6' is followed by 1e+06,
    // but '0,1e5,0' by 100000. A new case has to follow that number format.
    const Mistake cases[] = {
        {"", "path p\nkey 0 0,0,0\nkey 1e12 0,16,-24", "scene.txt:15: path 'p': key: bar 1e12 outside 0-10000"},
        {"", "path p\nkey 0 0,0,0\nkey -1 0,0,0", "scene.txt:15: path 'p': key: bar -1 outside 0-10000"},
        {"scale 1e12\n", "", "scene.txt:1: scale 1e12 outside 0.01-100"},
        {"scale 0\n", "", "scene.txt:1: scale 0 outside 0.01-100"},
        {"", "path p\narc 0 1 centre 0,0,0 radius 1e15 from 0 to 90",
         "scene.txt:14: path 'p': arc: radius 1e15 must be above 0 and at most 10000"},
        {"", "path p\narc 0 1 centre 0,0,0 radius 5 from 0 to 1e9", "scene.txt:14: path 'p': arc: to 1e9 outside -3600 to 3600"},
        {"", "path p\narc 0 1 centre 0,0,1e6 radius 5 from 0 to 90",
         "scene.txt:14: path 'p': arc: centre '0,0,1e6': 1e+06 outside -10000 to 10000"},
        {"", "sphere plain at 0,5,0 raduis 2", "scene.txt:13: sphere: unknown option 'raduis', did you mean 'radius'?"},
        {"", "box plain size 1,1,1 tunr 45", "scene.txt:13: box: unknown option 'tunr', did you mean 'turn'?"},
        {"", "sphre plain radius 2", "scene.txt:13: unknown statement 'sphre', did you mean 'sphere'?"},
        {"", "key 2 0,0,0", "scene.txt:13: unknown statement 'key' outside a path or grid texture"},
        {"", "material m lit 14, 11, 3",
         "scene.txt:13: material 'm': lit '14,': 3 numbers joined by commas, without spaces (like 1,2,3) expected"},
        {"", "box plain size 2,2", "scene.txt:13: box: size '2,2': 3 numbers joined by commas"},
        {"", "box plain size 1,1,1 turn 1e20", "scene.txt:13: box: turn 1e20 outside -3600 to 3600"},
        {"", "pillar plain radius 1e9 height 2", "scene.txt:13: pillar: radius 1e9 must be above 0 and at most 10000"},
        {"", "pillar plain radius 1 height 2 sides 100", "scene.txt:13: pillar: sides 100 outside 3-64"},
        {"", "box plain size 1,1,1 count 5000", "scene.txt:13: box: count 5000 outside 1-1000"},
        {"", "light l colour 20,1,1 at 0,1,0", "scene.txt:13: light 'l': colour '20,1,1': 20 outside -16 to 16"},
        {"", "light l colour 1,1,1 at 0,1e5,0", "scene.txt:13: light 'l': at '0,1e5,0': 100000 outside -10000 to 10000"},
        {"", "sphere plain radius 5 segments 64,64 count 20 step 0,0,20",
         "scene.txt:13: sphere: the scene would hold more than 100000 triangles"},
    };
    for (const Mistake& c : cases) {
        const std::string message = sceneError(c.before + minimalScene() + c.after + "\n");
        // sceneError gives "" for a source that compiles, and no expected text is found in that,
        // so a refusal that goes missing fails here too.
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.before << c.after << "\n  gave: " << message;
    }
}

TEST(AuthorMistakes, ScoreMistakesAreRefusedNamingWhereWhatAndTheRange)
{
    std::string nineTracks;
    for (int i = 0; i < 8; ++i)
        nineTracks += "track t" + std::to_string(i) + "\npartial 1 amplitude 1\n";
    // The nested repeats stand for 999 x 999 x 999 x 999 notes, about 10^12, so they must be
    // refused without being written out. In the pattern case counting notes would find none, yet
    // one @a already leads to 10^5 uses of f. nineTracks is borrowed through c_str() and must stay
    // unchanged while the cases are in use.
    const Mistake cases[] = {
        {"", "trak t", "score.txt:6: unknown statement 'trak', did you mean 'track'?"},
        {"", "partial 1 amplitud 3", "score.txt:6: track 'lead': partial: unknown option 'amplitud', did you mean 'amplitude'?"},
        {"", "envelope relase 30", "score.txt:6: track 'lead': envelope: unknown option 'relase', did you mean 'release'?"},
        {"", "partial 1e30 amplitude 3", "score.txt:6: track 'lead': partial: multiple 1e30 outside 0-100"},
        {"", "partial 1 amplitude 300", "score.txt:6: track 'lead': partial: amplitude 300 outside 0-255"},
        {"", nineTracks.c_str(), "score.txt:20: track 't7': a score holds 1-8 tracks"},
        {"", "notes [ [ [ [ c1/16 ]*999 ]*999 ]*999 ]*999",
         "score.txt:6: track 'lead': its repeats and patterns expand to more than a track can hold"},
        // Ten patterns each of the next, six deep, all empty in the end.
        {"pattern f\nnotes\npattern e\nnotes @f @f @f @f @f @f @f @f @f @f\n"
         "pattern d\nnotes @e @e @e @e @e @e @e @e @e @e\npattern c\nnotes @d @d @d @d @d @d @d @d @d @d\n"
         "pattern b\nnotes @c @c @c @c @c @c @c @c @c @c\npattern a\nnotes @b @b @b @b @b @b @b @b @b @b\n",
         "notes @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a "
         "@a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a "
         "@a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a @a",
         "track 'lead': its repeats and patterns expand to more than a track can hold"},
    };
    for (const Mistake& c : cases) {
        const std::string message = scoreError(c.before + minimalScore() + c.after + "\n");
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.after << "\n  gave: " << message;
    }
}

// The minimal scene with its lamp out of the eye's way: a show without a warning.
std::string quietScene()
{
    std::string text = minimalScene();
    // Must match the fixture's statement letter for letter: if it is not found, find gives npos
    // and replace throws std::out_of_range.
    const std::string lamp = "light lamp colour 1,1,1 path eye";
    text.replace(text.find(lamp), lamp.size(), "light lamp colour 1,1,1 at 0,20,20");
    return text;
}

// compileShow takes a scene and a score together, so a case names an addition to either; an empty
// text leaves that side with nothing but an extra newline.
struct Warned {
    const char* scene;     // appended to the quiet scene (line 13 on)
    const char* score;     // appended to the minimal score (line 6 on)
    const char* expected;  // a part of one warning
};

TEST(AuthorMistakes, DoubtfulContentIsWarnedAboutAndStillCompiled)
{
    // The control for the cases below: a warning that the fixtures gave by themselves could be
    // mistaken for a case's own. front() is evaluated only when the check fails, so there is a
    // warning to show.
    const CompiledShow quiet = compileShow({"scene.txt", quietScene(), "score.txt", minimalScore()});
    EXPECT_TRUE(quiet.warnings.empty()) << quiet.warnings.front();

    // On the lead's first pitch: 20 + 40 of 63 at full level.
    const std::string partner = "track t2\nenvelope attack 10 hold 100 release 100\npartial 1 amplitude 40\nnotes c1/1 |";
    // The numbers follow from the fixtures: the near light and the eye at 0,5,-8 differ by 7 in z;
    // 48 bars x 1.92 s = 92.16 s; 1500 / 320 is 4.69, no whole number. 60/63 of 32,767 is about
    // 31,200, which fits in 16 bits but is close enough to be warned about. "whole 1500" stands
    // twice because it gives two warnings and a case looks for one.
    const Warned cases[] = {
        {"light red colour 2.5,0,0 at 0,20,-20", "", "scene.txt:13: light 'red': colour '2.5,0,0' has a channel outside 0-2"},
        {"light dark colour -0.5,1,1 at 0,20,-20", "", "scene.txt:13: light 'dark': colour '-0.5,1,1' has a channel outside 0-2"},
        {"light near colour 1,1,1 at 0,5,-1", "",
         "scene.txt:13: light 'near': 7 units from the camera's eye at bar 0 (0 s); keep lights 15 units or more away"},
        {"", "track long\nenvelope hold 10\npartial 1 amplitude 1\nnotes [ c1/1 | ]*48",
         "score.txt: the music lasts 48 bars (92.16 s), the camera's flight 1 bars (1.92 s) and a 2 s fade-out: the flight "
         "sets the show's length and the show's end cuts it off"},
        {"", "whole 1500", "score.txt:1: whole 1500 is not a multiple of 320 ms: music and picture drift apart"},
        {"", "whole 1500", "score.txt: a whole note of 1500 ms, but a bar of the scene lasts 1920 ms (bar 4320)"},
        {"", "track mute\npartial 1 amplitude 1\nnotes c1/1 |", "score.txt:6: track 'mute' has no envelope: its notes last 0 ms"},
        {"", "notes c9/1 |", "score.txt:6: track 'lead': octave 9 outside 0-5"},
        {"", partner.c_str(), "score.txt: the mix peaks at 31"},
    };
    for (const Warned& c : cases) {
        // A score has one 'whole': a case's own takes the place of the fixture's (line 1).
        std::string score = minimalScore() + c.score + "\n";
        // rfind with position 0 asks whether the text starts with "whole ". Everything after the
        // fixture's first newline is kept, so the other statements stay on their lines.
        if (std::string(c.score).rfind("whole ", 0) == 0)
            score = std::string(c.score) + "\n" + minimalScore().substr(minimalScore().find('\n') + 1);
        const CompiledShow show = compileShow({"scene.txt", quietScene() + c.scene + "\n", "score.txt", score});
        // A case may give other warnings besides the one it is about, so they are joined and
        // searched as one text.
        std::string all;
        for (const std::string& warning : show.warnings)
            all += warning + "\n";
        EXPECT_NE(all.find(c.expected), std::string::npos) << c.scene << c.score << "\n  gave: " << all;
        // A warning must not stop the compile: the blob is there, and an AuthoringError thrown
        // above would fail the test.
        EXPECT_FALSE(show.blob.empty());
    }
}

// The counterpart of sceneError and scoreError for mistakes that show when scene and score are
// compiled together, such as a mix that is too loud. It gives "" when the show compiles.
std::string compileError(const std::string& score)
{
    try {
        compileShow({"scene.txt", quietScene(), "score.txt", score});
    } catch (const AuthoringError& error) {
        return error.what();
    }
    return "";
}

TEST(AuthorMistakes, AScoreWhoseMixWouldWrapIsRefusedNamingBarAndTracks)
{
    // Ends before its notes, so the test can finish the track in two ways. On the lead's pitch the
    // limited partial's 32,767 and 20/63 of 32,767 make about 43,170, hence "the mix reaches 4".
    const std::string loud = "track loud\nenvelope attack 10 hold 100 release 100\npartial 1 amplitude 100\n";
    // One partial of amplitude 100 is limited to 32,767 by itself; with the
    // lead's 20 on the same pitch the sum passes it.
    EXPECT_NE(compileError(minimalScore() + loud + "notes c1/1 |\n")
                  .find("score.txt: the mix reaches 4"),
              std::string::npos);
    // In bar 2 the lead is silent: the loud track alone, two partials at full.
    const std::string message =
        compileError(minimalScore() + "notes p/1 |\n" + loud + "partial 2 amplitude 63\nnotes p/1 | c1/1 |\n");
    // The message is checked in three parts, leaving open the exact level and the last digits of
    // the time.
    EXPECT_NE(message.find("score.txt: the mix reaches "), std::string::npos) << message;
    // With whole 1920, bar 2 starts at 1.92 s; the peak must come soon after it for the time to
    // begin with 1.9.
    EXPECT_NE(message.find(" in bar 2 (1.9"), std::string::npos) << message;
    // The lead must not be named: its last note starts at 0.96 s and sounds for 60 ms, so it is
    // over well before bar 2.
    EXPECT_NE(message.find("where track 'loud' sounds; 16-bit samples hold -32767 to 32767 and it would wrap around"),
              std::string::npos)
        << message;
}

TEST(AuthorMistakes, ASongTooLongOrTooHeavyToCheckIsRefusedBeforeItIsSynthesised)
{
    // Hold and release together last 65,535 + 65,535 = 131,070 ms, the envelope length in the sum
    // below.
    std::string heavy = "track heavy\nenvelope hold 65535 release 65535\n";
    for (int i = 1; i <= 20; ++i)
        heavy += "partial " + std::to_string(i) + " amplitude 1\n";
    // Sixteen different pitches, seven in each of octaves 1 and 2 and two in octave 3, fill one
    // bar. The lead adds so little, (3 x 1 + 3) x 60 ms x 44.1 = 15,876 samples, that the message
    // still says 1942 million.
    heavy += "notes c1/16 d1/16 e1/16 f1/16 g1/16 a1/16 h1/16 c2/16 d2/16 e2/16 f2/16 g2/16 a2/16 h2/16 c3/16 d3/16 |\n";
    // (16 pitches x 20 partials + 16 notes) x 131,070 ms x 44.1 frames per ms.
    EXPECT_NE(compileError(minimalScore() + heavy)
                  .find("score.txt: 1942 million samples to render (pitches x partials x envelope) are too many to "
                        "check, at most 1500 million"),
              std::string::npos)
        << compileError(minimalScore() + heavy);
    // Eleven bars of a minute and the last note's 60 ms envelope.
    std::string slow = minimalScore() + "notes [ c1/1 | ]*10\n";
    // 10 is the length of "whole 1920". Eleven bars of 60 s make 660 s, and the lead's attack 10 +
    // hold 20 + release 30 add the 0.06 s.
    slow.replace(slow.find("whole 1920"), 10, "whole 60000");
    const std::string message = compileError(slow);
    EXPECT_NE(message.find("score.txt: the music lasts 660.06 s, at most 600 s can be checked"), std::string::npos)
        << message;
}

// The check must see the mix the program plays: wrapped to 16 bits, its
// 32-bit sum is the synthesiser's output sample for sample.
TEST(AuthorMistakes, TheUnwrappedMixIsTheProgramsMixBeforeWrapping)
{
    // The records are changed by hand and written with writeSong, so the refusal in compileShow
    // does not stand in the way of a song that is meant to wrap.
    SongSpec spec = compileScore("score.txt", minimalScore()).records;
    // Repeated pitches whose releases overlap.
    TrackSpec loud = spec.tracks[0];
    loud.partials = {{1.0f, 0, 100}, {2.0f, 5, 63}, {0.5f, 0, 63}};
    loud.release = 900;
    loud.notes = {{0, 'c', 1, 8}, {0, 'c', 1, 8}, {'+', 'c', 1, 8}, {0, 'c', 1, 8}, {0, 'p', 0, 2}};
    spec.tracks.push_back(loud);
    // Comes after loud was copied from this track and given its own release, so the two tracks end
    // up with different ones, 2000 and 900.
    spec.tracks[0].release = 2000;
    std::vector<uint8_t> blob;
    writeSong(blob, spec);
    // Two songs loaded from the same bytes, one for each renderer, so neither result can depend on
    // what the other did to its song.
    Song forCheck, forProgram;
    ContentReader first(blob.data(), uint32_t(blob.size())), second(blob.data(), uint32_t(blob.size()));
    loadSong(first, forCheck);
    loadSong(second, forProgram);
    const std::vector<int32_t> mix = unwrappedMix(forCheck);
    // The caller owns the array and frees it with delete[].
    int16_t* pcm = synthesiseSong(forProgram);
    // The output holds a left and a right sample for each one of the mix. The loop below indexes
    // it by 2 * i + 1, so a wrong length has to end the test here.
    ASSERT_EQ(size_t(forProgram.sampleCount), 2 * mix.size());
    size_t wrapped = 0, differing = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        wrapped += mix[i] > 32767 || mix[i] < -32768;
        // Going through unsigned types keeps the low 16 bits: a sum of 40,000 becomes 40,000 -
        // 65,536 = -25,536. The two channels must also be equal.
        differing += int16_t(uint16_t(uint32_t(mix[i]))) != pcm[2 * i] || pcm[2 * i] != pcm[2 * i + 1];
    }
    delete[] pcm;
    // Without samples out of range the comparison would also pass for a mix that had already been
    // wrapped or clipped.
    EXPECT_GT(wrapped, 100u) << "the fixture should wrap";
    EXPECT_EQ(differing, 0u);
    EXPECT_GE(findMixPeak(forCheck, mix).level, 32767);
}

// Gives "" for a file that cannot be opened.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns 0 when the tool succeeds. The errors file is emptied by the shell on each run, so it
// holds the messages of the last run alone. The paths go to the shell unquoted and must not
// contain spaces.
int runTool(const std::string& arguments, const std::string& errors)
{
    const std::string command =
        std::string(SHADESHOW_BUILD_DIR) + "/tools/compile_show " + arguments + " > /dev/null 2> " + errors;
    return std::system(command.c_str());
}

TEST(AuthorMistakes, TheToolPrintsWarningsAndNeverWritesOverASource)
{
    const std::string dir = testing::TempDir();
    const std::string scene = dir + "mistake_scene.txt", score = dir + "mistake_score.txt";
    const std::string out = dir + "mistake.bin", errors = dir + "mistake_errors.txt";
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // tool starts.
    std::ofstream(scene) << quietScene() << "light red colour 3,0,0 at 0,20,-20\n";
    std::ofstream(score) << minimalScore();
    // A blob left by an earlier run would satisfy the check that the tool wrote one.
    std::remove(out.c_str());
    EXPECT_EQ(runTool(scene + " " + score + " " + out, errors), 0);
    EXPECT_TRUE(std::ifstream(out).good());
    // Position 0 requires the warning to be the first thing printed; the source is named without
    // its folder.
    EXPECT_EQ(readText(errors).rfind("compile_show: warning: mistake_scene.txt:13: light 'red'", 0), 0u)
        << readText(errors);

    // A folder given as a source is named as one, not read as an empty scene.
    EXPECT_NE(runTool(dir + " " + score + " " + out, errors), 0);
    EXPECT_NE(readText(errors).find(": is a folder; give the source file in it"), std::string::npos) << readText(errors);

    // The third target is the score again under another spelling, with "./" in its path, so
    // comparing the paths as text would not recognise it.
    for (const std::string& target : {scene, score, dir + "./" + "mistake_score.txt"}) {
        const std::string before = readText(target);
        EXPECT_NE(runTool(scene + " " + score + " " + target, errors), 0) << target;
        EXPECT_NE(readText(errors).find("the output would overwrite the input"), std::string::npos) << readText(errors);
        EXPECT_EQ(readText(target), before);
    }
    for (const std::string& file : {scene, score, out, errors})
        std::remove(file.c_str());
}

}  // namespace
