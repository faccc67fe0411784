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
// thread of its own: true (handled) for Ctrl-C and Ctrl-Break, which end the
// show like Escape; also for closing the window, logging off and shutting
// down, which end it too and wait up to CLOSE_WAIT_MS for the console to be
// handed back before Windows ends the process.
bool handleConsoleControl(unsigned long event);
constexpr unsigned CLOSE_WAIT_MS = 4000;  // Windows allows a close handler 5 s

// The show has switched the console (true) or handed it back (false).
void noteConsoleSwitched(bool switched);

class WindowsShowPlatform final : public ShowPlatform {
public:
    // With ctrlCAsEscape, Ctrl-C and Ctrl-Break end the show like Escape
    // instead of killing the process with the console still switched. With
    // keysFromConsole, Escape, 'q' and the player's keys are read from the
    // console input, so a key meant for another window does not count.
    explicit WindowsShowPlatform(bool ctrlCAsEscape, bool keysFromConsole = false);
    ~WindowsShowPlatform() override;
    WindowsShowPlatform(const WindowsShowPlatform&) = delete;
    WindowsShowPlatform& operator=(const WindowsShowPlatform&) = delete;

    uint32_t tickCount() override;
    void sleep(uint32_t milliseconds) override;
    // Escape (GetAsyncKeyState(VK_ESCAPE) non-zero in any bit, or an
    // Escape or 'q' key record from the console input), or (with
    // ctrlCAsEscape) an interrupt.
    bool escapePressed() override;
    uint32_t takePlayerKeys(PlayerKey* keys, uint32_t capacity) override;
    void setShowFloatingPointMode() override;
    // Ctrl-C, Ctrl-Break or a close since this platform was made.
    bool interrupted() const;

private:
    bool escapeInConsoleInput();

    bool ctrlCAsEscape_;
    uint32_t interruptsBefore_;
    void* input_ = nullptr;  // the console input, with keysFromConsole
    bool escapeSeen_ = false;
    PlayerKeyQueue keys_;
};
