// A clock that moves only when told to: headless runs advance it by one
// 40 ms frame per presented picture, so the show runs at exactly 25 frames
// per second of show time however long each frame takes to compute.
#pragma once

#include "driver/show.h"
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

// A whole show on the simulated clock: every presented picture is one 40 ms
// frame of show time. The observer, if any, sees each phase before the clock
// moves on.
struct SimulatedShow : PassObserver {
    SimulatedPlatform clock;
    SilentAudio audio;
    ShowState state;
    PictureRequest picture;  // the designed picture unless asked otherwise
    PassObserver* observer = nullptr;

    void run(Scene& scene, Song& song, TextDisplay& display, Console& console, ShowPlatform& floatingPointMode,
             PassObserver* phaseObserver = nullptr)
    {
        clock.floatingPointModeSource = &floatingPointMode;
        observer = phaseObserver;
        ShowContext context{scene, song, display, console, clock, audio, picture};
        runShow(context, state, this);
    }

    void phaseDone(PassPhase phase) override
    {
        if (observer)
            observer->phaseDone(phase);
        if (phase == PassPhase::Present)
            clock.now += FIXED_STEP_MS;
    }
};
