// The show's clock: the tick count read as show time, held while paused,
// and where the camera stands at that time.
#pragma once

#include <cstdint>

#include "driver/animation.h"

struct ShowClock {
    uint32_t startTick = 0;     // the tick at which show time 0 stands
    uint32_t nextStepTick = 0;  // the tick the next fixed step is due
    // A paused clock holds its show time; the fixed steps stand still with it.
    bool paused = false;
    uint32_t heldShowMs = 0;
    uint32_t pausedAtTick = 0;
    float pathTime = 0.0f;  // the animation clock of the last pass, or where a seek put it
    CameraView camera;      // as the last fixed step or seek left it
};

// The show time at tick `now`: held while paused.
uint32_t showTimeAt(const ShowClock& clock, uint32_t now);

// Holds the show time reached at tick `now`; a paused clock stays as it is.
void pauseClock(ShowClock& clock, uint32_t now);
// Goes on at tick `now` from the show time held, and the fixed steps from
// where they stood; a running clock stays as it is.
void resumeClock(ShowClock& clock, uint32_t now);
