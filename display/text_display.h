// The text display: the 1,024 glyph/attribute pairs a 16-colour console cell
// can show, a lookup table from 15-bit colour to the nearest pair, and the
// frame of packed colours the presenter turns into cells.
#pragma once

#include <cstdint>

struct GlyphEntry {
    int32_t code;  // character << 16 | attribute
    int32_t red, green, blue;  // 0-256, 256 = full intensity
};

constexpr int DISPLAY_COLUMNS = 80;
constexpr int DISPLAY_ROWS = 50;
constexpr int PALETTE_SIZE = 1024;
constexpr int LUT_SIZE = 32768;

struct TextDisplay {
    void* window;    // console window handle, set by setUpConsole
    void* console;   // screen buffer handle, set by setUpConsole
    uint32_t frame[DISPLAY_COLUMNS * DISPLAY_ROWS];  // packed 0x00RRGGBB per cell
    GlyphEntry palette[PALETTE_SIZE];
    int32_t lut[LUT_SIZE];  // indexed by 15-bit colour
    uint32_t paletteCount;
};
