// A clock that moves only when told to: headless runs advance it by one
// 40 ms frame per presented picture, so the show runs at exactly 25 frames
// per second of show time however long each frame takes to compute.
#pragma once

#include "platform/show_platform.h"

struct SimulatedPlatform : ShowPlatform {
    uint32_t now = 0;
    bool stopRequested = false;
    ShowPlatform* floatingPointModeSource = nullptr;  // sets the real mode; may be null

    uint32_t tickCount() override { return now; }
    void sleep(uint32_t milliseconds) override { now += milliseconds; }
    bool escapePressed() override { return stopRequested; }
    void setShowFloatingPointMode() override
    {
        if (floatingPointModeSource)
            floatingPointModeSource->setShowFloatingPointMode();
    }
};

// A sound device that plays nothing.
struct SilentAudio : AudioOutput {
    bool play(const int16_t*, uint32_t) override { return false; }
    void stop() override {}
};
