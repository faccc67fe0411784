// What a run of the show on the simulated clock is asked for.
#pragma once

#include <cstdint>

#include "driver/picture_layout.h"
#include "driver/show.h"

// The same for snapshots, recordings and videos: their requests are one of
// these and more, and hand it on whole.
struct SimulatedRun {
    PictureRequest picture;  // the designed picture unless asked otherwise
    uint32_t threads = 0;    // sharing each frame; 0: one per core
    uint32_t framesPerSecond = 1000 / FIXED_STEP_MS;  // of show time, 1 to 1000
    ShowSpan span;   // the whole show unless asked otherwise (--from)
    WarmStart warm;  // as a show from the start begins unless asked otherwise
};
