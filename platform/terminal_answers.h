// The terminal's answers to the show's questions, which arrive on the
// keyboard among whatever keys are typed meanwhile, picked out of the bytes.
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

// Whether the terminal has synchronized output (DECRQM for mode 2026), then
// its device attributes, which every terminal answers, and in the order
// asked: their answer means the other is in or never comes.
constexpr char SYNCHRONIZED_OUTPUT_QUESTIONS[] = "\x1b[?2026$p\x1b[c";
