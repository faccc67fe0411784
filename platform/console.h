// What the presenter needs of a text console: a screen buffer of its own,
// a title, a window to maximise, a hidden cursor, and one call that writes
// every cell. Back ends: a POSIX terminal, a recorder for tests, Windows.
#pragma once

#include <cstdint>

// One character cell: a code page 437 character and a console attribute
// (foreground bits 0-3, background bits 4-7, as on the Windows console).
struct ConsoleCell {
    uint8_t character;
    uint16_t attributes;
};

using ConsoleHandle = void*;
using WindowHandle = void*;

struct Console {
    virtual ~Console() = default;
    virtual ConsoleHandle createScreenBuffer() = 0;
    virtual void setActiveScreenBuffer(ConsoleHandle buffer) = 0;
    virtual void setScreenBufferSize(ConsoleHandle buffer, int columns, int rows) = 0;
    virtual void setMode(ConsoleHandle buffer, uint32_t mode) = 0;
    virtual void setTitle(const char* title) = 0;
    // Null where the platform has no window to find.
    virtual WindowHandle findWindow(const char* title) = 0;
    virtual void showMaximised(WindowHandle window) = 0;
    virtual void setCursorInfo(ConsoleHandle buffer, uint32_t size, bool visible) = 0;
    // columns * rows cells, row by row, written in one call.
    virtual void writeCells(ConsoleHandle buffer, const ConsoleCell* cells, int columns, int rows) = 0;
};
