// The show's clock, sleep, Escape key and floating-point mode on POSIX.
#pragma once

#include "platform/escape_key_parser.h"
#include "platform/show_platform.h"

#include <cstdint>

class PosixShowPlatform final : public ShowPlatform {
public:
    // Reads keys from keyboardFd (a terminal in the mode the console set,
    // or -1 for none); Ctrl-C counts as Escape either way.
    explicit PosixShowPlatform(int keyboardFd);

    uint32_t tickCount() override;
    void sleep(uint32_t milliseconds) override;
    bool escapePressed() override;
    void setShowFloatingPointMode() override;

private:
    bool readKeys(int waitMilliseconds);

    int keyboardFd_;
    EscapeKeyParser parser_;
};
