// The program as users meet it: options, errors, a show in a real
// pseudo-terminal with the sound on SDL's disk driver, headless pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "content/content_reader.h"
#include "content/scene.h"
#include "driver/startup.h"
#include "music/song.h"
#include "music/synthesiser.h"
#include "program_runner.h"
#include "small_content.h"

namespace {

// Private mode 1049 of xterm-like terminals opens the alternate screen with h and returns to the
// normal one with l. The tests take the first h and the last l as the bounds of the show, so
// start-up lines lie before them and the clean-up after.
const std::string ENTER_ALTERNATE_SCREEN = "\x1b[?1049h";
const std::string LEAVE_ALTERNATE_SCREEN = "\x1b[?1049l";

// Counts line ends, so a last line without a newline is not counted. A result of 1 for an error
// text therefore also means that the message was ended properly.
size_t lineCount(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// One command line and its expected answer. The standard output text must stand at the very start
// of the output, while the standard error text may stand anywhere in the errors, so that a case
// can name just the telling part of a message.
struct UsageCase {
    std::vector<std::string> arguments;
    int exitCode;
    const char* stdoutStart;   // "" when nothing may be written
    const char* stderrPart;    // "" when nothing may be written
};

TEST(Program, OptionsAnswerOrRefuseWithoutShowing)
{
    // Refused options exit with 2. The chapter name 'soon' exits with 1 instead: the option is
    // well formed, but the show has no chapter of that name. Values just outside a range stand
    // beside malformed ones, such as 0 and 101 for a range of 1 to 100.
    const UsageCase cases[] = {
        {{"--help"}, 0, "Usage: shadeshow", ""},
        {{"--version"}, 0, "shadeshow ", ""},
        {{"--bogus"}, 2, "", "unknown option '--bogus'"},
        {{"--colors=neon"}, 2, "", "--colors must be auto, 16 or truecolor"},
        {{"--console", "ansi"}, 2, "", "--console must be auto, vt or classic, not 'ansi'"},
        {{"--snapshot", "5"}, 2, "", "--snapshot needs --out DIR"},
        {{"--snapshot", "-1", "--out", "/tmp"}, 2, "", "--snapshot needs show times"},
        {{"--snapshot", "5,soon", "--out", "/tmp"}, 1, "", "--snapshot: 'soon' is no chapter of this show"},
        {{"--wav"}, 2, "", "--wav needs a value"},
        {{"--wav", "a.wav", "--bench"}, 2, "", "cannot be combined"},
        {{"--record", "a.cast", "--snapshot", "1", "--out", "/tmp"}, 2, "", "cannot be combined"},
        {{"--record", "a.cast", "--size", "fit"}, 2, "", "have no terminal to fit"},
        {{"--fps", "10"}, 2, "", "--fps is only used with --record"},
        {{"--record", "a.cast", "--fps", "0"}, 2, "", "--fps needs a whole number of frames per second from 1 to 100"},
        {{"--record", "a.cast", "--fps=101"}, 2, "", "not '101'"},
        {{"--record", "a.cast", "--fps", "2.5"}, 2, "", "not '2.5'"},
        {{"--threads=0"}, 2, "", "--threads needs a whole number from 1 to 4, not '0'"},
        {{"--bench", "--threads", "5"}, 2, "", "not '5'"},
        {{"--bench", "--threads", "12"}, 2, "", "not '12'"},
        {{"--threads"}, 2, "", "--threads needs a value"},
        {{"--wav", "a.wav", "--threads=2"}, 2, "", "--threads is not used with --wav"},
        {{"--max-fps", "1001"}, 2, "",
         "--max-fps needs a whole number of frames per second from 1 to 1000, or 0 for no cap, not '1001'"},
        {{"--max-fps=-5"}, 2, "", "not '-5'"},
        {{"--max-fps", "29.97"}, 2, "", "not '29.97'"},
        {{"--max-fps", "60fps"}, 2, "", "not '60fps'"},
        {{"--max-fps", "00060"}, 2, "", "not '00060'"},
        {{"--max-fps="}, 2, "", "--max-fps needs a value"},
        {{"--snapshot", "1", "--out", "/tmp", "--max-fps", "30"}, 2, "",
         "--max-fps is only used with the show in a terminal"},
        {{"--bench", "--max-fps=0"}, 2, "", "--max-fps is only used with the show in a terminal"},
        {{"--shows"}, 0, "tour     3:02  7 chapters  (the default)\norrery   3:04  6 chapters\n", ""},
        {{"--show", "nope", "--bench"}, 2, "", "--show: no built-in show 'nope'; there are tour, orrery\n"},
        {{"--show", "orrery", "--content", "a.bin"}, 2, "",
         "--show picks a built-in show and --content a file: give one of them"},
        {{"--shows", "--show", "orrery"}, 2, "", "--shows lists every built-in show"},
        {{"--shows", "--wav", "a.wav"}, 2, "", "cannot be combined"},
    };
    for (const UsageCase& c : cases) {
        // withArguments leaves onTerminal off, so these runs write to a pipe and the texts are
        // compared without a terminal's carriage returns.
        const ProgramRun run = runProgram(withArguments(c.arguments));
        SCOPED_TRACE(c.arguments[0]);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // rfind with position 0 can match only at the start of the text, which makes it a prefix
        // test that does not search the rest.
        if (*c.stdoutStart)
            EXPECT_EQ(run.output.rfind(c.stdoutStart, 0), 0u) << run.output;
        else
            EXPECT_EQ(run.output, "");
        if (*c.stderrPart)
            EXPECT_NE(run.errors.find(c.stderrPart), std::string::npos) << run.errors;
        else
            EXPECT_EQ(run.errors, "");
    }
}

// --show takes the second built-in show's chapters, pictures and music; the
// first stays the default, also by its own name.
TEST(Program, ShowPicksABuiltInShowForEveryMode)
{
    // The capital in Orrery is deliberate input: the name must be found whatever its case, and the
    // heading must still print it in lower case.
    const ProgramRun chapters = runProgram(withArguments({"--show", "Orrery", "--chapters"}));
    EXPECT_EQ(chapters.exitCode, 0) << chapters.errors;
    EXPECT_EQ(chapters.output.rfind("Chapters of the built-in show orrery:\n  0:00         0 s  Pearl\n", 0), 0u)
        << chapters.output;

    const std::string dir = temporaryPath("show-choice");
    std::vector<std::vector<uint8_t>> pictures, songs;
    // The rounds fill indices 0, 1 and 2 of both lists: tour, orrery, and no --show option at all.
    // The comparisons after the loop rely on this order.
    for (const char* show : {"tour", "orrery", ""}) {
        std::vector<std::string> arguments = {"--snapshot", "100", "--size", "20x10", "--out", dir, "--quiet"};
        std::vector<std::string> wav = {"--wav", dir + "/song.wav"};
        if (*show) {
            arguments.insert(arguments.end(), {"--show", show});
            wav.insert(wav.end(), {"--show", show});
        }
        // The directory is not made here, so the snapshot run has to create it before the wav run
        // writes its song into it. It is removed at the end of each round, so a file left by the
        // previous show cannot pass for this one's.
        const ProgramRun snapshot = runProgram(withArguments(arguments));
        EXPECT_EQ(snapshot.exitCode, 0) << snapshot.errors;
        pictures.push_back(readFile(dir + "/snapshot-100.png"));
        const ProgramRun song = runProgram(withArguments(wav));
        EXPECT_EQ(song.exitCode, 0) << song.errors;
        songs.push_back(readFile(dir + "/song.wav"));
        std::filesystem::remove_all(dir);
    }
    ASSERT_FALSE(pictures[1].empty());
    ASSERT_FALSE(songs[1].empty());
    // Comparing inside EXPECT_TRUE and EXPECT_FALSE makes a failure print a truth value instead of
    // the bytes of a picture or song.
    EXPECT_FALSE(pictures[0] == pictures[1]);
    EXPECT_FALSE(songs[0] == songs[1]);
    EXPECT_TRUE(pictures[0] == pictures[2]) << "the first show is the default";
    EXPECT_TRUE(songs[0] == songs[2]);

    // Chapter names are the chosen show's.
    const ProgramRun moon = runProgram(withArguments(
        {"--show", "orrery", "--from", "Moon", "--replay", "0", "--snapshot", "154", "--size", "20x10", "--out", dir,
         "--quiet"}));
    EXPECT_EQ(moon.exitCode, 0) << moon.errors;
    std::filesystem::remove_all(dir);
    // The counterpart to Moon: orrery has no chapter Tunnel, so the run must fail and its message
    // must repeat the name that was asked for.
    const ProgramRun tunnel = runProgram(withArguments(
        {"--show", "orrery", "--from", "Tunnel", "--snapshot", "80", "--size", "20x10", "--out", dir}));
    EXPECT_NE(tunnel.exitCode, 0);
    EXPECT_NE(tunnel.errors.find("Tunnel"), std::string::npos) << tunnel.errors;
    std::filesystem::remove_all(dir);
}

TEST(Program, RefusesToShowWhenOutputIsNoTerminal)
{
    // Default options mean no arguments and a pipe for standard output, so the program is asked
    // for its normal show where it cannot draw one.
    const ProgramRun run = runProgram(ProgramOptions());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(lineCount(run.errors), 1u);
    EXPECT_NE(run.errors.find("not a terminal"), std::string::npos);
}

// One broken content file: a label for the failure trace, the whole file as bytes, and a part of
// the error line it must cause.
struct BadContentCase {
    const char* name;
    std::vector<uint8_t> blob;
    const char* message;
};

TEST(Program, BadContentEndsStartUpBeforeTheTerminalIsTouched)
{
    std::vector<uint8_t> truncated = smallContent(20, 4);
    truncated.resize(40);  // inside the first mesh
    std::vector<uint8_t> version4 = smallContent(20, 4);
    // The first byte holds the version. Here it is the one change to otherwise good content, while
    // the version 6 case is just seven bytes long, so the version has to be refused before the
    // missing remainder is noticed.
    version4[0] = 4;
    const BadContentCase cases[] = {
        {"version 4", version4, "Wrong Fileversion"},
        {"version 6", {6, 0, 0, 0, 0, 0, 0}, "Wrong Fileversion"},
        {"truncated", truncated, "mesh 0"},
    };
    for (const BadContentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temporaryPath("bad.bin");
        writeFile(path, c.blob);
        ProgramOptions options = withArguments({"--content", path});
        // On a pipe the program would refuse with exit code 2 for want of a terminal. The
        // pseudo-terminal gets it as far as the content and also lets the test look for escape
        // sequences in what the terminal received.
        options.onTerminal = true;
        const ProgramRun run = runProgram(options);
        std::remove(path.c_str());
        EXPECT_EQ(run.exitCode, 1);
        // A crash while loading would leave exit code -1 and a signal number. The checks here tell
        // such an end from an orderly refusal.
        EXPECT_EQ(run.signal, 0);
        EXPECT_FALSE(run.coreDumped);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(lineCount(run.errors), 1u) << run.errors;
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "the terminal was touched";
    }
}

// The bytes the sound device played, without the silence before it started.
std::vector<uint8_t> withoutLeadingZeros(const std::vector<uint8_t>& bytes)
{
    // This cuts at bytes, not at samples: a first sample of 0x0100 stored low byte first loses its
    // zero byte. Both sides of the comparison go through the same cut, so they still start at the
    // same byte of the song. Input of zeros alone gives an empty vector.
    const auto first = std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
    return {first, bytes.end()};
}

TEST(Program, ShowInTerminalPlaysTheWholeSongAndHandsTheTerminalBack)
{
    // A 4.2 s show and a 1.2 s song: room for the 81 passes before the first
    // frame rate even in the sanitizer build beside other tests, uncapped.
    const std::vector<uint8_t> blob = smallContent(40, 4);
    const std::string content = temporaryPath("small.bin");
    const std::string played = temporaryPath("played.raw");
    writeFile(content, blob);
    ProgramOptions options = withArguments({"--content", content, "--max-fps", "0"});
    options.onTerminal = true;
    // SDL's disk driver writes the sound to the named file instead of a device. The delay is the
    // wait in milliseconds per buffer, used in place of the buffer's playing time.
    options.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + played, "SDL_DISKAUDIODELAY=1"};
    const ProgramRun run = runProgram(options);

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const size_t enter = run.output.find(ENTER_ALTERNATE_SCREEN);
    ASSERT_NE(enter, std::string::npos);
    // The terminal turns each newline into carriage return and newline, unlike the pipe in the
    // --quiet test. A missing text gives npos, the largest size_t, so the comparison fails in that
    // case too.
    EXPECT_LT(run.output.find("Init colors...\r\nInit LUT...\r\nGenerate BSPTree."), enter);
    // Escape ] 2 ; sets the window title. The frame rate title is searched from the first title
    // on, which checks their order as well.
    const size_t firstTitle = run.output.find("\x1b]2;Testfensterchen");
    EXPECT_NE(firstTitle, std::string::npos);
    EXPECT_NE(run.output.find("\x1b]2;Framerate:", firstTitle), std::string::npos);
    const size_t leave = run.output.rfind(LEAVE_ALTERNATE_SCREEN);
    ASSERT_NE(leave, std::string::npos);
    EXPECT_GT(leave, enter);
    EXPECT_NE(run.output.find("\x1b[?25h", leave), std::string::npos) << "cursor shown again";
    // Then the start-up's lines are taken back: as many screen lines up as
    // they filled on the 80 columns, wrapped, and the screen cleared from there.
    const size_t progressEnd = run.output.find("\r\n", run.output.find("Generate BSPTree"));
    size_t progressLines = 0;
    for (size_t line = 0; line <= progressEnd;) {
        const size_t end = run.output.find("\r\n", line);
        // Rounds the length up to whole rows of 80 columns, with at least one for an empty line:
        // 80 characters give 159 / 80 = 1 row, 81 give 160 / 80 = 2.
        progressLines += std::max<size_t>(1, (end - line + 79) / 80);
        line = end + 2;
    }
    EXPECT_GE(progressLines, 3u) << "the table's two and the tree's";
    EXPECT_NE(run.output.find("\r\x1b[" + std::to_string(progressLines) + "A\x1b[J", leave), std::string::npos);

    Scene scene;
    Song song;
    loadContent(blob.data(), uint32_t(blob.size()), scene, song);
    // The reference is made in the test process from the same blob. The array belongs to the
    // caller and is freed with delete[], after its bytes have been copied into expected:
    // sampleCount values of two bytes each.
    int16_t* pcm = synthesiseSong(song);
    const auto* pcmBytes = reinterpret_cast<const uint8_t*>(pcm);
    const std::vector<uint8_t> expected =
        withoutLeadingZeros({pcmBytes, pcmBytes + size_t(song.sampleCount) * 2});
    delete[] pcm;
    const std::vector<uint8_t> heard = withoutLeadingZeros(readFile(played));
    std::remove(content.c_str());
    std::remove(played.c_str());

    // This has to stop the test when the recording is too short, because std::equal below reads
    // expected.size() bytes from heard without checking its end. What follows the song may be
    // silence only.
    ASSERT_GE(heard.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin())) << "the song reached the device changed";
    EXPECT_TRUE(std::all_of(heard.begin() + long(expected.size()), heard.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Program, EscapeEndsTheShowEarly)
{
    const std::string content = temporaryPath("long.bin");
    writeFile(content, smallContent(255, 4));  // a 27 s show
    ProgramOptions options = withArguments({"--content", content});
    options.onTerminal = true;
    options.environment = {"SDL_AUDIODRIVER=dummy"};
    options.escapeAfterSeconds = 2.0;
    // The limit is shorter than the 27 s show. If Escape had no effect, SIGKILL would end the
    // program at 20 s and exit code -1 would fail the test, so the show cannot pass by simply
    // running out.
    options.timeoutSeconds = 20;
    const ProgramRun run = runProgram(options);
    std::remove(content.c_str());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.rfind(LEAVE_ALTERNATE_SCREEN), std::string::npos);
}

// One reading of the frame rate, taken from a window title in the captured output.
struct FrameRateTitle {
    double rate = 0;     // frames a second, as the title computes it
    double seconds = 0;  // into the show
};

std::vector<FrameRateTitle> frameRateTitles(const std::string& output)
{
    const std::string start = "\x1b]2;Framerate:";
    std::vector<FrameRateTitle> titles;
    // The first strtod stops behind the rate and the second goes on from there, skipping white
    // space, to read the seconds. Searching again from at + 1 moves past the current match, and
    // output without such titles gives an empty vector.
    for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1)) {
        char* end = nullptr;
        FrameRateTitle title;
        title.rate = std::strtod(output.c_str() + at + start.size(), &end);
        title.seconds = std::strtod(end, nullptr);
        titles.push_back(title);
    }
    return titles;
}

// Only bounds that hold however slow the machine: a cap holds the show back,
// it cannot speed it up.
TEST(Program, MaxFpsHoldsTheShowInTheTerminalBack)
{
    const std::string content = temporaryPath("long.bin");
    writeFile(content, smallContent(255, 4));  // a 27 s show
    ProgramOptions options = withArguments({"--content", content, "--max-fps=30"});
    options.onTerminal = true;
    options.environment = {"SDL_AUDIODRIVER=dummy"};
    options.escapeAfterSeconds = 5.0;
    options.timeoutSeconds = 30;
    const ProgramRun run = runProgram(options);
    std::remove(content.c_str());
    EXPECT_EQ(run.exitCode, 0) << run.errors;

    const std::vector<FrameRateTitle> titles = frameRateTitles(run.output);
    // Guards titles[0] below. At 30 passes a second, 5 s have room for about 150, enough for the
    // 81 that the first title needs.
    ASSERT_FALSE(titles.empty()) << "fewer than 81 frames in 5 s";
    // The first title follows pass 80, due 80 / 30 s into the show.
    EXPECT_GE(titles[0].seconds, 2.66);
    // 63 passes span at least 62 of the cap's intervals less a millisecond of
    // rounding at either end (a pass that starts late is followed by one on
    // time): 64000 / 2065 ms at most.
    for (const FrameRateTitle& title : titles)
        EXPECT_LE(title.rate, 31.0) << title.seconds << " s";
}

TEST(Program, SnapshotsAreTheSameBytesEveryRun)
{
    const std::string content = temporaryPath("snap.bin");
    writeFile(content, smallContent(40, 4));
    std::vector<std::vector<uint8_t>> pictures;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string dir = temporaryPath("snapshots");
        std::filesystem::create_directory(dir);
        // The times are given in descending order on purpose; the file names carry the time, so
        // the order of rendering does not matter to the checks.
        const ProgramRun run = runProgram(withArguments({"--content", content, "--snapshot", "1.5,0.5", "--out", dir}));
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        for (const char* name : {"/snapshot-0.5.png", "/render-0.5.png", "/snapshot-1.5.png", "/render-1.5.png"})
            pictures.push_back(readFile(dir + name));
        std::filesystem::remove_all(dir);
    }
    std::remove(content.c_str());
    ASSERT_EQ(pictures.size(), 8u);
    // Each run adds four pictures in the same order, so i and i + 4 are the same file from the
    // first and the second run. Index 0 is the snapshot at 0.5 s and index 2 the one at 1.5 s.
    for (size_t i = 0; i < 4; ++i) {
        // More than 24 bytes are needed because the size is cut out of bytes 16 to 23 below.
        ASSERT_GT(pictures[i].size(), 24u);
        EXPECT_EQ(pictures[i], pictures[i + 4]) << "picture " << i;
    }
    // 80 x 50 cells of 8 x 16 pixels: the PNG header's width and height.
    const std::vector<uint8_t> size(pictures[0].begin() + 16, pictures[0].begin() + 24);
    // PNG stores both numbers with the high byte first: 2 * 256 + 128 = 640 = 80 * 8, and 3 * 256
    // + 32 = 800 = 50 * 16.
    EXPECT_EQ(size, (std::vector<uint8_t>{0, 0, 2, 128, 0, 0, 3, 32}));
    EXPECT_NE(pictures[0], pictures[2]) << "the picture should change between 0.5 s and 1.5 s";
}

// The start-up's lines as designed, and none with --quiet; the files written
// are said either way.
TEST(Program, QuietStartsUpWithoutProgressLines)
{
    const std::string content = temporaryPath("quiet.bin");
    writeFile(content, smallContent(40, 4));
    const std::string dir = temporaryPath("quiet");
    std::filesystem::create_directory(dir);
    const std::vector<std::string> snapshot = {"--content", content, "--snapshot", "0.5", "--out", dir};
    std::vector<std::string> quiet = snapshot;
    quiet.push_back("--quiet");
    const ProgramRun loud = runProgram(withArguments(snapshot));
    // Both runs write to the same directory, so the second replaces the first one's files and one
    // expected list of paths serves for both.
    const ProgramRun hushed = runProgram(withArguments(quiet));
    std::filesystem::remove_all(dir);
    std::remove(content.c_str());

    const std::string written = dir + "/snapshot-0.5.png\n" + dir + "/render-0.5.png\n";
    EXPECT_EQ(loud.exitCode, 0) << loud.errors;
    EXPECT_EQ(loud.output.rfind("Init colors...\nInit LUT...\nGenerate BSPTree.", 0), 0u) << loud.output;
    EXPECT_NE(loud.output.find(written), std::string::npos) << loud.output;
    EXPECT_EQ(hushed.exitCode, 0) << hushed.errors;
    // Equality, not a search: with --quiet the two paths must be the whole output.
    EXPECT_EQ(hushed.output, written);
}

TEST(Program, SnapshotBeyondTheEndOfTheShowIsRefused)
{
    const std::string content = temporaryPath("short.bin");
    writeFile(content, smallContent(10, 4));  // ends after about 1.07 s
    const std::string dir = temporaryPath("late");
    std::filesystem::create_directory(dir);
    // The time 30 is a valid number and can be refused only against the length of this content, so
    // the exit code is 1 and not the 2 of a bad option. The message has to name both times.
    const ProgramRun run = runProgram(withArguments({"--content", content, "--snapshot", "30", "--out", dir}));
    std::filesystem::remove_all(dir);
    std::remove(content.c_str());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("is at 3.11 s, before 30 s"), std::string::npos) << run.errors;
}

TEST(Program, WavFileIsWhatSoxExpects)
{
    const std::string content = temporaryPath("song.bin");
    const std::string wav = temporaryPath("song.wav");
    const std::string info = temporaryPath("soxi.txt");
    writeFile(content, smallContent(20, 8));
    const ProgramRun run = runProgram(withArguments({"--content", content, "--wav", wav}));
    // Stops here on failure, since soxi would have no proper file to read.
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    // soxi answers one question per call.
    std::string answers;
    // Channels, sample rate, bits per sample, samples per channel and encoding, in that order.
    // Each call overwrites the info file, so its line is appended to answers before the next call.
    // A shell that cannot find soxi also returns a nonzero status and fails the test.
    for (const char* flag : {"-c", "-r", "-b", "-s", "-e"}) {
        ASSERT_EQ(std::system(("soxi " + std::string(flag) + " " + wav + " > " + info).c_str()), 0)
            << "soxi refused the file";
        const std::vector<uint8_t> bytes = readFile(info);
        answers.append(bytes.begin(), bytes.end());
    }
    // 8 quarter notes of 250 ms and 210 ms of envelope: 2,210 ms, 97,460 frames.
    EXPECT_EQ(answers, "2\n44100\n16\n97460\nSigned Integer PCM\n");
    for (const std::string& path : {content, wav, info})
        std::remove(path.c_str());
}

}  // namespace
