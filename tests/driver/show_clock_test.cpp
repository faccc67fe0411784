// The show's clock across a pause: the show time holds, and the clock and the
// fixed steps go on from where they stood, also where the tick count wraps.
#include "driver/show_clock.h"

#include <gtest/gtest.h>

namespace {

struct PauseCase {
    const char* name;
    uint32_t startTick;
    uint32_t nextStepTick;
    uint32_t pauseTick;
    uint32_t resumeTick;
};

// In the wrap case the clock has run 0xE0 = 224 ms at the pause with the next step 16 ms off;
// resuming at 0x100, 288 ms later, must put that step at 0x110.
const PauseCase PAUSE_CASES[] = {
    {"a short pause", 1000, 1840, 1830, 2830},
    {"a pause across the tick count's wrap", 0xFFFFFF00u, 0xFFFFFFF0u, 0xFFFFFFE0u, 0x00000100u},
    {"a pause that ends at once", 0, 40, 25, 25},
};

TEST(ShowClock, APauseHoldsTheShowTimeAndTheFixedStepsGoOnWhereTheyStood)
{
    for (const PauseCase& c : PAUSE_CASES) {
        SCOPED_TRACE(c.name);
        ShowClock clock;
        clock.startTick = c.startTick;
        clock.nextStepTick = c.nextStepTick;
        // Unsigned subtraction gives the right distance even when the tick count has wrapped
        // between the two.
        const uint32_t reached = c.pauseTick - c.startTick;
        const uint32_t stepDueIn = c.nextStepTick - c.pauseTick;

        pauseClock(clock, c.pauseTick);
        EXPECT_EQ(showTimeAt(clock, c.pauseTick), reached);
        EXPECT_EQ(showTimeAt(clock, c.resumeTick), reached) << "held while paused";

        resumeClock(clock, c.resumeTick);
        EXPECT_FALSE(clock.paused);
        EXPECT_EQ(showTimeAt(clock, c.resumeTick), reached);
        EXPECT_EQ(showTimeAt(clock, c.resumeTick + 40), reached + 40);
        EXPECT_EQ(clock.nextStepTick - c.resumeTick, stepDueIn);
    }
}

TEST(ShowClock, PausingAPausedClockOrResumingARunningOneChangesNothing)
{
    ShowClock clock;
    clock.startTick = 100;
    clock.nextStepTick = 140;
    // A resume without a pause must not shift the start or the next step.
    resumeClock(clock, 500);
    EXPECT_EQ(clock.startTick, 100u);
    EXPECT_EQ(clock.nextStepTick, 140u);

    pauseClock(clock, 120);
    // Taking this second pause as a new one would make the show time 800 instead of 20.
    pauseClock(clock, 900);
    EXPECT_EQ(showTimeAt(clock, 900), 20u) << "the first pause's time holds";
    resumeClock(clock, 1000);
    // The shift counts from the first pause: 880 ms, so the step lands on 1020, still 20 ms ahead.
    EXPECT_EQ(clock.nextStepTick, 140u + (1000u - 120u));
}

}  // namespace
