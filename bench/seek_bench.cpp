// The first pass after a seek key, where the picture of the new place
// appears, and the time until the picture is exact: the pass that takes the
// replay's state, in a show paced at 60 frames a second on the real clock.
// Ten places across the show, at the designed 80 x 50 and at 200 x 60, with
// the show's own threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "display/text_display.h"
#include "display/text_display_instance.h"
#include "driver/exposure_replay.h"
#include "driver/player.h"
#include "driver/seek.h"
#include "driver/show.h"
#include "music/song.h"
#include "platform/native_show.h"
#include "platform/null_console.h"
#include "shipped_scene.h"

namespace {

// A clock that stands still, and one key a pass when asked.
struct SeekPlatform : ShowPlatform {
    uint32_t now = 1000;
    bool keyWaiting = false;
    PlayerKey key = PlayerKey::Tenth0;
    std::unique_ptr<ShowPlatform> mode = openHeadlessPlatform();
    uint32_t tickCount() override { return now; }
    void sleep(uint32_t milliseconds) override { now += milliseconds; }
    bool escapePressed() override { return false; }
    uint32_t takePlayerKeys(PlayerKey* keys, uint32_t capacity) override
    {
        if (!keyWaiting || capacity == 0)
            return 0;
        keyWaiting = false;
        keys[0] = key;
        return 1;
    }
    void setShowFloatingPointMode() override { mode->setShowFloatingPointMode(); }
};

struct SizedNullConsole : NullConsole {
    ScreenSize screen;
    ScreenSize screenSize() override { return screen; }
};

struct Quiet : AudioOutput {
    bool play(const int16_t*, uint32_t) override { return true; }
    void stop() override {}
};

// The same keys on the real clock, which sleeps as it says.
struct RealClockPlatform : SeekPlatform {
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    uint32_t tickCount() override
    {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
    void sleep(uint32_t milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

TextDisplay& display()
{
    static TextDisplay* display = [] {
        auto* d = new TextDisplay;
        initTextDisplay(*d);
        return d;
    }();
    return *display;
}

// A show of the asked size on the given platform, begun, with one pass made.
struct SeekRig {
    Song song;
    SizedNullConsole console;
    Quiet audio;
    ShowContext context;
    ShowState show;

    SeekRig(ShowPlatform& platform, const benchmark::State& state)
        : context{shipped::scene(), song, display(), console, platform, audio, pictureOf(state)}
    {
        console.screen = {int(context.picture.columns), int(context.picture.rows), 8, 16};
        context.playerKeys = true;
        beginShow(context, show);
        runPass(context, show);
    }
    static PictureRequest pictureOf(const benchmark::State& state)
    {
        PictureRequest picture;
        picture.size = SizeMode::Fixed;
        picture.columns = uint32_t(state.range(0));
        picture.rows = uint32_t(state.range(1));
        return picture;
    }
};

void firstPassAfterSeek(benchmark::State& state)
{
    SeekPlatform platform;
    SeekRig rig(platform, state);
    uint32_t digit = 0;
    for (auto _ : state) {
        platform.key = PlayerKey(uint8_t(PlayerKey::Tenth0) + digit);
        platform.keyWaiting = true;
        digit = (digit + 1) % 10;
        runPass(rig.context, rig.show);
    }
}

BENCHMARK(firstPassAfterSeek)->Args({80, 50})->Args({200, 60})->Unit(benchmark::kMillisecond)->UseRealTime();

// Seeks to the tenths of the show in order, from a show just begun: each
// waits for the replay to get there from its last checkpoint or from where it
// stands. The show's passes are paced as runShow paces them at 60 frames a
// second, the replay taking what each interval leaves.
void exactPictureAfterSeek(benchmark::State& state)
{
    constexpr uint32_t INTERVAL_MS = 1000 / 60;
    constexpr double GIVE_UP_SECONDS = 20.0;
    RealClockPlatform platform;
    SeekRig rig(platform, state);
    uint32_t digit = 0;
    double longest = 0.0;
    uint32_t missed = 0;
    for (auto _ : state) {
        platform.key = PlayerKey(uint8_t(PlayerKey::Tenth0) + digit);
        platform.keyWaiting = true;
        digit = (digit + 1) % 10;
        const uint32_t takes = rig.show.player.replayTakes;
        const auto start = RealClockPlatform::Clock::now();
        double seconds = 0.0;
        while (rig.show.player.replayTakes == takes && seconds < GIVE_UP_SECONDS) {
            const uint32_t passStart = platform.tickCount();
            runPass(rig.context, rig.show);
            advanceExposureReplay(rig.context, rig.show, passStart + INTERVAL_MS);
            const uint32_t spent = platform.tickCount() - passStart;
            if (spent < INTERVAL_MS)
                platform.sleep(INTERVAL_MS - spent);
            seconds = std::chrono::duration<double>(RealClockPlatform::Clock::now() - start).count();
        }
        // A seek the replay did not catch up with counts its 20 s.
        missed += rig.show.player.replayTakes == takes ? 1 : 0;
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
    }
    state.counters["longest_s"] = longest;
    state.counters["not_exact_in_20_s"] = missed;
}

BENCHMARK(exactPictureAfterSeek)
    ->Args({80, 50})
    ->Args({200, 60})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
