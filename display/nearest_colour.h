// The console colour (one attribute nibble) nearest to a 24-bit colour, for
// pictures drawn in the terminal's 16 colours without the glyph table.
#pragma once

#include <cstdint>

// Nearest by the glyph table's colour distance among the 16 colours the
// palette assumes; ties go to the lowest nibble. Like the lookup table it
// looks at the top five bits of each channel only.
uint8_t nearestConsoleColour(uint32_t packed);
