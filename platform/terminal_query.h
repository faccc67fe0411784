// Questions to a POSIX terminal at start-up, answered on the keyboard.
#pragma once

#include "platform/terminal_answers.h"

// Asks the terminal whether it has synchronized output (DECRQM for mode
// 2026), for its cell size in pixels (CSI 16 t) when askCellSize, and then
// for its device attributes, whose answer ends the wait early; waits at
// most waitMilliseconds. Keys typed meanwhile are kept for the keyboard
// reader. Whatever was not answered is left at its default.
TerminalAnswers askTerminal(int keyboardFd, int waitMilliseconds, bool askCellSize);
