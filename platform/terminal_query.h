// Questions to the terminal at start-up and its answers, which arrive on the
// keyboard among whatever keys are typed meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TerminalAnswers {
    int cellWidth = 0;   // pixels, from the answer to CSI 16 t; 0 when not given
    int cellHeight = 0;
    bool deviceAttributes = false;  // the answer to CSI c, which every terminal gives
    // The answer to DECRQM CSI ? 2026 $ p said the mode is set or can be
    // (CSI ? 2026 ; 1 $ y or ; 2 $ y): frames can be shown whole.
    bool synchronizedOutput = false;
};

// Takes the answers out of bytes read from the keyboard; everything else
// (keys typed meanwhile, an answer cut short) is appended to `other`.
TerminalAnswers parseTerminalAnswers(const uint8_t* bytes, size_t count, std::string& other);

// Asks the terminal whether it has synchronized output (DECRQM for mode
// 2026), for its cell size in pixels (CSI 16 t) when askCellSize, and then
// for its device attributes, whose answer ends the wait early; waits at
// most waitMilliseconds. Keys typed meanwhile are kept for the keyboard
// reader. Whatever was not answered is left at its default.
TerminalAnswers askTerminal(int keyboardFd, int waitMilliseconds, bool askCellSize);
