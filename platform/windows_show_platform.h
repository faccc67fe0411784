// The show's clock, sleep, Escape key and floating-point mode on Windows.
#pragma once

#include <cstdint>

#include "platform/show_platform.h"

// The floating-point control word of the show, as _controlfp takes it: every
// exception masked, rounding toward zero, 24-bit precision, denormals
// flushed, under a mask that names every control.
constexpr unsigned SHOW_CONTROL_WORD = 0x010A031F;
constexpr unsigned SHOW_CONTROL_MASK = 0xFFFFFFFF;

// The mask actually passed on this processor: on x64 (and ARM64) there is
// no precision or infinity control and the runtime rejects those bits.
unsigned showControlMask();

// The console control handler the show installs, which Windows calls on a
// thread of its own: true (handled) for Ctrl-C and Ctrl-Break.
bool handleConsoleControl(unsigned long event);

class WindowsShowPlatform final : public ShowPlatform {
public:
    // With ctrlCAsEscape, Ctrl-C and Ctrl-Break end the show like Escape
    // instead of killing the process with the console still switched.
    explicit WindowsShowPlatform(bool ctrlCAsEscape);
    ~WindowsShowPlatform() override;
    WindowsShowPlatform(const WindowsShowPlatform&) = delete;
    WindowsShowPlatform& operator=(const WindowsShowPlatform&) = delete;

    uint32_t tickCount() override;
    void sleep(uint32_t milliseconds) override;
    // GetAsyncKeyState(VK_ESCAPE) non-zero in any bit, or (with
    // ctrlCAsEscape) Ctrl-C since this platform was made.
    bool escapePressed() override;
    void setShowFloatingPointMode() override;

private:
    bool ctrlCAsEscape_;
    uint32_t interruptsBefore_;
};
