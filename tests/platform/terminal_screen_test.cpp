// The escape-sequence screen on bytes in memory, in every build: what a
// console without xterm's window controls (the Windows VT path) is sent and
// handed back, and that its frames are the terminal's.
#include "platform/terminal_screen.h"

#include "platform/terminal_sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests drive a TerminalScreen whose output collects in a MemoryTerminalLink, and compare the
// bytes. Each runs the same calls with link.controls on and off: one checks the set-up and the way
// back, the other that frames come out identical.
constexpr int COLUMNS = 6;
constexpr int ROWS = 3;

// The presenter's set-up, in its order.
void setUp(TerminalScreen& screen)
{
    ConsoleHandle buffer = screen.createScreenBuffer();
    screen.setActiveScreenBuffer(buffer);
    screen.setScreenBufferSize(buffer, 80, 50);
    screen.setMode(buffer, 0);
    screen.setTitle("temporary");
    WindowHandle window = screen.findWindow("temporary");
    screen.setTitle("Testfensterchen");
    screen.showMaximised(window);
    screen.setCursorInfo(buffer, 1, false);
}

bool contains(const std::string& bytes, const char* part)
{
    return bytes.find(part) != std::string::npos;
}

struct ControlsCase {
    bool controls;
    const char* wayBack;  // the bytes that end the session
};

TEST(TerminalScreen, WindowControlsAreSentOnlyToConsolesThatTakeThem)
{
    const ControlsCase cases[] = {
        {true, "\x1b[23;0t\x1b[?7h\x1b[?1049l\x1b[?25h\x1b[0m"},
        {false, "\x1b[?7h\x1b[?1049l\x1b[?25h\x1b[0m"},
    };
    for (const ControlsCase& c : cases) {
        SCOPED_TRACE(c.controls ? "with window controls" : "without");
        MemoryTerminalLink link;
        link.controls = c.controls;
        TerminalScreen screen(link, ColourMode::Sixteen);
        setUp(screen);
        // This copy's length marks where the way back starts in link.bytes.
        const std::string setUpBytes = link.bytes;
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test.
        EXPECT_EQ(setUpBytes.rfind(ENTER_ALTERNATE_SCREEN, 0), 0u);
        EXPECT_TRUE(contains(setUpBytes, "\x1b]2;Testfensterchen\a"));
        EXPECT_TRUE(contains(setUpBytes, "\x1b[?7l"));
        EXPECT_TRUE(contains(setUpBytes, "\x1b[?25l"));
        // Comparing with c.controls also requires the sequence to be absent when controls are off.
        // The sequence puts rows before columns: 50, then 80.
        EXPECT_EQ(contains(setUpBytes, "\x1b[8;50;80t"), c.controls) << "resize request";
        EXPECT_EQ(contains(setUpBytes, "\x1b[9;1t"), c.controls) << "maximise";
        EXPECT_EQ(contains(setUpBytes, "\x1b[22;0t"), c.controls) << "title stack";

        screen.restore();
        screen.restore();  // twice does no harm
        EXPECT_EQ(link.bytes.substr(setUpBytes.size()), c.wayBack);
        // The temporary vector lives until the end of the full expression, so its data stays valid
        // during the call.
        screen.writeCells(nullptr, std::vector<ConsoleCell>(COLUMNS * ROWS, ConsoleCell{0xB1, 0x1E}).data(),
                          COLUMNS, ROWS);
        EXPECT_EQ(link.bytes.substr(setUpBytes.size()), c.wayBack) << "nothing after the way back";
    }
}

// The VT path draws the frames the terminal does, in both looks.
TEST(TerminalScreen, FramesDoNotDependOnWindowControls)
{
    std::vector<ConsoleCell> shade(COLUMNS * ROWS);
    std::vector<ColourCell> half(COLUMNS * ROWS);
    for (int i = 0; i < COLUMNS * ROWS; ++i) {
        // Characters cycle through 0xB0 to 0xB2 and attributes wrap at 256: cell 7 gets 259 % 256
        // = 3.
        shade[i] = {uint8_t(0xB0 + i % 3), uint16_t(i * 37 % 256)};
        // Both colours stay within 24 bits: the last cell, 17, gets 0xAABBCC and 0xEEDDCC.
        half[i] = {uint32_t(i * 0x0A0B0C), uint32_t(0xFFFFFF - i * 0x010203)};
    }
    std::string frames[2];
    for (const bool controls : {true, false}) {
        MemoryTerminalLink link;
        link.controls = controls;
        TerminalScreen screen(link, ColourMode::TrueColour);
        setUp(screen);
        // The set-up bytes do differ with the controls, so they are dropped before the frames.
        link.bytes.clear();
        screen.writeCells(nullptr, shade.data(), COLUMNS, ROWS);
        std::vector<ConsoleCell> changed = shade;
        // Cell 4 held 0xB1, so the second frame differs from the first in exactly this cell.
        changed[4].character = 0x20;
        screen.writeCells(nullptr, changed.data(), COLUMNS, ROWS);
        screen.writeColourCells(nullptr, half.data(), COLUMNS, ROWS);
        // The bool serves as index: false fills frames[0], true frames[1].
        frames[controls] = link.bytes;
    }
    // Two empty strings would also compare equal.
    EXPECT_FALSE(frames[0].empty());
    EXPECT_EQ(frames[0], frames[1]);
}

}  // namespace
