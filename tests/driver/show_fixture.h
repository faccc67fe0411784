// A small world for whole-show tests: one wall facing the camera, a camera
// path of a chosen length, a silent song, and a platform whose clock and
// Escape key the test scripts pass by pass.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "content/scene.h"
#include "display/text_display.h"
#include "driver/show.h"
#include "music/song.h"
#include "platform/recording_console.h"
#include "platform/show_platform.h"

// The wall at z = 10 in front of the camera, a white light, eye and target
// paths whose last key lies at lastKeyTime path units.
void buildWallScene(Scene& scene, uint32_t lastKeyTime);

TextDisplay& sharedTestDisplay();

struct ScriptedPlatform : ShowPlatform {
    uint32_t now = 5000;
    uint32_t escapeQueries = 0;
    std::vector<uint32_t> sleeps;
    bool floatingPointModeSet = false;
    std::function<bool(uint32_t query)> escapeScript = [](uint32_t) { return false; };
    uint32_t keyTakes = 0;
    // The player's keys handed over at each take (one take a pass).
    std::function<std::vector<PlayerKey>(uint32_t take)> keyScript = [](uint32_t) {
        return std::vector<PlayerKey>{};
    };

    uint32_t tickCount() override { return now; }
    void sleep(uint32_t milliseconds) override
    {
        sleeps.push_back(milliseconds);
        now += milliseconds;
    }
    bool escapePressed() override { return escapeScript(escapeQueries++); }
    uint32_t takePlayerKeys(PlayerKey* keys, uint32_t capacity) override
    {
        const std::vector<PlayerKey> script = keyScript(keyTakes++);
        const uint32_t count = std::min(uint32_t(script.size()), capacity);
        std::copy(script.begin(), script.begin() + count, keys);
        return count;
    }
    void setShowFloatingPointMode() override { floatingPointModeSet = true; }
};

struct CountingAudio : AudioOutput {
    int plays = 0;
    int stops = 0;
    std::vector<std::pair<uint32_t, uint32_t>> stretches;  // (first, end) of each playStretch
    bool play(const int16_t*, uint32_t) override { return ++plays, true; }
    bool playStretch(const int16_t*, uint32_t first, uint32_t end) override
    {
        stretches.emplace_back(first, end);
        return ++plays, true;
    }
    void stop() override { ++stops; }
    std::vector<bool> holds;  // every hold() in order
    void hold(bool held) override { holds.push_back(held); }
};

// Calls `onPass` after each pass's picture is presented, with the pass index.
struct PassHook : PassObserver {
    std::function<void(PassPhase)> onPhase;
    void phaseDone(PassPhase phase) override
    {
        if (onPhase)
            onPhase(phase);
    }
};

struct ShowRig {
    Scene scene;
    Song song;
    RecordingConsole console;
    ScriptedPlatform platform;
    CountingAudio audio;
    ShowState state;
    PassHook hook;
    ShowContext context{scene, song, sharedTestDisplay(), console, platform, audio};

    explicit ShowRig(uint32_t lastKeyTime);
    void run() { runShow(context, state, &hook); }
};
