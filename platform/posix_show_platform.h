// The show's clock, sleep, Escape key and floating-point mode on POSIX.
#pragma once

#include "platform/escape_key_parser.h"
#include "platform/show_platform.h"

#include <cstdint>

class PosixShowPlatform final : public ShowPlatform {
public:
    // Reads keys from keyboardFd (a terminal in the mode the console set,
    // or -1 for none); Ctrl-C and 'q' count as Escape either way. Ctrl-Z
    // suspends the show with its terminal session, pausing `audio` (may be
    // null) meanwhile; a show the viewer paused stays paused after it.
    explicit PosixShowPlatform(int keyboardFd, AudioOutput* audio = nullptr);

    // The time the show spent suspended is left out, so that picture and
    // music go on where they stopped.
    uint32_t tickCount() override;
    void sleep(uint32_t milliseconds) override;
    bool escapePressed() override;
    uint32_t takePlayerKeys(PlayerKey* keys, uint32_t capacity) override;
    void setShowFloatingPointMode() override;

private:
    bool readKeys(int waitMilliseconds);
    void suspend();

    int keyboardFd_;
    AudioOutput* audio_;
    uint64_t suspendedMilliseconds_ = 0;
    EscapeKeyParser parser_;
};
