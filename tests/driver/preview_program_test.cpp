// The authors' preview as users meet it: --from, --loop and --watch on the
// command line, in a pseudo-terminal and headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "content/scene.h"
#include "driver/content_reload.h"
#include "driver/startup.h"
#include "music/playback.h"
#include "music/song.h"
#include "music/synthesiser.h"
#include "platform/file_watch.h"
#include "program_runner.h"
#include "show_fixture.h"
#include "small_content.h"

namespace {

const std::string LEAVE_ALTERNATE_SCREEN = "\x1b[?1049l";

struct RefusalCase {
    std::vector<std::string> arguments;
    bool onTerminal;
    int exitCode;
    const char* message;
};

TEST(PreviewProgram, TimesAndOptionsThatMakeNoSenseAreRefusedInOneLine)
{
    const std::string content = temporaryPath("short.bin");
    writeFile(content, smallContent(40, 4));  // a flight of 4.267 s
    const std::string dir = temporaryPath("shots");
    const RefusalCase cases[] = {
        {{"--content", content, "--from", "soon"}, false, 1,
         "--from: 'soon' is no time in seconds, and this show names no chapters"},
        {{"--from=-1"}, false, 2, "--from needs a show time in seconds, e.g. 46 or 46.5, or a chapter's name, not '-1'"},
        {{"--from", "1", "--wav", "a.wav"}, false, 2,
         "--from is used with the show in a terminal, --snapshot, --record or --video"},
        {{"--from", "2", "--snapshot", "1,3", "--out", dir}, false, 2, "--snapshot times cannot come before --from 2"},
        {{"--loop", "5"}, false, 2,
         "--loop needs two show times A,B in seconds or chapter names, e.g. 46,60, or one chapter's name, not '5'"},
        {{"--loop", "4,-1"}, false, 2, "not '4,-1'"},
        {{"--loop", "9,3"}, false, 2, "--loop 9,3: the stretch must end after it starts"},
        {{"--loop", "3,3"}, false, 2, "the stretch must end after it starts"},
        {{"--loop", "2,3", "--from", "1"}, false, 2, "--from 1 lies outside --loop 2,3"},
        {{"--replay", "5"}, false, 2, "--replay is used with --from or --loop"},
        {{"--from", "1", "--replay", "soon"}, false, 2, "--replay needs seconds from 0 to 3600, not 'soon'"},
        {{"--loop", "1,2", "--bench"}, false, 2, "--loop is only used with the show in a terminal"},
        {{"--watch"}, false, 2, "--watch needs --content FILE, the file to watch"},
        {{"--watch", "--content", content, "--snapshot", "1", "--out", dir}, false, 2,
         "--watch is only used with the show in a terminal"},
        {{"--content", content, "--from", "30", "--snapshot", "30", "--out", dir}, false, 1,
         "--from: the camera's flight ends at 4.266 s, before 30 s"},
        {{"--content", content, "--from", "4.3"}, true, 1, "--from: the camera's flight ends at 4.266 s, before 4.3 s"},
        {{"--content", content, "--loop", "2,5"}, true, 1, "--loop: the camera's flight ends at 4.266 s, before 5 s"},
    };
    for (const RefusalCase& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        ProgramOptions options = withArguments(c.arguments);
        options.onTerminal = c.onTerminal;
        const ProgramRun run = runProgram(options);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), c.exitCode == 2 ? 2 : 1) << run.errors;
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "the terminal was touched";
    }
    std::remove(content.c_str());
    std::filesystem::remove_all(dir);
}

struct SameTimeCase {
    const char* name;
    std::vector<uint8_t> blob;  // empty: the built-in show
    const char* times;          // the first is --from's
    const char* from;
};

// Replayed from the start, a late start shows what a run from the start
// shows at that time, byte for byte.
TEST(PreviewProgram, FromShowsThePicturesOfARunFromTheStart)
{
    const SameTimeCase cases[] = {
        {"small show", smallContent(40, 4), "2.5,3.5", "2.5"},
        {"built-in show", {}, "2,3", "2"},  // last: it may skip the test
    };
    for (const SameTimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments;
        const std::string content = temporaryPath("show.bin");
        if (!c.blob.empty()) {
            writeFile(content, c.blob);
            arguments = {"--content", content};
        }
        std::map<std::string, std::vector<uint8_t>> pictures[2];
        for (int late = 0; late < 2; ++late) {
            const std::string dir = temporaryPath("shots");
            std::vector<std::string> run = arguments;
            run.insert(run.end(), {"--snapshot", c.times, "--out", dir});
            // Time enough to replay on any machine, sanitizers included.
            if (late)
                run.insert(run.end(), {"--from", c.from, "--replay", "600"});
            const ProgramRun result = runProgram(withArguments(run));
            EXPECT_EQ(result.exitCode, 0) << result.errors;
            EXPECT_EQ(result.errors, "") << "the replay should fit its time";
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                pictures[late][entry.path().filename().string()] = readFile(entry.path().string());
            std::filesystem::remove_all(dir);
        }
        std::remove(content.c_str());
        ASSERT_EQ(pictures[0].size(), 4u);
        ASSERT_EQ(pictures[1].size(), 4u);
        for (const auto& [name, picture] : pictures[0])
            EXPECT_TRUE(picture == pictures[1][name]) << name << " differs";
    }
}

TEST(PreviewProgram, AStartTooLateToReplayIsWarmedUpThereAndSaysSo)
{
    const std::string dir = temporaryPath("late");
    const ProgramRun run = runProgram(withArguments({"--from", "175", "--snapshot", "175", "--out", dir}));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("shadeshow: the exposure at 175 s was warmed up there, not replayed from the start"),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(std::filesystem::exists(dir + "/snapshot-175.png"));
    std::filesystem::remove_all(dir);
}

std::vector<uint8_t> withoutLeadingZeros(const std::vector<uint8_t>& bytes)
{
    const auto first = std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
    return {first, bytes.end()};
}

double firstFrameRateSeconds(const std::string& output)
{
    const std::string start = "\x1b]2;Framerate:";
    const size_t at = output.find(start);
    if (at == std::string::npos)
        return -1;
    char* end = nullptr;
    std::strtod(output.c_str() + at + start.size(), &end);
    return std::strtod(end, nullptr);
}

TEST(PreviewProgram, FromInATerminalStartsPictureAndMusicThere)
{
    const std::vector<uint8_t> blob = smallContent(255, 40);  // 27 s of flight, 10 s of song
    const std::string content = temporaryPath("long.bin");
    const std::string played = temporaryPath("played.raw");
    writeFile(content, blob);
    ProgramOptions options = withArguments({"--content", content, "--from", "3", "--max-fps", "0"});
    options.onTerminal = true;
    options.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + played, "SDL_DISKAUDIODELAY=1"};
    options.escapeAfterSeconds = 3.0;
    options.timeoutSeconds = 30;
    const ProgramRun run = runProgram(options);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // Only a machine slowed down by sanitizers needs more than a second for
    // the 75 passes before 3 s, and then it says so.
    EXPECT_TRUE(run.errors.empty() || run.errors.find("was warmed up there") != std::string::npos) << run.errors;
    EXPECT_NE(run.output.rfind(LEAVE_ALTERNATE_SCREEN), std::string::npos);
    // The title's seconds are show time: from 3 s on.
    const double seconds = firstFrameRateSeconds(run.output);
    EXPECT_GE(seconds, 3.0) << "no frame-rate title, or one before --from";
    EXPECT_LT(seconds, 7.0);

    Scene scene;
    Song song;
    loadContent(blob.data(), uint32_t(blob.size()), scene, song);
    int16_t* pcm = synthesiseSong(song);
    const auto* from = reinterpret_cast<const uint8_t*>(pcm + sampleAtMilliseconds(3000));
    const std::vector<uint8_t> expected = withoutLeadingZeros({from, from + 44100 * 4});  // a second
    delete[] pcm;
    const std::vector<uint8_t> heard = withoutLeadingZeros(readFile(played));
    std::remove(content.c_str());
    std::remove(played.c_str());
    ASSERT_GE(heard.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin())) << "the music did not start at 3 s";
}

// Titles the terminal was sent, in order.
std::vector<std::string> titles(const std::string& output)
{
    std::vector<std::string> found;
    const std::string start = "\x1b]2;";
    for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1)) {
        const size_t end = output.find_first_of("\x07\x1b", at + start.size());
        found.push_back(output.substr(at + start.size(), end - at - start.size()));
    }
    return found;
}

// The player's keys in a real terminal: Space pauses (the title says so and
// the on-screen line shows the sign), an arrow moves on, q ends the show.
TEST(PreviewProgram, KeysPauseMoveAndEndTheShowInATerminal)
{
    const std::string content = temporaryPath("keys.bin");
    writeFile(content, smallContent(255, 4));  // 27 s of flight
    ProgramOptions options = withArguments({"--content", content, "--max-fps", "25"});
    options.onTerminal = true;
    options.environment = {"SDL_AUDIODRIVER=dummy"};
    options.typed = {{3.0, " "}, {3.5, "\x1b[C"}, {4.0, " "}, {5.0, "q"}};
    options.timeoutSeconds = 40;
    const ProgramRun run = runProgram(options);
    std::remove(content.c_str());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.rfind(LEAVE_ALTERNATE_SCREEN), std::string::npos) << "q did not end the show";
    const std::vector<std::string> sent = titles(run.output);
    const auto paused = std::find_if(sent.begin(), sent.end(), [](const std::string& title) {
        return title.size() > 8 && title.compare(title.size() - 8, 8, "  paused") == 0;
    });
    ASSERT_NE(paused, sent.end()) << "no title said paused";
    EXPECT_NE(std::find_if(paused, sent.end(), [](const std::string& title) {
                  return title.find("paused") == std::string::npos;
              }), sent.end()) << "the second Space did not resume";
    // The sign, then the time: the terminal may skip the spaces between.
    const size_t pausedLine = run.output.find("|| 0:");
    EXPECT_NE(pausedLine, std::string::npos) << "no on-screen line while paused";
    const size_t length = run.output.find(" / 0:27");
    EXPECT_NE(length, std::string::npos) << "the line does not show the length";
}

// The picture and the music of a good blob are checked by the ContentWatch
// tests; here the program reacts to a write in place and to a rename.
TEST(PreviewProgram, WatchReportsABrokenBlobAndTakesTheNextGoodOne)
{
    const std::string content = temporaryPath("watched.bin");
    writeFile(content, smallContent(255, 4));
    std::vector<uint8_t> broken = smallContent(255, 4);
    broken[0] = 4;
    // A short replay, so that the show watches well before the first edit.
    ProgramOptions options = withArguments({"--content", content, "--watch", "--from", "2", "--replay", "600"});
    options.onTerminal = true;
    options.environment = {"SDL_AUDIODRIVER=dummy"};
    options.escapeAfterSeconds = 6.0;
    options.timeoutSeconds = 40;
    std::thread editor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        writeFile(content, broken);
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        writeFile(content + ".tmp", smallContent(250, 8));
        std::filesystem::rename(content + ".tmp", content);
    });
    const ProgramRun run = runProgram(options);
    editor.join();
    std::remove(content.c_str());

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The good blob mended the refusal: nothing is left to tell after the show.
    EXPECT_EQ(run.errors, "");
    const std::vector<std::string> sent = titles(run.output);
    const auto noted = std::find_if(sent.begin(), sent.end(),
                                    [](const std::string& t) { return t.find("[Wrong Fileversion]") != t.npos; });
    ASSERT_NE(noted, sent.end()) << "the title never showed the loader's message";
    const auto cleared = std::find_if(noted, sent.end(), [](const std::string& t) { return t.find('[') == t.npos; });
    EXPECT_NE(cleared, sent.end()) << "the good blob did not clear the title";
    EXPECT_NE(run.output.rfind(LEAVE_ALTERNATE_SCREEN), std::string::npos);
}

// The built-in show's chapters listed, and its chapter names taken for times.
TEST(PreviewProgram, ChaptersAreListedAndAChaptersNameStartsAtItsTime)
{
    const ProgramRun listed = runProgram(withArguments({"--chapters"}));
    EXPECT_EQ(listed.exitCode, 0) << listed.errors;
    EXPECT_EQ(listed.output.rfind("Chapters of the built-in show tour:\n  0:00         0 s  Start hall\n", 0), 0u)
        << listed.output;
    EXPECT_NE(listed.output.find("\n  1:16      76.8 s  Tunnel\n"), std::string::npos) << listed.output;
    EXPECT_EQ(std::count(listed.output.begin(), listed.output.end(), '\n'), 9);

    const std::string content = temporaryPath("unnamed.bin");
    writeFile(content, smallContent(40, 4));
    const ProgramRun unnamed = runProgram(withArguments({"--chapters", "--content", content}));
    EXPECT_EQ(unnamed.exitCode, 0);
    EXPECT_EQ(unnamed.output, content + " names no chapters\n");
    std::remove(content.c_str());

    // The same picture from the chapter's name as from its time (warmed up
    // there, whatever the machine's speed: a replay would depend on it); a
    // snapshot by name is written under its chapter's time.
    const struct {
        const char* from;
        const char* snapshots;
    } runs[] = {{"Tunnel", "77"}, {"76.8", "77"}, {"76.8", "77,tunnel"}};
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<uint8_t> atTheChaptersStart;
    for (const auto& r : runs) {
        const std::string dir = temporaryPath("chapter-shots");
        const ProgramRun run = runProgram(withArguments({"--from", r.from, "--replay", "0", "--snapshot", r.snapshots,
                                                         "--size", "20x10", "--out", dir, "--quiet"}));
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        pictures.push_back(readFile(dir + "/snapshot-77.png"));
        if (std::filesystem::exists(dir + "/snapshot-76.8.png"))
            atTheChaptersStart = readFile(dir + "/snapshot-76.8.png");
        std::filesystem::remove_all(dir);
    }
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_TRUE(pictures[0] == pictures[2]);
    EXPECT_FALSE(atTheChaptersStart.empty()) << "--snapshot tunnel wrote no snapshot-76.8.png";
}

// --watch reads the file as start-up does: a file start-up refuses is refused
// by a reload with the message start-up gives, and the show keeps its blob.
TEST(PreviewProgram, AReloadRefusesWhatStartUpRefusesInTheSameWords)
{
    const std::vector<uint8_t> good = smallContent(100, 4);
    std::vector<uint8_t> truncated = good;
    truncated.resize(good.size() / 2);
    struct Damage {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Damage damages[] = {
        // Sparse: no bytes written, and none read by a reader that looks first.
        {"too large", [&](const std::string& path) { std::filesystem::resize_file(path, 0x80000000u); }},
        {"truncated", [&](const std::string& path) { writeFile(path, truncated); }},
    };
    const std::string dir = temporaryPath("refused-shots");
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string path = temporaryPath("watched.bin");
        writeFile(path, good);
        ShowRig rig(100 * 240);
        ContentWatch watch(path, readFileStamp(path));
        damage.make(path);
        watch.betweenPasses(rig.context, rig.state);
        const ProgramRun startUp = runProgram(withArguments({"--content", path, "--snapshot", "1", "--out", dir}));
        std::filesystem::remove(path);

        EXPECT_EQ(watch.reloads, 0u);
        ASSERT_FALSE(watch.standingRefusal.empty());
        EXPECT_EQ(startUp.exitCode, 1);
        EXPECT_EQ(startUp.errors, "shadeshow: " + watch.standingRefusal + "\n");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
