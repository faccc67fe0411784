// Console calls as xterm control sequences on a POSIX terminal.
#include "platform/terminal_console.h"

#include "platform/terminal_query.h"
#include "platform/terminal_restore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// How long a resize request may take to show before frames are cut.
constexpr int RESIZE_WAIT_MS = 150;
constexpr int RESIZE_POLL_MS = 10;
// Console mode bit that keeps line wrapping on.
constexpr uint32_t ENABLE_WRAP_AT_EOL_OUTPUT = 0x2;
// How long to wait for the answers about the cell size; a terminal that
// answers at all does so within a few milliseconds, even over ssh.
constexpr int ANSWER_WAIT_MS = 300;

struct WindowSize {
    int columns = 0, rows = 0;
    int width = 0, height = 0;  // pixels, 0 where the terminal leaves them unset
};

bool windowSize(int fd, WindowSize& result)
{
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return false;
    result = {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
    return true;
}

}  // namespace

bool standardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

TerminalConsole::TerminalConsole(ColourMode colourMode, int outputFd, int keyboardFd)
    : outputFd_(outputFd), keyboardFd_(isatty(keyboardFd) == 1 ? keyboardFd : -1)
{
    encoder_.colourMode = colourMode;
}

TerminalConsole::~TerminalConsole()
{
    restore();
}

void TerminalConsole::restore()
{
    if (sessionOwner_)
        restoreTerminal();
}

// The session opens with the first call that changes the terminal, so a
// program that stops before the console set-up leaves the terminal alone.
// After a SIGCONT the terminal is taken again before anything is written:
// whoever had it meanwhile left the screen, and perhaps the modes, changed.
bool TerminalConsole::begin()
{
    if (!sessionOwner_)
        sessionOwner_ = openTerminalSession(outputFd_, keyboardFd_);
    if (sessionOwner_ && takeContinueNotice() && resumeTerminalSession()) {
        if (titleLength_ > 0)
            writeToTerminal(titleBytes_, titleLength_);
        encoder_.redrawAll = true;
    }
    return sessionOwner_ && terminalSessionOpen();
}

void TerminalConsole::send(const char* text)
{
    writeToTerminal(text, std::strlen(text));
}

ConsoleHandle TerminalConsole::createScreenBuffer()
{
    if (!begin())
        return nullptr;
    noteTerminalChange(TERMINAL_ALTERNATE_SCREEN);
    send("\x1b[?1049h\x1b[0m\x1b[H\x1b[2J");
    makeKeyboardRaw();
    encoder_.redrawAll = true;
    if (keyboardFd_ >= 0) {
        // Terminals that fill in the window's pixel size need no question about it.
        WindowSize size;
        const bool pixelsKnown = windowSize(outputFd_, size) && size.width > 0 && size.height > 0;
        const TerminalAnswers answers = askTerminal(keyboardFd_, ANSWER_WAIT_MS, !pixelsKnown);
        cellSizeAnswered_ = answers.cellWidth > 0 && answers.cellHeight > 0;
        cellWidth_ = answers.cellWidth;
        cellHeight_ = answers.cellHeight;
        encoder_.synchronizedOutput = answers.synchronizedOutput;
    }
    return this;
}

void TerminalConsole::setActiveScreenBuffer(ConsoleHandle)
{
    // The alternate screen is shown from the moment it is created.
}

void TerminalConsole::setScreenBufferSize(ConsoleHandle, int columns, int rows)
{
    if (!begin())
        return;
    char request[40];
    std::snprintf(request, sizeof request, "\x1b[8;%d;%dt", rows, columns);
    send(request);
    // Terminals that honour the request resize within a few milliseconds;
    // give them the chance before the first frame is cut to the old size.
    querySize();
    for (int waited = 0; waited < RESIZE_WAIT_MS && sizeKnown_ &&
                         (terminalColumns_ < columns || terminalRows_ < rows);
         waited += RESIZE_POLL_MS) {
        const timespec pause{0, RESIZE_POLL_MS * 1000000L};
        nanosleep(&pause, nullptr);
        querySize();
    }
    encoder_.redrawAll = true;
}

void TerminalConsole::setMode(ConsoleHandle, uint32_t mode)
{
    if (!begin())
        return;
    if (mode & ENABLE_WRAP_AT_EOL_OUTPUT) {
        send("\x1b[?7h");
    } else {
        noteTerminalChange(TERMINAL_AUTOWRAP_OFF);
        send("\x1b[?7l");
    }
}

void TerminalConsole::setTitle(const char* title)
{
    if (!begin())
        return;
    if (!titlePushed_) {
        // xterm's title stack keeps the user's title for the way back.
        noteTerminalChange(TERMINAL_TITLE_PUSHED);
        send("\x1b[22;0t");
        titlePushed_ = true;
    }
    // Control characters would end the OSC early and let the rest through
    // as sequences of its own; they become spaces.
    const char prefix[] = "\x1b]2;";
    std::memcpy(titleBytes_, prefix, sizeof prefix - 1);
    size_t n = sizeof prefix - 1;
    for (const char* c = title; *c != '\0' && n < sizeof titleBytes_ - 2; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        titleBytes_[n++] = (byte < 0x20 || byte == 0x7F) ? ' ' : static_cast<char>(byte);
    }
    titleBytes_[n++] = '\a';
    titleLength_ = n;
    writeToTerminal(titleBytes_, n);
}

WindowHandle TerminalConsole::findWindow(const char*)
{
    // The terminal's window is the one the show runs in; a null handle
    // would only stop the maximise request.
    return this;
}

void TerminalConsole::showMaximised(WindowHandle window)
{
    if (window != nullptr && begin())
        send("\x1b[9;1t");
}

void TerminalConsole::setCursorInfo(ConsoleHandle, uint32_t, bool visible)
{
    if (!begin())
        return;
    if (visible) {
        send("\x1b[?25h");
    } else {
        noteTerminalChange(TERMINAL_CURSOR_HIDDEN);
        send("\x1b[?25l");
    }
}

void TerminalConsole::querySize()
{
    WindowSize size;
    const bool known = windowSize(outputFd_, size);
    if (known != sizeKnown_ || size.columns != terminalColumns_ || size.rows != terminalRows_)
        encoder_.redrawAll = true;
    sizeKnown_ = known;
    terminalColumns_ = size.columns;
    terminalRows_ = size.rows;
    if (known && size.width > 0 && size.height > 0) {
        cellWidth_ = size.width / size.columns;
        cellHeight_ = size.height / size.rows;
    } else if (!cellSizeAnswered_) {
        cellWidth_ = cellHeight_ = 0;
    }
}

// The size is asked anew only after a SIGWINCH, so asking every frame is cheap.
void TerminalConsole::refreshSize()
{
    if (takeResizeNotice() || encoder_.redrawAll) {
        querySize();
        // Whatever the terminal did with its content, draw it all anew.
        encoder_.redrawAll = true;
    }
}

ScreenSize TerminalConsole::screenSize()
{
    if (!begin())
        return {};
    refreshSize();
    if (!sizeKnown_)
        return {};
    return {terminalColumns_, terminalRows_, cellWidth_, cellHeight_};
}

bool TerminalConsole::showsDirectColour()
{
    return encoder_.colourMode == ColourMode::TrueColour;
}

// A picture smaller than the terminal sits in its middle; of a larger one
// the top-left part shows. A terminal that does not tell its size is taken
// to fit.
FramePlacement TerminalConsole::place(int columns, int rows) const
{
    if (!sizeKnown_)
        return {columns, rows, 0, 0};
    return {std::min(columns, terminalColumns_), std::min(rows, terminalRows_),
            std::max(0, (terminalColumns_ - columns) / 2), std::max(0, (terminalRows_ - rows) / 2)};
}

void TerminalConsole::writeFrame(size_t length)
{
    lastFrameBytes_ = length;
    lastFrameWriteCalls_ = length > 0 ? writeToTerminal(encoder_.bytes.data(), length) : 0;
}

void TerminalConsole::writeCells(ConsoleHandle, const ConsoleCell* cells, int columns, int rows)
{
    if (!begin())
        return;
    refreshSize();
    writeFrame(encodeFrame(encoder_, cells, columns, rows, place(columns, rows)));
}

void TerminalConsole::writeColourCells(ConsoleHandle, const ColourCell* cells, int columns, int rows)
{
    if (!begin())
        return;
    refreshSize();
    writeFrame(encodeFrame(encoder_, cells, columns, rows, place(columns, rows)));
}
