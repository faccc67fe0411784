// The console presenter: one-time set-up of an 80 x 50 screen buffer, and
// per frame the quantisation of an image to packed colours and one write of
// every cell.
#pragma once

#include <cstdint>

#include "display/text_display.h"
#include "platform/console.h"
#include "platform/show_platform.h"

struct Image;

constexpr int TEMPORARY_TITLE_LENGTH = 80;

// Seeds std::rand with `seed` and fills `title` with 80 characters from
// A B Q R a b q r plus a NUL: a title unlikely to belong to another window.
void makeTemporaryTitle(uint32_t seed, char (&title)[TEMPORARY_TITLE_LENGTH + 1]);

// Creates and activates the 80 x 50 buffer, finds the window through a
// temporary title seeded by the tick count, sets `title`, maximises the
// window and hides the cursor. Stores the handles in `display`.
void setUpConsole(TextDisplay& display, Console& console, ShowPlatform& platform, const char* title);

// One channel scaled by 0.99 and quantised to 0-255; NaN counts as negative.
uint32_t quantiseChannel(float channel);

// Packs the top-left 80 x 50 pixels of `image` into display.frame. Cells the
// image does not cover (an image smaller than 80 x 50) are black.
void packImage(TextDisplay& display, const Image& image);

// The 15-bit lookup index of a packed 0x00RRGGBB colour: top five bits of each channel.
constexpr uint32_t lutIndex(uint32_t packed)
{
    return (((packed >> 19) & 31) << 10) | (((packed >> 11) & 31) << 5) | ((packed >> 3) & 31);
}

// The console cell that shows a packed colour.
ConsoleCell cellForColour(const TextDisplay& display, uint32_t packed);

// Writes display.frame to the console as 80 x 50 cells in one call.
void present(const TextDisplay& display, Console& console);
