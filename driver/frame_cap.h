// The frame cap of the show in a terminal: after each pass the show sleeps
// out the rest of that pass's share of a second, so it draws no more frames
// than asked and leaves the processor idle in between.
#pragma once

#include <cstdint>

// Frames per second; the clock counts whole milliseconds.
constexpr uint32_t MAX_FRAME_CAP = 1000;
constexpr uint32_t DEFAULT_FRAME_CAP = 60;

struct FrameCap {
    uint32_t framesPerSecond = 0;  // 1 to MAX_FRAME_CAP; 0: no cap
    uint32_t startTick = 0;        // when the current run of paced frames began
    uint32_t frames = 0;           // frames drawn in this run
};

// Starts pacing at `now` (milliseconds).
void startFrameCap(FrameCap& cap, uint32_t framesPerSecond, uint32_t now);

// Milliseconds to sleep after a pass that ended at `now`, until the next
// frame is due. A pass that ran late by a whole interval or more starts a
// new run at `now`, so the frames after a stall are not hurried.
uint32_t sleepAfterPass(FrameCap& cap, uint32_t now);
