// The replay of a show's first passes on the simulated clock, abandoned for
// a settled exposure when it would keep the user waiting.
#include "driver/warm_up.h"

#include <chrono>
#include <cstdio>

#include "driver/cell_picture.h"
#include "driver/simulated_platform.h"
#include "platform/null_console.h"

namespace {

// The first passes size the buffers and start the helpers; the estimate is
// taken from the ones after them, once there are a few.
constexpr uint32_t UNTIMED_PASSES = 2;
constexpr uint32_t TIMED_PASSES = 8;

using Clock = std::chrono::steady_clock;

// A screen of exactly the picture's size, as headless runs have.
struct SizedConsole : NullConsole {
    ScreenSize screen;
    explicit SizedConsole(const PictureRequest& picture)
        : screen{int(picture.columns), int(picture.rows), CELL_PIXEL_WIDTH, CELL_PIXEL_HEIGHT}
    {
    }
    ScreenSize screenSize() override { return screen; }
    bool showsDirectColour() override { return true; }
};

struct Rehearsal {
    SimulatedShow show;
    SizedConsole console;
    ShowContext context;

    Rehearsal(Scene& scene, Song& song, TextDisplay& display, ShowPlatform& floatingPointMode,
              const PictureRequest& picture, uint32_t threads)
        : console(picture), context{scene, song, display, console, show.clock, show.audio, picture, threads}
    {
        show.clock.floatingPointModeSource = &floatingPointMode;
    }
};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One pass at fromMs, then the exposure that picture settles on.
WarmStart settleAt(Rehearsal& r, uint32_t fromMs)
{
    ShowState state;
    r.context.span.fromMs = fromMs;
    beginShow(r.context, state);
    runPass(r.context, state);
    WarmStart warm;
    warm.brightness = state.exposure.brightness;
    warm.exposure = settledExposure(state.exposure.brightness);
    warm.nextStepMs = fromMs;
    return warm;
}

}  // namespace

WarmUp warmUp(Scene& scene, Song& song, TextDisplay& display, ShowPlatform& floatingPointMode,
              const PictureRequest& picture, uint32_t threads, uint32_t fromMs, double budgetSeconds)
{
    WarmUp result;
    if (fromMs == 0)
        return result;
    Rehearsal r(scene, song, display, floatingPointMode, picture, threads);
    if (!(budgetSeconds > 0.0)) {
        result.replayed = false;
        result.warm = settleAt(r, fromMs);
        return result;
    }
    ShowState& state = r.show.state;
    // Pass k is shown at k * 40 ms; those before fromMs make the exposure.
    result.passes = (fromMs + FIXED_STEP_MS - 1) / FIXED_STEP_MS;
    beginShow(r.context, state);
    const Clock::time_point start = Clock::now();
    Clock::time_point timedStart = start;
    // Later passes of a show often cost more than its first: the estimate is
    // taken afresh after every pass, so that the replay never runs far past
    // its budget.
    for (uint32_t pass = 0; pass < result.passes; ++pass) {
        if (pass == UNTIMED_PASSES)
            timedStart = Clock::now();
        if (pass >= UNTIMED_PASSES + TIMED_PASSES) {
            const double perPass = secondsSince(timedStart) / double(pass - UNTIMED_PASSES);
            const double estimate = secondsSince(start) + perPass * double(result.passes - pass);
            if (estimate >= budgetSeconds) {
                result.replayed = false;
                result.replaySeconds = estimate;
                result.warm = settleAt(r, fromMs);
                return result;
            }
        }
        runPass(r.context, state, &r.show);
    }
    result.replaySeconds = secondsSince(start);
    result.warm.exposure = state.exposure.factor;
    result.warm.brightness = state.exposure.brightness;
    result.warm.nextStepMs = state.clock.nextStepTick - state.clock.startTick;
    return result;
}

std::string warmUpNotice(const WarmUp& warmUp, uint32_t fromMs)
{
    if (warmUp.replayed)
        return {};
    const std::string notice =
        "the exposure at " + millisecondsLabel(fromMs) + " s was warmed up there, not replayed from the start";
    if (!(warmUp.replaySeconds > 0.0))
        return notice;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", warmUp.replaySeconds);
    return notice + " (that would take about " + seconds + " s; --replay " + seconds + " would wait for it)";
}
