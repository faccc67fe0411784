// A Windows console that speaks VT under the escape-sequence screen: output
// mode with ENABLE_VIRTUAL_TERMINAL_PROCESSING, code page UTF-8, keys from
// the console input, the window rectangle as the grid; and all of it, with
// the title, handed back at the end.
#pragma once

#include <windows.h>

#include "platform/terminal_screen.h"
#include "platform/windows_console.h"

// Whether the console of this process accepts ENABLE_VIRTUAL_TERMINAL_PROCESSING;
// the mode is put back either way.
bool consoleAcceptsVt();

class WindowsVtLink final : public TerminalLink {
public:
    WindowsVtLink() = default;
    ~WindowsVtLink() override;
    WindowsVtLink(const WindowsVtLink&) = delete;
    WindowsVtLink& operator=(const WindowsVtLink&) = delete;

    // The first call switches the console: false, with nothing changed,
    // where it refuses VT.
    bool take(bool& retaken) override;
    void noteChange(uint32_t change) override { changes_ |= change; }
    int write(const char* data, size_t length) override;
    // Asks whether the console has synchronized output; the answers come
    // as key records, with VT input switched on while they are awaited.
    TerminalAnswers screenEntered() override;
    TerminalGrid grid() override;
    // The window rectangle compared with the one last seen.
    bool takeResize() override;
    void pause(int milliseconds) override { Sleep(DWORD(milliseconds)); }
    void close() override;
    // Windows Terminal cannot be resized by a program and the console
    // keeps the title itself: no xterm window controls.
    bool windowControls() const override { return false; }

private:
    HANDLE output_ = INVALID_HANDLE_VALUE;
    HANDLE input_ = INVALID_HANDLE_VALUE;
    DWORD outputMode_ = 0;
    DWORD inputMode_ = 0;
    DWORD showInputMode_ = 0;
    bool inputModeSaved_ = false;
    UINT codePage_ = 0;  // 0: unchanged
    bool open_ = false;
    bool closed_ = false;
    uint32_t changes_ = 0;
    COORD lastWindow_{0, 0};
    char title_[1024] = {};
};
