// Console calls of the Windows back end, in the order the presenter makes them.
#include "platform/windows_console.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr UINT OEM_UNITED_STATES = 437;

HANDLE handleOf(ConsoleHandle buffer)
{
    return static_cast<HANDLE>(buffer);
}

// A window never extends past its buffer: it shrinks to fit the new buffer
// first and grows to it afterwards. True when both are `size` in the end.
// A window larger than the screen (or, under Wine, the pseudo-terminal)
// allows is not tried: the console would accept it and show part of it.
bool resizeBuffer(HANDLE buffer, COORD size)
{
    const COORD largest = GetLargestConsoleWindowSize(buffer);
    if (size.X > largest.X || size.Y > largest.Y)
        return false;
    const COORD window = consoleWindowSize(buffer);
    const SMALL_RECT inside{0, 0, SHORT(std::min(window.X, size.X) - 1), SHORT(std::min(window.Y, size.Y) - 1)};
    SetConsoleWindowInfo(buffer, TRUE, &inside);
    SetConsoleScreenBufferSize(buffer, size);
    const SMALL_RECT whole{0, 0, SHORT(size.X - 1), SHORT(size.Y - 1)};
    SetConsoleWindowInfo(buffer, TRUE, &whole);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return GetConsoleScreenBufferInfo(buffer, &info) && info.dwSize.X == size.X && info.dwSize.Y == size.Y &&
           consoleWindowSize(buffer).X == size.X && consoleWindowSize(buffer).Y == size.Y;
}

// Where a columns x rows picture goes in a window: centred when smaller, its
// top-left part when larger.
SMALL_RECT placePicture(COORD window, int columns, int rows)
{
    const int shownColumns = std::min<int>(columns, window.X), shownRows = std::min<int>(rows, window.Y);
    const int left = std::max(0, (window.X - columns) / 2), top = std::max(0, (window.Y - rows) / 2);
    return {SHORT(left), SHORT(top), SHORT(left + shownColumns - 1), SHORT(top + shownRows - 1)};
}

bool sameRect(const SMALL_RECT& a, const SMALL_RECT& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

void blank(HANDLE buffer)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(buffer, &info))
        return;
    const DWORD count = DWORD(info.dwSize.X) * DWORD(info.dwSize.Y);
    DWORD written = 0;
    FillConsoleOutputCharacterA(buffer, ' ', count, COORD{0, 0}, &written);
    FillConsoleOutputAttribute(buffer, 0, count, COORD{0, 0}, &written);
}

}  // namespace

bool standardOutputIsWindowsConsole()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

COORD consoleWindowSize(HANDLE buffer)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(buffer, &info))
        return {0, 0};
    return {SHORT(info.srWindow.Right - info.srWindow.Left + 1), SHORT(info.srWindow.Bottom - info.srWindow.Top + 1)};
}

WindowsConsole::~WindowsConsole()
{
    restore();
}

ConsoleHandle WindowsConsole::createScreenBuffer()
{
    if (originalBuffer_ == INVALID_HANDLE_VALUE) {
        // CONOUT$ is whichever buffer is active now, even with standard output redirected.
        originalBuffer_ = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
        const UINT codePage = GetConsoleOutputCP();
        if (codePage != 0 && codePage != OEM_UNITED_STATES && SetConsoleOutputCP(OEM_UNITED_STATES))
            originalCodePage_ = codePage;
    }
    // Read access too: the window's size is read from the buffer every frame.
    const HANDLE buffer =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer == INVALID_HANDLE_VALUE)
        return nullptr;  // every later call on it fails harmlessly: the show runs unseen
    if (showBuffer_ != INVALID_HANDLE_VALUE)
        CloseHandle(showBuffer_);
    showBuffer_ = buffer;
    return buffer;
}

void WindowsConsole::setActiveScreenBuffer(ConsoleHandle buffer)
{
    SetConsoleActiveScreenBuffer(handleOf(buffer));
}

void WindowsConsole::setScreenBufferSize(ConsoleHandle buffer, int columns, int rows)
{
    const HANDLE handle = handleOf(buffer);
    const COORD window = consoleWindowSize(handle);
    if (!resizeBuffer(handle, COORD{SHORT(columns), SHORT(rows)}) && window.X > 0 && window.Y > 0)
        resizeBuffer(handle, window);
    window_ = consoleWindowSize(handle);
}

void WindowsConsole::setMode(ConsoleHandle buffer, uint32_t mode)
{
    SetConsoleMode(handleOf(buffer), DWORD(mode));
}

void WindowsConsole::setTitle(const char* title)
{
    if (!titleSaved_) {
        originalTitle_[0] = '\0';
        GetConsoleTitleA(originalTitle_, DWORD(sizeof originalTitle_));
        titleSaved_ = true;
    }
    SetConsoleTitleA(title);
}

WindowHandle WindowsConsole::findWindow(const char* title)
{
    return FindWindowA(nullptr, title);
}

void WindowsConsole::showMaximised(WindowHandle window)
{
    if (window == nullptr)
        return;
    const HWND hwnd = static_cast<HWND>(window);
    if (maximised_ == nullptr)
        windowWasMaximised_ = IsZoomed(hwnd) != 0;
    maximised_ = hwnd;
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
}

void WindowsConsole::setCursorInfo(ConsoleHandle buffer, uint32_t size, bool visible)
{
    const CONSOLE_CURSOR_INFO info{DWORD(size), visible ? TRUE : FALSE};
    SetConsoleCursorInfo(handleOf(buffer), &info);
}

ScreenSize WindowsConsole::screenSize()
{
    if (showBuffer_ == INVALID_HANDLE_VALUE) {
        const HANDLE active = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        const COORD window = consoleWindowSize(active);
        if (active != INVALID_HANDLE_VALUE)
            CloseHandle(active);
        return {window.X, window.Y, 0, 0};
    }
    const COORD window = consoleWindowSize(showBuffer_);
    if (window.X != window_.X || window.Y != window_.Y) {
        window_ = window;
        if (window.X > 0 && window.Y > 0)
            resizeBuffer(showBuffer_, window);
        window_ = consoleWindowSize(showBuffer_);
    }
    return {window_.X, window_.Y, 0, 0};
}

void WindowsConsole::writeCells(ConsoleHandle buffer, const ConsoleCell* cells, int columns, int rows)
{
    if (columns <= 0 || rows <= 0 || columns > 0x7FFF || rows > 0x7FFF)
        return;
    // A console whose window cannot be read gets the picture from its corner.
    const COORD window = window_.X > 0 && window_.Y > 0 ? window_ : COORD{SHORT(columns), SHORT(rows)};
    SMALL_RECT region = placePicture(window, columns, rows);
    if (!sameRect(region, drawn_))
        blank(handleOf(buffer));
    drawn_ = region;
    const size_t count = size_t(columns) * size_t(rows);
    if (cellBuffer_.size() < count)
        cellBuffer_.resize(count);
    CHAR_INFO* out = cellBuffer_.data();
    for (size_t i = 0; i < count; ++i) {
        out[i].Char.UnicodeChar = 0;
        out[i].Char.AsciiChar = CHAR(cells[i].character);  // a byte of the output code page, as given
        out[i].Attributes = WORD(cells[i].attributes);
    }
    WriteConsoleOutputA(handleOf(buffer), out, COORD{SHORT(columns), SHORT(rows)}, COORD{0, 0}, &region);
}

void WindowsConsole::restore()
{
    if (showBuffer_ != INVALID_HANDLE_VALUE) {
        if (originalBuffer_ != INVALID_HANDLE_VALUE)
            SetConsoleActiveScreenBuffer(originalBuffer_);
        CloseHandle(showBuffer_);
        showBuffer_ = INVALID_HANDLE_VALUE;
    }
    if (originalBuffer_ != INVALID_HANDLE_VALUE) {
        CloseHandle(originalBuffer_);
        originalBuffer_ = INVALID_HANDLE_VALUE;
    }
    if (titleSaved_) {
        SetConsoleTitleA(originalTitle_);
        titleSaved_ = false;
    }
    if (originalCodePage_ != 0) {
        SetConsoleOutputCP(originalCodePage_);
        originalCodePage_ = 0;
    }
    if (maximised_ != nullptr) {
        if (!windowWasMaximised_)
            ShowWindow(maximised_, SW_RESTORE);
        maximised_ = nullptr;
    }
}
