// The text display: the 1,024 glyph/attribute pairs a 16-colour console cell
// can show and a lookup table from 15-bit colour to the nearest pair. The
// frame of packed colours the presenter turns into cells is a CellFrame of
// the picture's own size.
#pragma once

#include <cstdint>

struct GlyphEntry {
    int32_t code;  // character << 16 | attribute
    int32_t red, green, blue;  // 0-256, 256 = full intensity
};

// The designed picture's size in cells.
constexpr int DISPLAY_COLUMNS = 80;
constexpr int DISPLAY_ROWS = 50;
constexpr int PALETTE_SIZE = 1024;
constexpr int LUT_SIZE = 32768;

struct TextDisplay {
    void* window;    // console window handle, set by setUpConsole
    void* console;   // screen buffer handle, set by setUpConsole
    GlyphEntry palette[PALETTE_SIZE];
    int32_t lut[LUT_SIZE];  // indexed by 15-bit colour
    uint32_t paletteCount;
};
