// The picture fills the terminal it is shown in: whole shows in real
// pseudo-terminals (and in tmux) of several sizes, resized mid-show, in
// shade and half cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/terminal_model.h"
#include "program_runner.h"
#include "small_content.h"
#include "tmux_pane.h"

namespace {

const std::string ENTER_ALTERNATE_SCREEN = "\x1b[?1049h";
const std::string LEAVE_ALTERNATE_SCREEN = "\x1b[?1049l";
const std::string CLEAR_SCREEN = "\x1b[2J";

// The bytes the show wrote on its own screen, from `from` on.
std::string_view showBytes(const std::string& output, size_t from = 0)
{
    const size_t enter = output.find(ENTER_ALTERNATE_SCREEN);
    const size_t leave = output.rfind(LEAVE_ALTERNATE_SCREEN);
    if (enter == std::string::npos || leave == std::string::npos || leave < enter)
        return {};
    const size_t start = std::max(enter, from);
    return std::string_view(output).substr(start, leave > start ? leave - start : 0);
}

// The output before the resize, cut at the last escape sequence's start: the
// resize may come while a frame is half read, in the middle of a sequence or
// of a character's UTF-8 bytes, and the frames before it are what counts.
std::string outputBeforeResize(const ProgramRun& run)
{
    const size_t lastEscape = run.output.rfind('\x1b', run.outputAtResize);
    return run.output.substr(0, lastEscape == std::string::npos ? 0 : lastEscape);
}

// Rows of the model on which every cell was written.
int fullRows(const TerminalModel& model)
{
    int rows = 0;
    for (int r = 0; r < model.rows; ++r) {
        bool full = true;
        for (int c = 0; c < model.columns; ++c)
            full = full && model.cells[size_t(r) * model.columns + c].attributes != MODEL_BLANK_ATTRIBUTE;
        rows += full ? 1 : 0;
    }
    return rows;
}

struct ShowFile {
    std::string path = temporaryPath("size.bin");
    explicit ShowFile(uint8_t steps) { writeFile(path, smallContent(steps, 2)); }
    ~ShowFile() { std::remove(path.c_str()); }
};

ProgramOptions showOn(const ShowFile& show, unsigned short columns, unsigned short rows,
                      std::vector<std::string> extra = {})
{
    ProgramOptions options = withArguments({"--content", show.path});
    options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
    options.onTerminal = true;
    options.terminalColumns = columns;
    options.terminalRows = rows;
    options.environment = {"SDL_AUDIODRIVER=dummy"};
    return options;
}

struct FillCase {
    unsigned short columns, rows;
};

// No terminal here resizes on request, so the picture takes what it is given.
TEST(ProgramSize, PictureFillsTheWholeTerminal)
{
    const ShowFile show(10);
    for (const FillCase& c : {FillCase{80, 24}, FillCase{200, 60}, FillCase{20, 10}}) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        const ProgramRun run = runProgram(showOn(show, c.columns, c.rows));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors, "") << "no hint: nothing was cut off";
        // The progress dots end their line before the show's screen opens.
        const size_t enter = run.output.find(ENTER_ALTERNATE_SCREEN);
        ASSERT_GT(enter, 2u);
        EXPECT_EQ(run.output.substr(enter - 3, 3), ".\r\n");
        TerminalModel model = makeTerminalModel(c.columns, c.rows);
        applyBytes(model, showBytes(run.output));
        ASSERT_TRUE(model.errors.empty()) << model.errors.front();
        EXPECT_EQ(fullRows(model), c.rows);
    }
}

TEST(ProgramSize, FixedSizeSitsInTheMiddleOfALargerTerminal)
{
    const ShowFile show(10);
    const ProgramRun run = runProgram(showOn(show, 100, 30, {"--size", "60x20"}));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    TerminalModel model = makeTerminalModel(100, 30);
    applyBytes(model, showBytes(run.output));
    ASSERT_TRUE(model.errors.empty()) << model.errors.front();
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 100; ++c) {
            const bool inside = c >= 20 && c < 80 && r >= 5 && r < 25;
            EXPECT_EQ(model.cells[size_t(r) * 100 + c].attributes != MODEL_BLANK_ATTRIBUTE, inside)
                << c << "," << r;
        }
}

TEST(ProgramSize, FixedSizeLargerThanTheTerminalShowsPartAndSaysSoAfterwards)
{
    const ShowFile show(10);
    const ProgramRun run = runProgram(showOn(show, 40, 20, {"--size=80x50"}));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.errors.find("smaller than the 80 x 50 cells"), std::string::npos) << run.errors;
    TerminalModel model = makeTerminalModel(40, 20);
    applyBytes(model, showBytes(run.output));
    ASSERT_TRUE(model.errors.empty()) << model.errors.front();
    EXPECT_EQ(fullRows(model), 20);
}

// The end of the output after the last clear of the screen: one whole frame.
TerminalModel lastFullFrame(const std::string& output, size_t from, int columns, int rows)
{
    const std::string_view bytes = showBytes(output, from);
    TerminalModel model = makeTerminalModel(columns, rows);
    const size_t clear = bytes.rfind(CLEAR_SCREEN);
    if (clear != std::string_view::npos)
        applyBytes(model, bytes.substr(clear));
    return model;
}

TEST(ProgramSize, ResizeMidShowIsFollowedWithinAFewFrames)
{
    const ShowFile show(255);  // 27 s, ended by Escape
    ProgramOptions options = showOn(show, 80, 24);
    options.resizeAfterSeconds = 1.5;
    options.resizedColumns = 120;
    options.resizedRows = 40;
    options.escapeAfterSeconds = 3.0;
    options.timeoutSeconds = 30;
    const ProgramRun run = runProgram(options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_GT(run.outputAtResize, 0u);

    // Before: 80 x 24 cells drawn, nothing beyond.
    const std::string before = outputBeforeResize(run);
    TerminalModel small = makeTerminalModel(80, 24);
    applyBytes(small, showBytes(before + LEAVE_ALTERNATE_SCREEN));
    ASSERT_TRUE(small.errors.empty()) << small.errors.front();
    EXPECT_EQ(fullRows(small), 24);

    // After: the screen is cleared and redrawn at 120 x 40, soon.
    const size_t clear = run.output.find(CLEAR_SCREEN, run.outputAtResize);
    ASSERT_NE(clear, std::string::npos) << "no redraw after the resize";
    double resizedAt = -1, redrawnAt = -1;
    for (const auto& [seconds, bytes] : run.outputTimes) {
        if (resizedAt < 0 && bytes > run.outputAtResize)
            resizedAt = seconds;
        if (redrawnAt < 0 && bytes > clear)
            redrawnAt = seconds;
    }
    EXPECT_LT(redrawnAt - resizedAt, 0.5) << "the new size took too long to show";
    const TerminalModel grown = lastFullFrame(run.output, run.outputAtResize, 120, 40);
    ASSERT_TRUE(grown.errors.empty()) << grown.errors.front();
    EXPECT_EQ(fullRows(grown), 40);
}

TEST(ProgramSize, TinyTerminalAsksForRoomAndShowsThePictureOnceItGrows)
{
    const ShowFile show(255);
    ProgramOptions options = showOn(show, 15, 6);
    options.resizeAfterSeconds = 1.5;
    options.resizedColumns = 30;
    options.resizedRows = 12;
    options.escapeAfterSeconds = 3.0;
    options.timeoutSeconds = 30;
    const ProgramRun run = runProgram(options);
    EXPECT_EQ(run.exitCode, 0);
    const std::string before = outputBeforeResize(run);
    TerminalModel tiny = makeTerminalModel(15, 6);
    applyBytes(tiny, showBytes(before + LEAVE_ALTERNATE_SCREEN));
    ASSERT_TRUE(tiny.errors.empty()) << tiny.errors.front();
    std::string text;
    for (const ConsoleCell& cell : tiny.cells) text += char(cell.character);
    EXPECT_NE(text.find("Please make"), std::string::npos) << text;
    EXPECT_NE(text.find("20 x 10"), std::string::npos) << text;

    const TerminalModel grown = lastFullFrame(run.output, run.outputAtResize, 30, 12);
    ASSERT_TRUE(grown.errors.empty()) << grown.errors.front();
    EXPECT_EQ(fullRows(grown), 12);
}

TEST(ProgramSize, HalfCellsAreUpperHalfBlocksInTrueColour)
{
    const ShowFile show(10);
    const ProgramRun run = runProgram(showOn(show, 60, 20, {"--cells=half", "--colors=truecolor"}));
    EXPECT_EQ(run.exitCode, 0);
    TerminalModel model = makeTerminalModel(60, 20);
    model.directColoursAllowed = true;
    applyBytes(model, showBytes(run.output));
    ASSERT_TRUE(model.errors.empty()) << model.errors.front();
    EXPECT_EQ(fullRows(model), 20);
    size_t halfBlocks = 0, distinctHalves = 0;
    for (size_t i = 0; i < model.cells.size(); ++i) {
        halfBlocks += model.cells[i].character == UPPER_HALF_BLOCK;
        distinctHalves += model.cellRgb[i].foreground != model.cellRgb[i].background;
    }
    EXPECT_EQ(halfBlocks, model.cells.size());
    EXPECT_GT(distinctHalves, 0u) << "every cell shows one colour: the two samples are not stacked";
    EXPECT_NE(run.output.find("\x1b[38;2;"), std::string::npos);
}

// The PNG header's width and height.
std::pair<uint32_t, uint32_t> pngSize(const std::vector<uint8_t>& png)
{
    if (png.size() < 24)
        return {0, 0};
    auto at = [&](size_t i) { return uint32_t(png[i]) << 24 | uint32_t(png[i + 1]) << 16 | png[i + 2] << 8 | png[i + 3]; };
    return {at(16), at(20)};
}

TEST(ProgramSize, SnapshotsAtOtherSizesIntoADirectoryThatDidNotExist)
{
    const ShowFile show(20);
    const std::string parent = temporaryPath("shots");
    const std::string dir = parent + "/new/deeper";
    const ProgramRun run =
        runProgram(withArguments({"--content", show.path, "--snapshot", "1", "--out", dir, "--size", "100x30",
                                  "--cells", "half"}));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // 100 x 30 cells of 8 x 16 pixels; the render's 100 x 60 samples of 8 x 8.
    EXPECT_EQ(pngSize(readFile(dir + "/snapshot-1.png")), std::make_pair(800u, 480u));
    EXPECT_EQ(pngSize(readFile(dir + "/render-1.png")), std::make_pair(800u, 480u));
    std::filesystem::remove_all(parent);
}

// tmux answers the size and keeps its own screen: what it shows is the test.
TEST(ProgramSize, InTmuxThePictureFillsThePane)
{
    if (std::system("command -v tmux > /dev/null") != 0)
        GTEST_SKIP() << "tmux is not installed";
    const ShowFile show(255);
    const std::string socket = "shadeshow-test-" + std::to_string(getpid());
    const std::string capture = temporaryPath("pane.txt");
    const std::string command = "tmux -L " + socket + " -f /dev/null new-session -d -x 90 -y 28 " +
                                "'SDL_AUDIODRIVER=dummy " + SHADESHOW_BINARY + " --content " + show.path + "'";
    ASSERT_EQ(std::system(("TERM=xterm-256color LC_ALL=C.UTF-8 " + command).c_str()), 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int captured = std::system(("tmux -L " + socket + " capture-pane -p -e -N > " + capture).c_str());
    (void)!std::system(("tmux -L " + socket + " kill-server 2> /dev/null").c_str());
    ASSERT_EQ(captured, 0);
    std::ifstream in(capture, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(capture.c_str());
    // Every cell of the picture has a colour of its own behind it; the
    // pane's default background shows where the picture does not reach.
    const std::vector<PaneCell> pane = parsePane(text.str(), 90, 28);
    int pictureRows = 0;
    for (int row = 0; row < 28; ++row) {
        bool covered = true;
        for (int column = 0; column < 90; ++column) {
            const PaneColour& background = pane[size_t(row) * 90 + size_t(column)].background;
            covered = covered && (background.direct || background.nibble >= 0);
        }
        pictureRows += covered;
    }
    EXPECT_EQ(pictureRows, 28) << text.str();
}

}  // namespace
