// The terminal console on a pseudo-terminal in this process: set-up, one
// write per frame, skipped cells, clipping, resize and the way back.
#include "platform/terminal_console.h"
#include "platform/terminal_restore.h"

#include "pty_support.h"
#include "terminal_model.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <termios.h>
#include <vector>

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 50;

std::vector<ConsoleCell> makePicture(uint32_t seed)
{
    std::mt19937 random(seed);
    const uint8_t glyphs[] = {0x20, 0xB0, 0xB1, 0xB2};
    std::vector<ConsoleCell> cells(COLUMNS * ROWS);
    for (ConsoleCell& cell : cells)
        cell = {glyphs[random() % 4], static_cast<uint16_t>(random() % 256)};
    return cells;
}

// The presenter's set-up, in its order.
void setUp(TerminalConsole& console)
{
    ConsoleHandle buffer = console.createScreenBuffer();
    console.setActiveScreenBuffer(buffer);
    console.setScreenBufferSize(buffer, COLUMNS, ROWS);
    console.setMode(buffer, 0);
    console.setTitle("temporary");
    WindowHandle window = console.findWindow("temporary");
    console.setTitle("Testfensterchen");
    console.showMaximised(window);
    console.setCursorInfo(buffer, 1, false);
}

std::string restoreBytes()
{
    char bytes[128];
    return std::string(bytes, terminalRestoreBytes(bytes, sizeof bytes));
}

void expectScreen(const TerminalModel& model, const std::vector<ConsoleCell>& picture, ColourMode mode)
{
    ASSERT_TRUE(model.errors.empty()) << model.errors.front();
    for (int r = 0; r < model.rows; ++r)
        for (int c = 0; c < model.columns; ++c) {
            ASSERT_EQ(model.cells[r * model.columns + c].character, picture[r * COLUMNS + c].character);
            ASSERT_EQ(model.cells[r * model.columns + c].attributes,
                      asDisplayed(picture[r * COLUMNS + c].attributes, mode));
        }
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

TEST(TerminalConsole, SetsUpWritesEachFrameOnceAndHandsTheTerminalBack)
{
    PtyPair pty(COLUMNS, ROWS);
    PtyReader reader(pty.master);
    termios before{};
    tcgetattr(pty.slave, &before);
    const std::vector<ConsoleCell> picture = makePicture(7);
    std::string restore;
    {
        TerminalConsole console(ColourMode::TrueColour, pty.slave, pty.slave);
        setUp(console);
        termios during{};
        tcgetattr(pty.slave, &during);
        EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
        EXPECT_NE(during.c_lflag & ISIG, 0u);

        console.writeCells(nullptr, picture.data(), COLUMNS, ROWS);
        // Far more than a pseudo-terminal buffers, still one write.
        EXPECT_GT(console.lastFrameBytes(), 65536u);
        EXPECT_EQ(console.lastFrameWriteCalls(), 1);
        console.writeCells(nullptr, picture.data(), COLUMNS, ROWS);
        EXPECT_EQ(console.lastFrameBytes(), 0u);
        EXPECT_FALSE(console.wasTooSmall());
        restore = restoreBytes();
        console.restore();
        console.writeCells(nullptr, makePicture(8).data(), COLUMNS, ROWS);  // must write nothing
    }
    const std::string output = reader.waitForSuffix(restore);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(reader.size(), output.size()) << "bytes written after the restore";

    for (const char* sequence : {"\x1b[?1049h", "\x1b[8;50;80t", "\x1b[?7l", "\x1b[22;0t",
                                 "\x1b]2;Testfensterchen\a", "\x1b[9;1t", "\x1b[?25l"})
        EXPECT_TRUE(contains(output, sequence)) << testing::PrintToString(sequence);
    EXPECT_TRUE(output.ends_with("\x1b[?1049l\x1b[?25h\x1b[0m"));
    for (const char* sequence : {"\x1b[23;0t", "\x1b[?7h"})
        EXPECT_TRUE(contains(restore, sequence)) << testing::PrintToString(sequence);

    TerminalModel model = makeTerminalModel(COLUMNS, ROWS);
    applyBytes(model, output);
    expectScreen(model, picture, ColourMode::TrueColour);

    termios after{};
    tcgetattr(pty.slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_FALSE(terminalSessionOpen());
}

TEST(TerminalConsole, SmallTerminalShowsTheTopLeftUntilItGrows)
{
    PtyPair pty(40, 20);
    PtyReader reader(pty.master);
    const std::vector<ConsoleCell> picture = makePicture(9);
    TerminalConsole console(ColourMode::Sixteen, pty.slave, pty.slave);
    setUp(console);
    console.writeCells(nullptr, picture.data(), COLUMNS, ROWS);
    EXPECT_TRUE(console.wasTooSmall());
    const size_t smallFrame = console.lastFrameBytes();

    pty.resize(COLUMNS, ROWS);
    // The pty is not this process's controlling terminal: deliver the
    // notice the terminal would send.
    raise(SIGWINCH);
    console.writeCells(nullptr, picture.data(), COLUMNS, ROWS);
    // Same cells, yet all redrawn: the grown part was never shown.
    EXPECT_GT(console.lastFrameBytes(), smallFrame);
    const size_t grownFrame = console.lastFrameBytes();
    console.restore();
    const std::string output = reader.waitForSuffix("\x1b[0m");

    TerminalModel smallModel = makeTerminalModel(40, 20);
    applyBytes(smallModel, std::string_view(output).substr(0, output.size() - grownFrame - restoreBytes().size()));
    expectScreen(smallModel, picture, ColourMode::Sixteen);

    TerminalModel grown = makeTerminalModel(COLUMNS, ROWS);
    applyBytes(grown, output);
    expectScreen(grown, picture, ColourMode::Sixteen);
    EXPECT_TRUE(console.wasTooSmall()) << "the hint must survive the resize";
}

TEST(TerminalConsole, TitleCannotCarryControlCharacters)
{
    PtyPair pty(COLUMNS, ROWS);
    PtyReader reader(pty.master);
    TerminalConsole console(ColourMode::Sixteen, pty.slave, pty.slave);
    console.setTitle("a\x1b]0;x\ab");
    console.restore();
    const std::string output = reader.waitForSuffix("\x1b[0m");
    EXPECT_TRUE(contains(output, "\x1b]2;a ]0;x b\a")) << testing::PrintToString(output);
}

TEST(TerminalConsole, OnlyOneSessionAtATime)
{
    PtyPair pty(COLUMNS, ROWS);
    PtyReader reader(pty.master);
    TerminalConsole first(ColourMode::Sixteen, pty.slave, pty.slave);
    EXPECT_NE(first.createScreenBuffer(), nullptr);
    {
        TerminalConsole second(ColourMode::Sixteen, pty.slave, pty.slave);
        EXPECT_EQ(second.createScreenBuffer(), nullptr);
    }
    // The second console's end did not end the first one's session.
    EXPECT_TRUE(terminalSessionOpen());
    first.restore();
    EXPECT_FALSE(terminalSessionOpen());
}

}  // namespace
