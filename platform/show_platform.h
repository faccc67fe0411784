// What the show loop needs of the operating system besides the console:
// a millisecond tick count, sleeping, the Escape key and the floating-point
// mode of the show. Back ends: POSIX, a scripted one for tests and the
// simulated clock of headless runs, Windows.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/player_keys.h"

struct ShowPlatform {
    virtual ~ShowPlatform() = default;
    // Milliseconds as an unsigned 32-bit count; differences wrap.
    virtual uint32_t tickCount() = 0;
    virtual void sleep(uint32_t milliseconds) = 0;
    // True when Escape is held or was pressed since the previous query.
    // A platform that reads a keyboard reads it here, keeping the player's
    // keys for takePlayerKeys.
    virtual bool escapePressed() = 0;
    // The player's keys read since the last call, oldest first, up to capacity.
    virtual uint32_t takePlayerKeys(PlayerKey*, uint32_t) { return 0; }
    // Round toward zero, denormals flushed to zero, every exception masked.
    virtual void setShowFloatingPointMode() = 0;
};

// Hands a whole 16-bit stereo 44.1 kHz buffer to the sound device, which
// plays it on its own. stop() must return only when the device no longer
// reads the buffer.
struct AudioOutput {
    virtual ~AudioOutput() = default;
    virtual bool play(const int16_t* samples, uint32_t sampleCount) = 0;
    // Plays values first to end (exclusive) of the buffer, 16-bit values
    // counted two to a frame (both even), then falls silent: a show started
    // later than its beginning, or one stretch of it over and over. A call
    // while something plays replaces it. The buffer is held as by play().
    virtual bool playStretch(const int16_t* samples, uint32_t first, uint32_t end)
    {
        return play(samples + first, end - first);
    }
    virtual void stop() = 0;
    // Holds playback where it is (true) or goes on from there (false), for
    // a show that is suspended; nothing happens when nothing plays.
    virtual void pause(bool) {}
    // Holds playback for the viewer (paused or muted), apart from pause():
    // the device sounds only when neither holds it, and a stretch handed
    // over while held waits too.
    virtual void hold(bool held) { pause(held); }
    // Called between the show's passes: an output that copies the samples
    // rather than reading them as it plays takes those made final since.
    virtual void feed() {}
    // Where set, the song is still in the making: finalEnd(first, end) is
    // how far from value first (up to end) its values are final, and an
    // output that copies them copies no further.
    std::function<uint32_t(uint32_t first, uint32_t end)> finalEnd;
};
