// The whole program on a Windows console, started as a user would: a short
// show watched from this process, which shares the console with it. Under
// Wine the console is a pseudo-terminal's and the sound card ALSA's null device.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/windows_console_probe.h"
#include "small_content.h"

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 50;

// Whether the active buffer is the show's: 80 x 50 cells, every one a space
// or a shade block, some of them shade blocks.
bool showsThePicture()
{
    ActiveBuffer active;
    const COORD size = active.size();
    if (size.X != COLUMNS || size.Y != ROWS)
        return false;
    static CHAR_INFO cells[COLUMNS * ROWS];
    if (!active.readCells(cells, COLUMNS, ROWS))
        return false;
    int shaded = 0;
    for (const CHAR_INFO& cell : cells) {
        const wchar_t c = cell.Char.UnicodeChar;
        if (c != L' ' && c != L'\u2591' && c != L'\u2592' && c != L'\u2593')
            return false;
        shaded += c != L' ';
    }
    return shaded > 0;
}

// Starts the program on a 2.1 s show with `options` and calls watch() every
// 20 ms while it runs. The exit code, or -1 when it did not end within two
// minutes (it is then stopped).
template <typename Watch>
long runWatched(const std::string& options, Watch watch)
{
    const std::string content = testing::TempDir() + "windows_program_small.bin";
    writeFile(content, smallContent(20, 4));  // a 2.1 s show, a 1 s song
    std::string command = std::string("\"") + SHADESHOW_BINARY + "\" --content \"" + content + "\" " + options;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << command;
        return -1;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT && std::chrono::steady_clock::now() < end)
        watch();
    DWORD exitCode = 1;
    const bool ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::remove(content.c_str());
    return ended ? long(exitCode) : -1;
}

TEST(WindowsConsoleProgram, ShowRunsOnABufferOfItsOwnAndHandsTheConsoleBack)
{
    ASSERT_TRUE(ActiveBuffer().write(0, 0, "before the show"));
    SetConsoleTitleA("the user's title");
    bool sawTitle = false;
    bool sawPicture = false;
    const long exitCode = runWatched("", [&] {
        const std::string title = consoleTitle();
        sawTitle = sawTitle || title == "Testfensterchen" || title.rfind("Framerate:", 0) == 0;
        sawPicture = sawPicture || showsThePicture();
    });
    EXPECT_EQ(exitCode, 0) << "-1: the show did not end within two minutes";
    EXPECT_TRUE(sawTitle);
    EXPECT_TRUE(sawPicture);
    EXPECT_EQ(ActiveBuffer().text(0, 0, 15), "before the show");
    EXPECT_EQ(consoleTitle(), "the user's title");
}

// Wine's console takes VT mode but shows the sequences as characters, so
// what is watched is the console's state, not the picture.
TEST(WindowsConsoleProgram, VtPathSwitchesTheConsoleAndHandsItBack)
{
    ActiveBuffer active;
    const UINT codePage = GetConsoleOutputCP();
    DWORD modeBefore = 0;
    ASSERT_TRUE(GetConsoleMode(active.handle, &modeBefore));
    ASSERT_FALSE(modeBefore & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    SetConsoleTitleA("the user's title");
    bool sawVt = false;
    bool sawUtf8 = false;
    const long exitCode = runWatched("--console=vt --cells=half", [&] {
        DWORD mode = 0;
        sawVt = sawVt || (GetConsoleMode(active.handle, &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING));
        sawUtf8 = sawUtf8 || GetConsoleOutputCP() == CP_UTF8;
    });
    EXPECT_EQ(exitCode, 0) << "-1: the show did not end within two minutes";
    EXPECT_TRUE(sawVt);
    EXPECT_TRUE(sawUtf8);
    DWORD mode = 0;
    EXPECT_TRUE(GetConsoleMode(active.handle, &mode));
    EXPECT_EQ(mode, modeBefore);
    EXPECT_EQ(GetConsoleOutputCP(), codePage);
    EXPECT_EQ(consoleTitle(), "the user's title");
}

}  // namespace
