// The console presenter: one-time set-up of the screen buffer, and per frame
// the quantisation of an image to packed colours and one write of every cell.
#pragma once

#include <cstdint>

#include "display/cell_frame.h"
#include "display/text_display.h"
#include "platform/console.h"
#include "platform/show_platform.h"

struct Image;

constexpr int TEMPORARY_TITLE_LENGTH = 80;

// Seeds std::rand with `seed` and fills `title` with 80 characters from
// A B Q R a b q r plus a NUL: a title unlikely to belong to another window.
void makeTemporaryTitle(uint32_t seed, char (&title)[TEMPORARY_TITLE_LENGTH + 1]);

// Creates and activates a buffer of columns x rows cells (the designed 80 x
// 50 unless asked otherwise), finds the window through a temporary title
// seeded by the tick count, sets `title`, maximises the window and hides the
// cursor. Stores the handles in `display`.
void setUpConsole(TextDisplay& display, Console& console, ShowPlatform& platform, const char* title,
                  int columns = DISPLAY_COLUMNS, int rows = DISPLAY_ROWS);

// One channel scaled by 0.99 and quantised to 0-255; NaN counts as negative.
uint32_t quantiseChannel(float channel);

// Packs the top-left columns x sampleRows pixels of `image` into frame.packed.
// Samples the image does not cover (a smaller image) are black.
void packImage(CellFrame& frame, const Image& image);

// The 15-bit lookup index of a packed 0x00RRGGBB colour: top five bits of each channel.
constexpr uint32_t lutIndex(uint32_t packed)
{
    return (((packed >> 19) & 31) << 10) | (((packed >> 11) & 31) << 5) | ((packed >> 3) & 31);
}

// The console cell that shows a packed colour.
ConsoleCell cellForColour(const TextDisplay& display, uint32_t packed);

// Turns frame.packed into cells and writes them to the console in one call:
// shade cells through the lookup table; half cells as upper half blocks, in
// their own colours or the nearest of the 16.
void present(const TextDisplay& display, CellFrame& frame, Console& console);
// present() in its two halves, so that something may be drawn over the cells between.
void makeCells(const TextDisplay& display, CellFrame& frame);
void writeFrame(const TextDisplay& display, const CellFrame& frame, Console& console);
