// The console of Windows: a screen buffer of the show's own, the size of the
// console window, written cell by cell in code page 437 with one
// WriteConsoleOutputA per frame, and the console handed back as it was when
// the show ends.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/console.h"

// Whether standard output is a console (not a file or a pipe).
bool standardOutputIsWindowsConsole();

// The size of a screen buffer's window (srWindow), 0 x 0 when it cannot be read.
COORD consoleWindowSize(HANDLE buffer);

class WindowsConsole final : public Console {
public:
    // Changes nothing on the console before the first Console call.
    WindowsConsole() = default;
    ~WindowsConsole() override;
    WindowsConsole(const WindowsConsole&) = delete;
    WindowsConsole& operator=(const WindowsConsole&) = delete;

    // The first call also switches the console to code page 437, whose
    // shade blocks 0xB0-0xB2 the glyph table chose.
    ConsoleHandle createScreenBuffer() override;
    void setActiveScreenBuffer(ConsoleHandle buffer) override;
    // The buffer and its window become columns x rows where the console
    // allows it; else the buffer keeps the window's size.
    void setScreenBufferSize(ConsoleHandle buffer, int columns, int rows) override;
    void setMode(ConsoleHandle buffer, uint32_t mode) override;
    void setTitle(const char* title) override;
    WindowHandle findWindow(const char* title) override;
    // Does nothing for a null window (none was found).
    void showMaximised(WindowHandle window) override;
    void setCursorInfo(ConsoleHandle buffer, uint32_t size, bool visible) override;
    void writeCells(ConsoleHandle buffer, const ConsoleCell* cells, int columns, int rows) override;
    // The window (srWindow) of the show's buffer, or before there is one of
    // the active buffer. A window resized since the last call takes the
    // buffer along, so no scroll bar appears.
    ScreenSize screenSize() override;

    // Makes the screen buffer that was active before the show active again
    // and closes the show's buffer (its hidden cursor goes with it); puts
    // back the title and the output code page, and un-maximises the window
    // unless it was maximised before. Safe to call more than once.
    void restore();

private:
    HANDLE originalBuffer_ = INVALID_HANDLE_VALUE;  // the buffer active before the show
    HANDLE showBuffer_ = INVALID_HANDLE_VALUE;
    HWND maximised_ = nullptr;  // the window maximised, if any
    bool windowWasMaximised_ = false;
    UINT originalCodePage_ = 0;  // 0: unchanged
    bool titleSaved_ = false;
    char originalTitle_[1024] = {};
    std::vector<CHAR_INFO> cellBuffer_;  // grows to the largest frame, then stays
    COORD window_{0, 0};  // of the show's buffer, as last seen
    SMALL_RECT drawn_{0, 0, -1, -1};  // where the last frame went; the rest is blank
};
