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

// The code page 437 upper half block: half cells show their upper sample in
// the foreground colour and their lower sample in the background colour.
constexpr uint8_t UPPER_HALF_BLOCK = 0xDF;

// An upper half block in 24-bit colours, each packed 0x00RRGGBB.
struct ColourCell {
    uint32_t upper;
    uint32_t lower;
};

// The screen's grid of cells and the size of one cell in pixels; 0 for
// what the console cannot tell.
struct ScreenSize {
    int columns = 0;
    int rows = 0;
    int cellWidth = 0;
    int cellHeight = 0;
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
    // columns * rows cells, row by row, written in one call. A picture
    // smaller than the screen is centred; a larger one shows its top-left part.
    virtual void writeCells(ConsoleHandle buffer, const ConsoleCell* cells, int columns, int rows) = 0;

    // The screen as it is now; cheap enough to ask every frame.
    virtual ScreenSize screenSize() { return {}; }
    // Whether writeColourCells can show exact 24-bit colours.
    virtual bool showsDirectColour() { return false; }
    // As writeCells, for half cells in 24-bit colour; called only on a console
    // that showsDirectColour().
    virtual void writeColourCells(ConsoleHandle, const ColourCell*, int, int) {}
};
