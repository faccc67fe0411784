// Console set-up and the per-frame conversion of an image into console cells.
#include "display/presenter.h"

#include <algorithm>
#include <cstdlib>

#include "post/image.h"

void makeTemporaryTitle(uint32_t seed, char (&title)[TEMPORARY_TITLE_LENGTH + 1])
{
    std::srand(seed);
    for (int i = 0; i < TEMPORARY_TITLE_LENGTH; ++i) title[i] = char(0x41 + (std::rand() & 0x31));
    title[TEMPORARY_TITLE_LENGTH] = '\0';
}

void setUpConsole(TextDisplay& display, Console& console, ShowPlatform& platform, const char* title)
{
    display.console = console.createScreenBuffer();
    console.setActiveScreenBuffer(display.console);
    console.setScreenBufferSize(display.console, DISPLAY_COLUMNS, DISPLAY_ROWS);
    // Mode 0: no processed output and no wrapping, so every cell is written as is.
    console.setMode(display.console, 0);
    char temporaryTitle[TEMPORARY_TITLE_LENGTH + 1];
    makeTemporaryTitle(platform.tickCount(), temporaryTitle);
    console.setTitle(temporaryTitle);
    display.window = console.findWindow(temporaryTitle);
    console.setTitle(title);
    console.showMaximised(display.window);
    console.setCursorInfo(display.console, 1, false);
}

uint32_t quantiseChannel(float channel)
{
    // Dimming by 1 % first means 1.0 packs to 252; only about 1.0101 reaches 255.
    const float v = channel * 0.99f;
    if (v >= 1.0f) return 255;
    // Negative values, and NaN, whose conversion to an integer is undefined.
    if (!(v >= 0.0f)) return 0;
    return uint32_t(v * 255.0f);
}

void packImage(TextDisplay& display, const Image& image)
{
    const uint32_t columns = std::min<uint32_t>(image.width, DISPLAY_COLUMNS);
    const uint32_t rows = image.pixels ? std::min<uint32_t>(image.height, DISPLAY_ROWS) : 0;
    std::fill(display.frame, display.frame + DISPLAY_COLUMNS * DISPLAY_ROWS, 0u);
    for (uint32_t r = 0; r < rows; ++r) {
        uint32_t* out = display.frame + r * DISPLAY_COLUMNS;
        for (uint32_t c = 0; c < columns; ++c) {
            const float* p = image.pixel(c, r);
            out[c] = (quantiseChannel(p[0]) << 16) | (quantiseChannel(p[1]) << 8) | quantiseChannel(p[2]);
        }
    }
}

ConsoleCell cellForColour(const TextDisplay& display, uint32_t packed)
{
    const int32_t code = display.lut[lutIndex(packed)];
    return {uint8_t((code >> 16) & 0xFF), uint16_t(code & 0xFF)};
}

void present(const TextDisplay& display, Console& console)
{
    ConsoleCell cells[DISPLAY_COLUMNS * DISPLAY_ROWS];
    for (int i = 0; i < DISPLAY_COLUMNS * DISPLAY_ROWS; ++i) cells[i] = cellForColour(display, display.frame[i]);
    console.writeCells(display.console, cells, DISPLAY_COLUMNS, DISPLAY_ROWS);
}
