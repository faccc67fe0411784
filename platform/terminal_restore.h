// The one terminal session of the process: what the show changed on the
// terminal, the bytes that undo it, and the signal handlers that undo it
// when the process is ended from outside.
#pragma once

#include <cstddef>
#include <cstdint>

// What a session has changed; restoreTerminal undoes exactly these.
constexpr uint32_t TERMINAL_ALTERNATE_SCREEN = 1u << 0;
constexpr uint32_t TERMINAL_CURSOR_HIDDEN = 1u << 1;
constexpr uint32_t TERMINAL_AUTOWRAP_OFF = 1u << 2;
constexpr uint32_t TERMINAL_TITLE_PUSHED = 1u << 3;

// Starts the session on these descriptors (keyboardFd may be -1) and
// installs the handlers for SIGINT, SIGWINCH, SIGTERM, SIGHUP and SIGQUIT.
// False when a session is already open: there is one terminal per process.
bool openTerminalSession(int outputFd, int keyboardFd);
bool terminalSessionOpen();

// Records a change (TERMINAL_* bits) so that restoring undoes it.
void noteTerminalChange(uint32_t change);

// Puts the keyboard into non-canonical, non-echoing, non-blocking reads,
// keeping ISIG so Ctrl-C still raises SIGINT; remembers the old mode.
bool makeKeyboardRaw();

// Writes all bytes with one write call where the terminal takes them (more
// only after a partial write or EINTR), with the session's signals held
// off so no escape sequence is cut. Returns the number of write calls, or
// -1 when no session is open (already restored) or the write failed.
int writeToTerminal(const char* data, size_t length);

// Hands the terminal back: colours reset, autowrap on, main screen, cursor
// visible, title and keyboard mode restored; then removes the handlers.
// Safe to call more than once and without a session.
void restoreTerminal();

// The bytes restoreTerminal would write now (for tests).
size_t terminalRestoreBytes(char* out, size_t capacity);

// Ctrl-C arrived during a session. Stays true: an interrupted show is over.
bool interruptRequested();

// True once per SIGWINCH received during the session.
bool takeResizeNotice();

// Keys typed while the console waited for an answer from the terminal, kept
// for the keyboard reader, which takes them before reading anew.
void keepKeyboardBytes(const uint8_t* bytes, size_t count);
size_t takeKeptKeyboardBytes(uint8_t* out, size_t capacity);
