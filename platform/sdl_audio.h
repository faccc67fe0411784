// AudioOutput on SDL2's default device: the buffer is queued as far as it is
// made (all of it at once for a whole song) and the device plays it while the
// show runs.
#pragma once

#include <cstdint>

#include "platform/show_platform.h"

struct SdlAudioOutput : AudioOutput {
    uint32_t device = 0;  // SDL audio device id, 0 when closed
    bool audioStarted = false;
    // The stretch being played: the queue holds values up to queuedEnd, and
    // feed() adds what is final beyond, up to stretchEnd.
    const int16_t* buffer = nullptr;
    uint32_t queuedEnd = 0;
    uint32_t stretchEnd = 0;
    bool suspended = false;  // by pause(): the program is stopped
    bool held = false;       // by hold(): the viewer paused or muted

    SdlAudioOutput() = default;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;
    ~SdlAudioOutput() override { stop(); }

    // Opens the default device (44,100 Hz, signed 16-bit little-endian,
    // stereo), queues the buffer as far as it is final (SDL copies it) and
    // unpauses. False, with
    // nothing printed, when SDL's audio or the device cannot be had; stop()
    // then releases what SDL started.
    bool play(const int16_t* samples, uint32_t sampleCount) override;
    // On an open device the queue is emptied and filled anew, without the
    // pause of opening the device again.
    bool playStretch(const int16_t* samples, uint32_t first, uint32_t end) override;
    // Closes the device and releases SDL's audio subsystem; idempotent.
    void stop() override;
    // The queue keeps its place while the device is paused or held; it
    // plays only when neither.
    void pause(bool paused) override;
    void hold(bool held) override;
    // Queues the values made final since the last call.
    void feed() override;
};

// Bytes still queued for the device; 0 when nothing plays.
uint32_t queuedAudioBytes(const SdlAudioOutput& output);

// Returns once the queue has drained or timeoutMs has passed; true when drained.
bool waitUntilDrained(const SdlAudioOutput& output, uint32_t timeoutMs);
