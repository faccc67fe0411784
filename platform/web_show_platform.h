// The browser as the show's platform: a console whose cells the page paints,
// the clock of performance.now(), Escape from the page's keys and buttons,
// and the song as one Web Audio buffer. Frames come from the page's
// requestAnimationFrame, so nothing here ever waits.
#pragma once

#include <cstdint>
#include <vector>

#include "colour/colour_mode.h"
#include "platform/console.h"
#include "platform/show_platform.h"

// Keeps the last cells written; the page's grid is what screenSize answers.
struct WebConsole : Console {
    ColourMode colourMode = ColourMode::TrueColour;
    ScreenSize screen;  // set by the page from the window's size
    std::vector<ConsoleCell> cells;
    std::vector<ColourCell> colourCells;
    int columns = 0, rows = 0;  // of the cells last written
    bool fresh = false;  // cells written since the page last painted

    ConsoleHandle createScreenBuffer() override { return this; }
    void setActiveScreenBuffer(ConsoleHandle) override {}
    void setScreenBufferSize(ConsoleHandle, int, int) override {}
    void setMode(ConsoleHandle, uint32_t) override {}
    // The page's title.
    void setTitle(const char* title) override;
    WindowHandle findWindow(const char*) override { return nullptr; }
    void showMaximised(WindowHandle) override {}
    void setCursorInfo(ConsoleHandle, uint32_t, bool) override {}
    void writeCells(ConsoleHandle, const ConsoleCell* source, int c, int r) override;
    ScreenSize screenSize() override { return screen; }
    bool showsDirectColour() override { return colourMode == ColourMode::TrueColour; }
    void writeColourCells(ConsoleHandle, const ColourCell* source, int c, int r) override;
};

// The clock is performance.now() in whole milliseconds, or, for tests, a
// simulated one that the page's frames advance.
struct WebShowPlatform : ShowPlatform {
    bool simulated = false;
    uint32_t simulatedNow = 0;
    bool escape = false;  // pressed since the last query
    PlayerKeyQueue keys;  // the page's player keys, for the next pass

    uint32_t tickCount() override;
    // Never called while the page drives the frames; a browser page cannot block.
    void sleep(uint32_t milliseconds) override;
    bool escapePressed() override;
    uint32_t takePlayerKeys(PlayerKey* taken, uint32_t capacity) override { return takeKeys(keys, taken, capacity); }
    // WebAssembly rounds to nearest and keeps denormals; it has no other mode.
    void setShowFloatingPointMode() override {}
};

// play() starts the buffer the page built from the song at start-up (the
// same samples), at once; stop() ends it. The page fades the sound out
// together with the picture's fade-out.
struct WebAudioOutput : AudioOutput {
    bool play(const int16_t* samples, uint32_t sampleCount) override;
    // The page's buffer from the frame of `first` to that of `end`.
    bool playStretch(const int16_t* samples, uint32_t first, uint32_t end) override;
    void stop() override;
    // Suspends the page's audio context, or resumes it where it stood.
    void hold(bool held) override;
};
