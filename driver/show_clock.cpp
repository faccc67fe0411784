// Reading the show's clock, and holding it.
#include "driver/show_clock.h"

uint32_t showTimeAt(const ShowClock& clock, uint32_t now)
{
    return clock.paused ? clock.heldShowMs : now - clock.startTick;
}

void pauseClock(ShowClock& clock, uint32_t now)
{
    if (clock.paused)
        return;
    clock.heldShowMs = now - clock.startTick;
    clock.pausedAtTick = now;
    clock.paused = true;
}

void resumeClock(ShowClock& clock, uint32_t now)
{
    if (!clock.paused)
        return;
    clock.paused = false;
    clock.startTick = now - clock.heldShowMs;
    // The fixed steps stood still with the clock: they go on where they were.
    clock.nextStepTick += now - clock.pausedAtTick;
}
