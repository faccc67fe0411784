// Console calls as xterm control sequences, on whatever link carries them.
#include "platform/terminal_screen.h"

#include "platform/terminal_sequences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// How long a resize request may take to show before frames are cut.
constexpr int RESIZE_WAIT_MS = 150;
constexpr int RESIZE_POLL_MS = 10;
// Console mode bit that keeps line wrapping on.
constexpr uint32_t ENABLE_WRAP_AT_EOL_OUTPUT = 0x2;

}  // namespace

TerminalScreen::TerminalScreen(TerminalLink& link, ColourMode colourMode) : link_(link)
{
    encoder_.colourMode = colourMode;
}

void TerminalScreen::restore()
{
    link_.close();
}

// The session opens with the first call that changes the terminal, so a
// program that stops before the console set-up leaves the terminal alone.
// Taken back after another program had it, the terminal gets the title
// again and a whole frame: whoever had it left the screen changed.
bool TerminalScreen::begin()
{
    bool retaken = false;
    const bool taken = link_.take(retaken);
    if (taken && retaken) {
        if (titleLength_ > 0)
            link_.write(titleBytes_, titleLength_);
        encoder_.redrawAll = true;
    }
    return taken;
}

void TerminalScreen::send(const char* text)
{
    link_.write(text, std::strlen(text));
}

ConsoleHandle TerminalScreen::createScreenBuffer()
{
    if (!begin())
        return nullptr;
    link_.noteChange(TERMINAL_ALTERNATE_SCREEN);
    send(ENTER_ALTERNATE_SCREEN);
    encoder_.redrawAll = true;
    const TerminalAnswers answers = link_.screenEntered();
    cellSizeAnswered_ = answers.cellWidth > 0 && answers.cellHeight > 0;
    grid_.cellWidth = answers.cellWidth;
    grid_.cellHeight = answers.cellHeight;
    encoder_.synchronizedOutput = answers.synchronizedOutput;
    return this;
}

void TerminalScreen::setActiveScreenBuffer(ConsoleHandle)
{
    // The alternate screen is shown from the moment it is created.
}

void TerminalScreen::setScreenBufferSize(ConsoleHandle, int columns, int rows)
{
    if (!begin())
        return;
    if (link_.windowControls()) {
        char request[40];
        std::snprintf(request, sizeof request, "\x1b[8;%d;%dt", rows, columns);
        send(request);
        // Terminals that honour the request resize within a few
        // milliseconds; give them the chance before the first frame is cut
        // to the old size.
        querySize();
        for (int waited = 0; waited < RESIZE_WAIT_MS && grid_.known &&
                             (grid_.columns < columns || grid_.rows < rows);
             waited += RESIZE_POLL_MS) {
            link_.pause(RESIZE_POLL_MS);
            querySize();
        }
    }
    encoder_.redrawAll = true;
}

void TerminalScreen::setMode(ConsoleHandle, uint32_t mode)
{
    if (!begin())
        return;
    if (mode & ENABLE_WRAP_AT_EOL_OUTPUT) {
        send("\x1b[?7h");
    } else {
        link_.noteChange(TERMINAL_AUTOWRAP_OFF);
        send("\x1b[?7l");
    }
}

void TerminalScreen::setTitle(const char* title)
{
    if (!begin())
        return;
    if (!titlePushed_ && link_.windowControls()) {
        // xterm's title stack keeps the user's title for the way back.
        link_.noteChange(TERMINAL_TITLE_PUSHED);
        send("\x1b[22;0t");
        titlePushed_ = true;
    }
    titleLength_ = buildTitleBytes(titleBytes_, sizeof titleBytes_, title);
    link_.write(titleBytes_, titleLength_);
}

WindowHandle TerminalScreen::findWindow(const char*)
{
    // The terminal's window is the one the show runs in; a null handle
    // would only stop the maximise request.
    return this;
}

void TerminalScreen::showMaximised(WindowHandle window)
{
    if (window != nullptr && link_.windowControls() && begin())
        send("\x1b[9;1t");
}

void TerminalScreen::setCursorInfo(ConsoleHandle, uint32_t, bool visible)
{
    if (!begin())
        return;
    if (visible) {
        send("\x1b[?25h");
    } else {
        link_.noteChange(TERMINAL_CURSOR_HIDDEN);
        send("\x1b[?25l");
    }
}

void TerminalScreen::querySize()
{
    const TerminalGrid grid = link_.grid();
    if (grid.known != grid_.known || grid.columns != grid_.columns || grid.rows != grid_.rows)
        encoder_.redrawAll = true;
    grid_.known = grid.known;
    grid_.columns = grid.columns;
    grid_.rows = grid.rows;
    if (grid.known && grid.cellWidth > 0 && grid.cellHeight > 0) {
        grid_.cellWidth = grid.cellWidth;
        grid_.cellHeight = grid.cellHeight;
    } else if (!cellSizeAnswered_) {
        grid_.cellWidth = grid_.cellHeight = 0;
    }
}

// The size is asked anew only after the link noticed a resize, so asking
// every frame is cheap.
void TerminalScreen::refreshSize()
{
    if (link_.takeResize() || encoder_.redrawAll) {
        querySize();
        // Whatever the terminal did with its content, draw it all anew.
        encoder_.redrawAll = true;
    }
}

ScreenSize TerminalScreen::screenSize()
{
    if (!begin())
        return {};
    refreshSize();
    if (!grid_.known)
        return {};
    return {grid_.columns, grid_.rows, grid_.cellWidth, grid_.cellHeight};
}

bool TerminalScreen::showsDirectColour()
{
    return encoder_.colourMode == ColourMode::TrueColour;
}

// A picture smaller than the terminal sits in its middle; of a larger one
// the top-left part shows. A terminal that does not tell its size is taken
// to fit.
FramePlacement TerminalScreen::place(int columns, int rows) const
{
    if (!grid_.known)
        return {columns, rows, 0, 0};
    return {std::min(columns, grid_.columns), std::min(rows, grid_.rows),
            std::max(0, (grid_.columns - columns) / 2), std::max(0, (grid_.rows - rows) / 2)};
}

void TerminalScreen::writeFrame(size_t length)
{
    lastFrameBytes_ = length;
    lastFrameWriteCalls_ = length > 0 ? link_.write(encoder_.bytes.data(), length) : 0;
}

void TerminalScreen::writeCells(ConsoleHandle, const ConsoleCell* cells, int columns, int rows)
{
    if (!begin())
        return;
    refreshSize();
    writeFrame(encodeFrame(encoder_, cells, columns, rows, place(columns, rows)));
}

void TerminalScreen::writeColourCells(ConsoleHandle, const ColourCell* cells, int columns, int rows)
{
    if (!begin())
        return;
    refreshSize();
    writeFrame(encodeFrame(encoder_, cells, columns, rows, place(columns, rows)));
}

bool MemoryTerminalLink::take(bool& retaken)
{
    retaken = false;
    open = !closed;
    return open;
}

int MemoryTerminalLink::write(const char* data, size_t length)
{
    if (closed)
        return -1;
    bytes.append(data, length);
    return 1;
}

void MemoryTerminalLink::close()
{
    if (closed || !open)
        return;
    char way[64];
    bytes.append(way, buildRestoreBytes(way, sizeof way, changes));
    closed = true;
    open = false;
}
