// How much a text frame varies: distinct cells and the spread of their
// brightness, to find stretches of the show that are one colour or black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ConsoleCell;

struct FrameSpread {
    uint32_t distinctCells = 0;  // different (glyph, attribute) pairs
    float meanLuminance = 0;     // 0-1, of the cells as a 16-colour terminal shows them
    float luminanceSpread = 0;   // standard deviation of the cells' luminance
};

FrameSpread measureFrame(const ConsoleCell* cells, uint32_t count);

// A frame counts as flat when it is nearly one colour or nearly black.
constexpr uint32_t FLAT_DISTINCT_CELLS = 4;
constexpr float FLAT_SPREAD = 0.03f;
constexpr float BLACK_LUMINANCE = 0.03f;
bool isFlat(const FrameSpread& frame);

struct WindowSpread {
    double startSeconds = 0;
    uint32_t frames = 0;
    uint32_t flatFrames = 0;
    uint32_t fewestDistinct = 0;
    float smallestSpread = 0;
    float meanLuminance = 0;
};

// Frames of 40 ms grouped into windows of `framesPerWindow`.
std::vector<WindowSpread> groupWindows(const std::vector<FrameSpread>& frames, uint32_t framesPerWindow);

// Seconds of the longest run of flat frames.
double longestFlatRun(const std::vector<FrameSpread>& frames);
