// Console calls of the Windows back end, in the order the presenter makes them.
#include "platform/windows_console.h"

#include <cstddef>

namespace {

constexpr UINT OEM_UNITED_STATES = 437;

HANDLE handleOf(ConsoleHandle buffer)
{
    return static_cast<HANDLE>(buffer);
}

}  // namespace

bool standardOutputIsWindowsConsole()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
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
    const HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_WRITE, 0, nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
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
    SetConsoleScreenBufferSize(handleOf(buffer), COORD{SHORT(columns), SHORT(rows)});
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
    if (window_ == nullptr)
        windowWasMaximised_ = IsZoomed(hwnd) != 0;
    window_ = hwnd;
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
}

void WindowsConsole::setCursorInfo(ConsoleHandle buffer, uint32_t size, bool visible)
{
    const CONSOLE_CURSOR_INFO info{DWORD(size), visible ? TRUE : FALSE};
    SetConsoleCursorInfo(handleOf(buffer), &info);
}

void WindowsConsole::writeCells(ConsoleHandle buffer, const ConsoleCell* cells, int columns, int rows)
{
    if (columns <= 0 || rows <= 0 || columns > 0x7FFF || rows > 0x7FFF)
        return;
    const size_t count = size_t(columns) * size_t(rows);
    if (cellBuffer_.size() < count)
        cellBuffer_.resize(count);
    CHAR_INFO* out = cellBuffer_.data();
    for (size_t i = 0; i < count; ++i) {
        out[i].Char.UnicodeChar = 0;
        out[i].Char.AsciiChar = CHAR(cells[i].character);  // a byte of the output code page, as given
        out[i].Attributes = WORD(cells[i].attributes);
    }
    SMALL_RECT region{0, 0, SHORT(columns - 1), SHORT(rows - 1)};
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
    if (window_ != nullptr) {
        if (!windowWasMaximised_)
            ShowWindow(window_, SW_RESTORE);
        window_ = nullptr;
    }
}
