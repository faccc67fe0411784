// A clock that moves only when told to: headless runs advance it by one
// frame per presented picture (40 ms unless a recording asks for another
// rate), so the show runs at exactly that many frames per second of show
// time however long each frame takes to compute.
#pragma once

#include "driver/show.h"
#include "driver/simulated_run.h"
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

// A whole show on the simulated clock: every presented picture is one frame
// of show time, 40 ms at the designed 25 frames per second. The observer, if
// any, sees each phase before the clock moves on.
struct SimulatedShow : PassObserver {
    SimulatedPlatform clock;
    SilentAudio audio;
    ShowState state;
    SimulatedRun request;
    PassObserver* observer = nullptr;
    uint32_t framesPresented = 0;
    SongStream* songStream = nullptr;  // still making the song, if it is

    void run(Scene& scene, Song& song, TextDisplay& display, Console& console, ShowPlatform& floatingPointMode,
             PassObserver* phaseObserver = nullptr)
    {
        clock.floatingPointModeSource = &floatingPointMode;
        // The clock reads show time, so that the fixed steps' due times, taken
        // over from a replay of the passes before, compare as they did there.
        clock.now = request.span.fromMs;
        observer = phaseObserver;
        ShowContext context{scene, song, display, console, clock, audio, request.picture, request.threads};
        context.span = request.span;
        context.warm = request.warm;
        context.songStream = songStream;
        runShow(context, state, this);
    }

    void phaseDone(PassPhase phase) override
    {
        if (observer)
            observer->phaseDone(phase);
        if (phase != PassPhase::Present)
            return;
        // Frame k is shown at k * 1000 / rate ms, whole milliseconds, so a
        // rate that does not divide 1000 does not drift.
        const uint64_t shownAt = uint64_t(framesPresented) * 1000 / request.framesPerSecond;
        framesPresented += 1;
        clock.now += uint32_t(uint64_t(framesPresented) * 1000 / request.framesPerSecond - shownAt);
    }
};
