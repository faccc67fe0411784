// The terminal session, the kernel's window size and the terminal's answers
// under the escape-sequence screen.
#include "platform/terminal_console.h"

#include "platform/terminal_query.h"
#include "platform/terminal_restore.h"

#include <ctime>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// How long to wait for the answers about the cell size; a terminal that
// answers at all does so within a few milliseconds, even over ssh.
constexpr int ANSWER_WAIT_MS = 300;

}  // namespace

bool standardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

// After a SIGCONT the terminal is taken again before anything is written:
// whoever had it meanwhile left the screen, and perhaps the modes, changed.
bool PosixTerminalLink::take(bool& retaken)
{
    if (!sessionOwner_)
        sessionOwner_ = openTerminalSession(outputFd_, keyboardFd_);
    retaken = sessionOwner_ && takeContinueNotice() && resumeTerminalSession();
    return sessionOwner_ && terminalSessionOpen();
}

void PosixTerminalLink::noteChange(uint32_t change)
{
    noteTerminalChange(change);
}

int PosixTerminalLink::write(const char* data, size_t length)
{
    return writeToTerminal(data, length);
}

TerminalAnswers PosixTerminalLink::screenEntered()
{
    makeKeyboardRaw();
    if (keyboardFd_ < 0)
        return {};
    // Terminals that fill in the window's pixel size need no question about it.
    const TerminalGrid size = grid();
    return askTerminal(keyboardFd_, ANSWER_WAIT_MS, !(size.cellWidth > 0 && size.cellHeight > 0));
}

TerminalGrid PosixTerminalLink::grid()
{
    winsize size{};
    if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return {};
    TerminalGrid grid{true, size.ws_col, size.ws_row, 0, 0};
    if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
        grid.cellWidth = size.ws_xpixel / size.ws_col;
        grid.cellHeight = size.ws_ypixel / size.ws_row;
    }
    return grid;
}

bool PosixTerminalLink::takeResize()
{
    return takeResizeNotice();
}

void PosixTerminalLink::pause(int milliseconds)
{
    const timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

void PosixTerminalLink::close()
{
    if (sessionOwner_)
        restoreTerminal();
}

// The screen only keeps a reference to the link until its first call, so
// the link may be made after it.
TerminalConsole::TerminalConsole(ColourMode colourMode, int outputFd, int keyboardFd)
    : TerminalScreen(link_, colourMode), keyboardFd_(isatty(keyboardFd) == 1 ? keyboardFd : -1),
      link_(outputFd, keyboardFd_)
{
}

TerminalConsole::~TerminalConsole()
{
    restore();
}
