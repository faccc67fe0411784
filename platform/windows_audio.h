// AudioOutput on the Windows wave mapper: one wave header covers the whole
// buffer, and the device plays it on its own.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

#include "platform/show_platform.h"

struct WindowsAudioOutput final : AudioOutput {
    // The device reads the samples and updates the header while it plays:
    // both live here, in the output, not in the call that starts playback.
    HWAVEOUT device = nullptr;
    WAVEHDR header{};
    bool headerPrepared = false;
    bool held = false;  // by hold(): the viewer paused or muted

    WindowsAudioOutput() = default;
    WindowsAudioOutput(const WindowsAudioOutput&) = delete;
    WindowsAudioOutput& operator=(const WindowsAudioOutput&) = delete;
    ~WindowsAudioOutput() override { stop(); }

    // waveOutOpen on WAVE_MAPPER (44,100 Hz, 16-bit, stereo PCM, no
    // callback), waveOutPrepareHeader, waveOutWrite. False, with the device
    // closed again, when any of them fails or there is nothing to play: the
    // show then runs silently.
    bool play(const int16_t* samples, uint32_t sampleCount) override;
    // waveOutReset, waveOutUnprepareHeader, waveOutClose: afterwards the
    // device no longer touches the samples. Idempotent.
    void stop() override;
    // waveOutPause or waveOutRestart: the device keeps its place. A buffer
    // handed over while held waits for the restart.
    void hold(bool viewerHolds) override;
};

// The device has played the whole buffer (or was reset); false while it
// plays and when nothing was handed over.
bool waveBufferDone(const WindowsAudioOutput& output);
