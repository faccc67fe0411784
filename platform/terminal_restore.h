// The one terminal session of the process: what the show changed on the
// terminal, the bytes that undo it, and the signal handlers that undo it
// when the process is ended from outside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/terminal_sequences.h"

// Starts the session on these descriptors (keyboardFd may be -1) and
// installs the handlers for SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGQUIT,
// SIGTSTP and SIGCONT.
// False when a session is already open: there is one terminal per process.
bool openTerminalSession(int outputFd, int keyboardFd);
bool terminalSessionOpen();

// Records a change (TERMINAL_* bits) so that restoring undoes it.
void noteTerminalChange(uint32_t change);

// Puts the keyboard into non-canonical, non-echoing, non-blocking reads,
// keeping ISIG so Ctrl-C still raises SIGINT and Ctrl-Z SIGTSTP; remembers
// the old mode.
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

// Ctrl-Z, or a SIGTSTP from another process, arrived during an open
// session; true once per request.
bool takeSuspendRequest();

// Hands the terminal back exactly as restoreTerminal does but keeps the
// session (the SIGTSTP handler has done so already where it could), then
// stops the process by SIGTSTP; returns once the process is continued.
// False, and nothing done, when no session is open. Main thread.
bool suspendTerminalSession();

// True once per SIGCONT during the session, with or without a stop before
// it, and after every return from suspendTerminalSession.
bool takeContinueNotice();

// Takes the terminal again after a SIGCONT: keyboard mode, alternate
// screen, autowrap, cursor and (after a suspension) the title stack as the
// session had set them. What the screen shows is unknown afterwards. False
// when the session is closed.
bool resumeTerminalSession();

// Keys typed while the console waited for an answer from the terminal, kept
// for the keyboard reader, which takes them before reading anew.
void keepKeyboardBytes(const uint8_t* bytes, size_t count);
size_t takeKeptKeyboardBytes(uint8_t* out, size_t capacity);
