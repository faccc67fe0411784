// The Windows console back end on a real console: what set-up leaves on the
// active screen buffer, the glyphs one write shows, and what is handed back.
// Under Wine these run on a pseudo-terminal, which Wine makes a console of.
#include "platform/windows_console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/presenter.h"
#include "display/text_display.h"
#include "platform/windows_show_platform.h"
#include "platform/windows_vt_link.h"
#include "windows_console_probe.h"

namespace {

// The grid setUpConsole() is expected to give when it is called without a size: 80 x 50, or 4000
// cells.
constexpr int COLUMNS = 80;
constexpr int ROWS = 50;

// Each test gets a fresh display and platform and starts in code page 1252. A set-up that forgets
// to switch the code page, or a restore that forgets to switch it back, therefore shows up as a
// wrong number. A failed assertion in SetUp() skips the test body, but TearDown() still runs.
class WindowsConsoleTest : public testing::Test {
protected:
    std::unique_ptr<TextDisplay> display = std::make_unique<TextDisplay>();
    WindowsShowPlatform platform{false};

    // Read while the fixture is constructed, before SetUp() switches to 1252, so TearDown() puts
    // back the page the test run started with.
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

    // CONOUT$ names the buffer that is active at the moment of opening, so this handle has to be
    // opened after setUpConsole(). Opened earlier, it would stay on the previous buffer.
    ActiveBuffer active;
    EXPECT_EQ(active.size().X, COLUMNS);
    EXPECT_EQ(active.size().Y, ROWS);
    CONSOLE_CURSOR_INFO cursor{};
    ASSERT_TRUE(GetConsoleCursorInfo(active.handle, &cursor));
    // The size is the percentage of the cell the cursor fills; 1 is the smallest Windows accepts.
    EXPECT_EQ(cursor.dwSize, 1u);
    EXPECT_FALSE(cursor.bVisible);
    // Starts non-zero, so the comparison with 0 cannot succeed on a value that was never written.
    DWORD mode = 0xFFFF;
    ASSERT_TRUE(GetConsoleMode(active.handle, &mode));
    EXPECT_EQ(mode, 0u) << "no processed output, no wrapping";
    EXPECT_EQ(consoleTitle(), "Testfensterchen");
    // In code page 437 the bytes 0xB0 to 0xB2 are the shade blocks; the fixture's 1252 has other
    // characters there.
    EXPECT_EQ(GetConsoleOutputCP(), 437u);
}

TEST_F(WindowsConsoleTest, OneWriteShowsEveryCellWithItsShadeBlockAndAttribute)
{
    WindowsConsole console;
    setUpConsole(*display, console, platform, "Testfensterchen");
    // Every attribute, and the four characters the glyph table uses.
    const uint8_t characters[4] = {0x20, 0xB0, 0xB1, 0xB2};
    const wchar_t glyphs[4] = {L' ', L'\u2591', L'\u2592', L'\u2593'};
    // The attribute runs through 0 to 255 while the character changes every 256 cells. Cell 300,
    // for example, gets characters[1], which is 0xB0, with attribute 44. All 1024 pairs are used
    // up after 1024 cells, so the 4000 cells show each pair at least three times.
    ConsoleCell cells[COLUMNS * ROWS];
    for (int i = 0; i < COLUMNS * ROWS; ++i)
        cells[i] = {characters[(i / 256) % 4], uint16_t(i % 256)};
    console.writeCells(display->console, cells, COLUMNS, ROWS);

    static CHAR_INFO shown[COLUMNS * ROWS];
    // readCells() also fails when the region comes back clipped, so past this line all 4000
    // entries hold cells really read from the console.
    ASSERT_TRUE(ActiveBuffer().readCells(shown, COLUMNS, ROWS));
    int wrong = 0;
    for (int i = 0; i < COLUMNS * ROWS; ++i) {
        const bool same = shown[i].Char.UnicodeChar == glyphs[(i / 256) % 4] && shown[i].Attributes == i % 256;
        // The count goes up for every wrong cell, but only the first five are printed, so a wholly
        // wrong screen does not flood the log. The index is printed before std::hex and is
        // decimal; the character and the attribute after it are hexadecimal.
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
        // Marks the buffer that is active before the show. Both rounds write their marker and
        // title anew, so the second does not lean on what the first restored.
        ASSERT_TRUE(ActiveBuffer().write(0, 0, "before the show"));
        SetConsoleTitleA("the user's title");
        {
            // The inner block ends the console's life before the checks below. In the first round
            // the destructor thus runs after two restore() calls and must not undo their work; in
            // the second it does all the restoring itself.
            WindowsConsole console;
            setUpConsole(*display, console, platform, "Testfensterchen");
            ConsoleCell cells[COLUMNS * ROWS];
            for (ConsoleCell& cell : cells)
                cell = {0xB2, 0x1F};
            console.writeCells(display->console, cells, COLUMNS, ROWS);
            // Proves that the show really covered the marker. Without this, the check after the
            // block would also pass if the console had never been touched.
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
    // No setUpConsole() came before this, so restore() has to cope with a console that was never
    // switched.
    console.restore();
}

TEST_F(WindowsConsoleTest, TheGridIsTheWindowAndTheBufferFollowsItsResize)
{
    const COORD window = consoleWindowSize(ActiveBuffer().handle);
    WindowsConsole console;
    // Asked before setUpConsole(): the window's size must be known by then, as it is passed on as
    // the size of the grid.
    const ScreenSize before = console.screenSize();
    EXPECT_EQ(before.columns, window.X);
    EXPECT_EQ(before.rows, window.Y);
    setUpConsole(*display, console, platform, "Testfensterchen", before.columns, before.rows);

    // A user drags the window smaller; under Wine the test has to.
    ActiveBuffer active;
    // The edges are inclusive: columns 0 to 59 and rows 0 to 29 make 60 x 30.
    const SMALL_RECT smaller{0, 0, 59, 29};
    ASSERT_TRUE(SetConsoleWindowInfo(active.handle, TRUE, &smaller));
    // SetConsoleWindowInfo() moves only the window and leaves the buffer's size alone. The buffer
    // is fitted by screenSize(), so its size is checked after this call.
    const ScreenSize after = console.screenSize();
    EXPECT_EQ(after.columns, 60);
    EXPECT_EQ(after.rows, 30);
    EXPECT_EQ(active.size().X, 60) << "the buffer shrinks with the window: no scroll bar";
    EXPECT_EQ(active.size().Y, 30);

    // A smaller picture sits in the middle of the window, blank around it.
    const std::vector<ConsoleCell> cells(40 * 20, ConsoleCell{0xB2, 0x1F});
    console.writeCells(display->console, cells.data(), 40, 20);
    // The margins are (60 - 40) / 2 = 10 columns and (30 - 20) / 2 = 5 rows, so the picture covers
    // columns 10 to 49 and rows 5 to 24. Its first and last rows are read, then the blank cells to
    // the left, above and below.
    EXPECT_EQ(active.text(10, 5, 40), std::string(40, '\xB2'));
    EXPECT_EQ(active.text(10, 24, 40), std::string(40, '\xB2'));
    EXPECT_EQ(active.text(0, 5, 10), std::string(10, ' '));
    EXPECT_EQ(active.text(10, 4, 40), std::string(40, ' '));
    EXPECT_EQ(active.text(10, 25, 40), std::string(40, ' '));
}

TEST_F(WindowsConsoleTest, VtIsSwitchedOnAndModesCodePageAndTitleComeBack)
{
    ActiveBuffer active;
    const HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    // Taken before consoleAcceptsVt(), so the comparisons cover both the question and the show.
    DWORD outputBefore = 0, inputBefore = 0;
    ASSERT_TRUE(GetConsoleMode(active.handle, &outputBefore));
    ASSERT_TRUE(GetConsoleMode(input, &inputBefore));
    ASSERT_TRUE(consoleAcceptsVt()) << "Wine's console and Windows 10's accept it";
    DWORD mode = 0;
    GetConsoleMode(active.handle, &mode);
    EXPECT_EQ(mode, outputBefore) << "asking leaves the mode as it was";
    SetConsoleTitleA("the user's title");
    const COORD window = consoleWindowSize(active.handle);
    {
        // Declared before the screen that is built on it, so it is destroyed after the screen.
        WindowsVtLink link;
        TerminalScreen screen(link, ColourMode::Sixteen);
        setUpConsole(*display, screen, platform, "Testfensterchen");
        ASSERT_TRUE(GetConsoleMode(active.handle, &mode));
        EXPECT_TRUE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        EXPECT_TRUE(mode & ENABLE_PROCESSED_OUTPUT);
        EXPECT_EQ(GetConsoleOutputCP(), UINT(CP_UTF8));
        ASSERT_TRUE(GetConsoleMode(input, &mode));
        // Without line input and echo, keys arrive at once and are not printed over the picture.
        // With VT input off they stay key records instead of turning into escape sequences.
        EXPECT_FALSE(mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT));
        EXPECT_TRUE(mode & ENABLE_PROCESSED_INPUT) << "Ctrl-C still reaches the handler";

        ScreenSize size = screen.screenSize();
        EXPECT_EQ(size.columns, window.X);
        EXPECT_EQ(size.rows, window.Y);
        const SMALL_RECT smaller{0, 0, 49, 19};
        ASSERT_TRUE(SetConsoleWindowInfo(active.handle, TRUE, &smaller));
        size = screen.screenSize();
        EXPECT_EQ(size.columns, 50);
        EXPECT_EQ(size.rows, 20);
        // Gives the window its first size back, so the tests that follow do not inherit 50 x 20.
        const SMALL_RECT whole{0, 0, SHORT(window.X - 1), SHORT(window.Y - 1)};
        SetConsoleWindowInfo(active.handle, TRUE, &whole);
        screen.restore();
        screen.restore();  // twice does no harm
    }
    // A failed read yields 0 here, not the stale value `mode` still holds from an earlier call.
    EXPECT_EQ(GetConsoleMode(active.handle, &mode) ? mode : 0, outputBefore);
    EXPECT_EQ(GetConsoleMode(input, &mode) ? mode : 0, inputBefore);
    EXPECT_EQ(GetConsoleOutputCP(), 1252u);
    EXPECT_EQ(consoleTitle(), "the user's title");
    CloseHandle(input);
}

TEST_F(WindowsConsoleTest, OnTheVtPathEscapeIsReadFromTheConsoleInput)
{
    const HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    // Drops keys left over from typing or earlier tests, which would otherwise be read as this
    // test's own.
    FlushConsoleInputBuffer(input);
    // Queues a key as the console would, a press followed by its release, and succeeds only if
    // both records were written.
    auto type = [input](WORD key, wchar_t character) {
        INPUT_RECORD records[2] = {};
        for (int i = 0; i < 2; ++i) {
            records[i].EventType = KEY_EVENT;
            records[i].Event.KeyEvent.bKeyDown = i == 0;
            records[i].Event.KeyEvent.wRepeatCount = 1;
            records[i].Event.KeyEvent.wVirtualKeyCode = key;
            records[i].Event.KeyEvent.uChar.UnicodeChar = character;
        }
        DWORD written = 0;
        return WriteConsoleInputW(input, records, 2, &written) && written == 2;
    };
    WindowsShowPlatform show(false, true);
    ASSERT_TRUE(type('A', L'a'));
    ASSERT_TRUE(type(VK_UP, 0));
    // The letter and the arrow wait ahead of any Escape, and neither may count as one.
    EXPECT_FALSE(show.escapePressed());
    ASSERT_TRUE(type(VK_ESCAPE, 0x1B));
    EXPECT_TRUE(show.escapePressed());
    EXPECT_TRUE(show.escapePressed()) << "an Escape seen stays seen";
    CloseHandle(input);
}

// The classic path reads its keys as the VT path does: as key records of
// the console input, whatever window has the keyboard's focus.
TEST_F(WindowsConsoleTest, ThePlayersKeysAreReadFromTheConsoleInputRecords)
{
    const HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    FlushConsoleInputBuffer(input);
    // The release record carries the same repeat count as the press, so a reader that counted
    // releases too would report six steps for the held arrow, not three.
    auto type = [input](WORD key, wchar_t character, WORD repeats = 1) {
        INPUT_RECORD records[2] = {};
        for (int i = 0; i < 2; ++i) {
            records[i].EventType = KEY_EVENT;
            records[i].Event.KeyEvent.bKeyDown = i == 0;
            records[i].Event.KeyEvent.wRepeatCount = repeats;
            records[i].Event.KeyEvent.wVirtualKeyCode = key;
            records[i].Event.KeyEvent.uChar.UnicodeChar = character;
        }
        DWORD written = 0;
        return WriteConsoleInputW(input, records, 2, &written) && written == 2;
    };
    WindowsShowPlatform show(false, true);
    ASSERT_TRUE(type(VK_SPACE, L' '));
    ASSERT_TRUE(type(VK_RIGHT, 0, 3));  // a held arrow: one record, three repeats
    ASSERT_TRUE(type(VK_PRIOR, 0));
    ASSERT_TRUE(type('7', L'7'));
    ASSERT_TRUE(type('M', L'm'));
    ASSERT_TRUE(type(VK_F1, 0));
    // None of the six keys ends the show, and asking must not lose them: they are still there for
    // takePlayerKeys().
    EXPECT_FALSE(show.escapePressed());
    PlayerKey keys[PLAYER_KEY_QUEUE];
    const uint32_t count = show.takePlayerKeys(keys, PLAYER_KEY_QUEUE);
    // Seven entries from six keys: the arrow counts three times and F1 not at all. The digit 7 is
    // found by adding 7 to Tenth0, which needs the tenths to stay consecutive in the enumeration.
    const std::vector<PlayerKey> expected = {PlayerKey::PlayPause, PlayerKey::Forward, PlayerKey::Forward,
                                             PlayerKey::Forward, PlayerKey::PreviousChapter,
                                             PlayerKey(uint8_t(PlayerKey::Tenth0) + 7), PlayerKey::Mute};
    EXPECT_EQ(std::vector<PlayerKey>(keys, keys + count), expected);
    // Keys are handed out once; a second call finds the queue empty.
    EXPECT_EQ(show.takePlayerKeys(keys, PLAYER_KEY_QUEUE), 0u);
    ASSERT_TRUE(type('Q', L'q'));
    EXPECT_TRUE(show.escapePressed()) << "q ends the show as Escape does";
    CloseHandle(input);
}

}  // namespace
