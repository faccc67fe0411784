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
};

// Takes the answers out of bytes read from the keyboard; everything else
// (keys typed meanwhile, an answer cut short) is appended to `other`.
TerminalAnswers parseTerminalAnswers(const uint8_t* bytes, size_t count, std::string& other);

// Asks the terminal for its cell size in pixels (CSI 16 t) and then for its
// device attributes, whose answer ends the wait early; waits at most
// waitMilliseconds. Keys typed meanwhile are kept for the keyboard reader.
// False when the terminal did not tell the cell size.
bool queryCellPixels(int keyboardFd, int waitMilliseconds, int& cellWidth, int& cellHeight);
