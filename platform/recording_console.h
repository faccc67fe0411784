// A Console for tests: it shows nothing and records every call in order,
// with its arguments, so a test can check what was asked of the console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"

enum class ConsoleCall {
    CreateScreenBuffer,
    SetActiveScreenBuffer,
    SetScreenBufferSize,
    SetMode,
    SetTitle,
    FindWindow,
    ShowMaximised,
    SetCursorInfo,
    WriteCells,
    WriteColourCells,
};

// One call. Only the fields the call has are set; the rest stay zero/empty.
struct ConsoleCallRecord {
    ConsoleCall call = ConsoleCall::CreateScreenBuffer;
    ConsoleHandle buffer = nullptr;  // the buffer argument, or the handle createScreenBuffer returned
    WindowHandle window = nullptr;   // showMaximised's argument, or what findWindow returned
    int columns = 0, rows = 0;       // setScreenBufferSize, writeCells, writeColourCells
    uint32_t value = 0;              // setMode's mode, setCursorInfo's size
    bool visible = false;            // setCursorInfo
    std::string title;               // setTitle, findWindow
};

struct RecordingConsole : Console {
    // Handles this console hands out; fixed, non-null and distinct.
    ConsoleHandle bufferHandle = reinterpret_cast<ConsoleHandle>(uintptr_t(0xB0FF));
    WindowHandle windowHandle = reinterpret_cast<WindowHandle>(uintptr_t(0x7D0));
    // When false, findWindow finds nothing, as on a platform without a window.
    bool hasWindow = true;
    // What screenSize and showsDirectColour answer.
    ScreenSize screen;
    bool directColour = false;

    std::vector<ConsoleCallRecord> calls;  // every call, in order
    std::vector<std::string> titles;       // every title set, in order
    std::vector<ConsoleCell> cells;        // the last cells written, row by row
    std::vector<ColourCell> colourCells;   // the last colour cells written, row by row
    int cellColumns = 0, cellRows = 0;     // their size
    uint32_t framesWritten = 0;            // writeCells calls so far

    // The call kinds alone, in order.
    std::vector<ConsoleCall> callSequence() const;
    // The last cells written at (column, row).
    const ConsoleCell& cellAt(int column, int row) const;
    // Appends a record of `call` for the caller to fill in.
    ConsoleCallRecord& log(ConsoleCall call);

    ConsoleHandle createScreenBuffer() override;
    void setActiveScreenBuffer(ConsoleHandle buffer) override;
    void setScreenBufferSize(ConsoleHandle buffer, int columns, int rows) override;
    void setMode(ConsoleHandle buffer, uint32_t mode) override;
    void setTitle(const char* title) override;
    // Finds the window only by the title set last, like a title search would.
    WindowHandle findWindow(const char* title) override;
    void showMaximised(WindowHandle window) override;
    void setCursorInfo(ConsoleHandle buffer, uint32_t size, bool visible) override;
    void writeCells(ConsoleHandle buffer, const ConsoleCell* cells, int columns, int rows) override;
    ScreenSize screenSize() override { return screen; }
    bool showsDirectColour() override { return directColour; }
    void writeColourCells(ConsoleHandle buffer, const ColourCell* cells, int columns, int rows) override;
};
