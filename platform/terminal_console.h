// The console of a POSIX terminal: the escape-sequence screen on a terminal
// session of this process, whose signal handlers hand the terminal back
// however the process ends.
#pragma once

#include "platform/terminal_screen.h"

// Whether standard output is a terminal the show can run on.
bool standardOutputIsTerminal();

// The terminal behind the descriptors: the session, the window size from
// the kernel, the answers read from the keyboard.
class PosixTerminalLink final : public TerminalLink {
public:
    PosixTerminalLink(int outputFd, int keyboardFd) : outputFd_(outputFd), keyboardFd_(keyboardFd) {}
    bool take(bool& retaken) override;
    void noteChange(uint32_t change) override;
    int write(const char* data, size_t length) override;
    TerminalAnswers screenEntered() override;
    TerminalGrid grid() override;
    bool takeResize() override;
    void pause(int milliseconds) override;
    void close() override;

private:
    int outputFd_;
    int keyboardFd_;
    bool sessionOwner_ = false;
};

class TerminalConsole final : public TerminalScreen {
public:
    // Writes to outputFd and reads the keyboard mode from keyboardFd, which
    // is ignored unless it is a terminal. Nothing changes on the terminal
    // before the first Console call.
    explicit TerminalConsole(ColourMode colourMode, int outputFd = 1, int keyboardFd = 0);
    ~TerminalConsole() override;

    // The descriptor to read keys from, -1 when the keyboard is no terminal.
    int keyboardDescriptor() const { return keyboardFd_; }

private:
    int keyboardFd_;
    PosixTerminalLink link_;
};
