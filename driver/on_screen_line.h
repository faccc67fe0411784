// One line of text over the bottom row of the picture for a moment: where
// the player stands after a key, or any other short message.
#pragma once

#include <cstdint>
#include <string>

#include "display/cell_frame.h"

// How long a line stays, in milliseconds of the platform's tick count.
constexpr uint32_t ON_SCREEN_LINE_MS = 1500;
// White on black, in the console's attribute bits.
constexpr uint16_t ON_SCREEN_LINE_ATTRIBUTES = 0x0F;

struct OnScreenLine {
    std::string text;
    uint32_t shownTick = 0;
    uint32_t lengthMs = 0;  // 0: no line
};

// Shows `text` from tick `now` for lengthMs; replaces any line shown before.
void showLine(OnScreenLine& line, std::string text, uint32_t now, uint32_t lengthMs = ON_SCREEN_LINE_MS);

// Whether the line is still to be drawn at tick `now`; compared unsigned, as ticks wrap.
bool lineVisible(const OnScreenLine& line, uint32_t now);

// Writes the line into the bottom row of the frame's cells, cut to its
// width, the rest of the row blank. Direct-colour half cells hold no
// characters: there the line is not drawn.
void drawLine(const OnScreenLine& line, CellFrame& frame);

// "1:17" for 77 000 ms: minutes and whole seconds.
std::string minutesAndSeconds(uint32_t milliseconds);
