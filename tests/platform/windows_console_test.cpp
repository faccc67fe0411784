// The Windows console back end on a real console: what set-up leaves on the
// active screen buffer, the glyphs one write shows, and what is handed back.
// Under Wine these run on a pseudo-terminal, which Wine makes a console of.
#include "platform/windows_console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/presenter.h"
#include "display/text_display.h"
#include "platform/windows_show_platform.h"
#include "windows_console_probe.h"

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 50;

class WindowsConsoleTest : public testing::Test {
protected:
    std::unique_ptr<TextDisplay> display = std::make_unique<TextDisplay>();
    WindowsShowPlatform platform{false};

    UINT savedCodePage = GetConsoleOutputCP();

    // Western Windows' code page, where 0xB0 is a degree sign, not a shade block.
    void SetUp() override
    {
        ASSERT_TRUE(standardOutputIsWindowsConsole()) << "these tests need a console";
        ASSERT_TRUE(SetConsoleOutputCP(1252));
    }
    void TearDown() override { SetConsoleOutputCP(savedCodePage); }
};

TEST_F(WindowsConsoleTest, SetUpLeavesAnActive80By50BufferWithHiddenCursorAndTitle)
{
    WindowsConsole console;
    setUpConsole(*display, console, platform, "Testfensterchen");
    ASSERT_NE(display->console, nullptr);

    ActiveBuffer active;
    EXPECT_EQ(active.size().X, COLUMNS);
    EXPECT_EQ(active.size().Y, ROWS);
    CONSOLE_CURSOR_INFO cursor{};
    ASSERT_TRUE(GetConsoleCursorInfo(active.handle, &cursor));
    EXPECT_EQ(cursor.dwSize, 1u);
    EXPECT_FALSE(cursor.bVisible);
    DWORD mode = 0xFFFF;
    ASSERT_TRUE(GetConsoleMode(active.handle, &mode));
    EXPECT_EQ(mode, 0u) << "no processed output, no wrapping";
    EXPECT_EQ(consoleTitle(), "Testfensterchen");
    EXPECT_EQ(GetConsoleOutputCP(), 437u);
}

TEST_F(WindowsConsoleTest, OneWriteShowsEveryCellWithItsShadeBlockAndAttribute)
{
    WindowsConsole console;
    setUpConsole(*display, console, platform, "Testfensterchen");
    // Every attribute, and the four characters the glyph table uses.
    const uint8_t characters[4] = {0x20, 0xB0, 0xB1, 0xB2};
    const wchar_t glyphs[4] = {L' ', L'\u2591', L'\u2592', L'\u2593'};
    ConsoleCell cells[COLUMNS * ROWS];
    for (int i = 0; i < COLUMNS * ROWS; ++i)
        cells[i] = {characters[(i / 256) % 4], uint16_t(i % 256)};
    console.writeCells(display->console, cells, COLUMNS, ROWS);

    static CHAR_INFO shown[COLUMNS * ROWS];
    ASSERT_TRUE(ActiveBuffer().readCells(shown, COLUMNS, ROWS));
    int wrong = 0;
    for (int i = 0; i < COLUMNS * ROWS; ++i) {
        const bool same = shown[i].Char.UnicodeChar == glyphs[(i / 256) % 4] && shown[i].Attributes == i % 256;
        if (!same && ++wrong <= 5)
            ADD_FAILURE() << "cell " << i << ": U+" << std::hex << unsigned(shown[i].Char.UnicodeChar)
                          << " attribute " << shown[i].Attributes;
    }
    EXPECT_EQ(wrong, 0);
}

// Restoring by the call and by the destructor alone hands back the same.
TEST_F(WindowsConsoleTest, TheBufferTitleAndCodePageBeforeTheShowComeBack)
{
    for (const bool explicitRestore : {true, false}) {
        SCOPED_TRACE(explicitRestore ? "restore()" : "destructor");
        ASSERT_TRUE(ActiveBuffer().write(0, 0, "before the show"));
        SetConsoleTitleA("the user's title");
        {
            WindowsConsole console;
            setUpConsole(*display, console, platform, "Testfensterchen");
            ConsoleCell cells[COLUMNS * ROWS];
            for (ConsoleCell& cell : cells)
                cell = {0xB2, 0x1F};
            console.writeCells(display->console, cells, COLUMNS, ROWS);
            ASSERT_NE(ActiveBuffer().text(0, 0, 15), "before the show");
            if (explicitRestore) {
                console.restore();
                console.restore();  // twice does no harm
            }
        }
        EXPECT_EQ(ActiveBuffer().text(0, 0, 15), "before the show");
        EXPECT_EQ(consoleTitle(), "the user's title");
        EXPECT_EQ(GetConsoleOutputCP(), 1252u);
    }
}

TEST_F(WindowsConsoleTest, NoWindowFoundMeansNothingIsMaximised)
{
    WindowsConsole console;
    EXPECT_EQ(console.findWindow("no window has this title: ABQRabqrABQRabqr"), nullptr);
    console.showMaximised(nullptr);  // must not reach ShowWindow with a null window
    console.restore();
}

}  // namespace
