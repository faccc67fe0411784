// The first pass after a seek key: where the picture of the new place
// appears. Ten places across the show, at the designed 80 x 50 and at
// 200 x 60, with the show's own threads.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "display/text_display.h"
#include "display/text_display_instance.h"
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

void firstPassAfterSeek(benchmark::State& state)
{
    Scene& scene = shipped::scene();
    static TextDisplay* display = [] {
        auto* d = new TextDisplay;
        initTextDisplay(*d);
        return d;
    }();
    Song song;
    SeekPlatform platform;
    SizedNullConsole console;
    Quiet audio;
    PictureRequest picture;
    picture.size = SizeMode::Fixed;
    picture.columns = uint32_t(state.range(0));
    picture.rows = uint32_t(state.range(1));
    console.screen = {int(picture.columns), int(picture.rows), 8, 16};
    ShowContext context{scene, song, *display, console, platform, audio, picture};
    context.playerKeys = true;
    ShowState show;
    beginShow(context, show);
    runPass(context, show);
    uint32_t digit = 0;
    for (auto _ : state) {
        platform.key = PlayerKey(uint8_t(PlayerKey::Tenth0) + digit);
        platform.keyWaiting = true;
        digit = (digit + 1) % 10;
        runPass(context, show);
    }
}

BENCHMARK(firstPassAfterSeek)->Args({80, 50})->Args({200, 60})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
