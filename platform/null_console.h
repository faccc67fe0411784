// A console that shows nothing: the base of headless runs and measurements,
// which override writeCells to keep or examine the frames.
#pragma once

#include "platform/console.h"

struct NullConsole : Console {
    ConsoleHandle createScreenBuffer() override { return this; }
    void setActiveScreenBuffer(ConsoleHandle) override {}
    void setScreenBufferSize(ConsoleHandle, int, int) override {}
    void setMode(ConsoleHandle, uint32_t) override {}
    void setTitle(const char*) override {}
    WindowHandle findWindow(const char*) override { return nullptr; }
    void showMaximised(WindowHandle) override {}
    void setCursorInfo(ConsoleHandle, uint32_t, bool) override {}
    void writeCells(ConsoleHandle, const ConsoleCell*, int, int) override {}
};
