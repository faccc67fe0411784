// The start-up's progress on a terminal: shown while the viewer waits, and
// taken off the screen once the show has handed the terminal back, so that
// a shell's screen keeps only what the viewer typed and what went wrong.
#pragma once

#include <cstdint>
#include <cstdio>

struct ProgressOutput {
    std::FILE* stream = nullptr;  // writes through to standard output, unbuffered
    void* counter = nullptr;      // the lines filled so far, where they can be counted
};

// Standard output itself where this system cannot count what is written.
ProgressOutput openProgressOutput();
void closeProgressOutput(ProgressOutput& output);

// Erases the screen lines the stream filled, at the terminal's width when it
// was opened; the cursor must be where the writing left it.
void eraseProgressLines(const ProgressOutput& output);
