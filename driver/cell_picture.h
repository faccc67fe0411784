// Draws console cells as the terminal shows them: every cell a block of
// pixels, its glyph's coverage in the foreground colour over the background.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour/colour_mode.h"

struct ColourCell;
struct ConsoleCell;
struct Image;

constexpr int CELL_PIXEL_WIDTH = 8;
constexpr int CELL_PIXEL_HEIGHT = 16;

struct RgbPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, row by row
};

// Whether pixel (x, y) of a glyph shows the foreground, in a cell cellHeight
// pixels high: the rule the glyph atlas is drawn with.
bool glyphCovers(uint8_t character, int x, int y, int cellHeight);

// The terminal colour of a console colour nibble in the given mode.
void terminalColour(ColourMode mode, uint32_t nibble, uint8_t rgb[3]);

RgbPicture drawCells(const ConsoleCell* cells, int columns, int rows, ColourMode mode);

// Half cells in 24-bit colour: the upper half of each cell in its upper colour.
RgbPicture drawColourCells(const ColourCell* cells, int columns, int rows);

// As drawCells and drawColourCells, into an RGBA buffer (4 bytes a pixel,
// opaque) of columns * 8 x rows * 16 pixels that is reused from call to call:
// for a page that paints every picture as it comes.
void paintCells(std::vector<uint8_t>& rgba, const ConsoleCell* cells, int columns, int rows, ColourMode mode);
void paintColourCells(std::vector<uint8_t>& rgba, const ColourCell* cells, int columns, int rows);

// The glyphs cells are drawn with, for painters that draw them themselves
// (a GPU's shader): space, the three shades, the full and the upper half
// block, each CELL_PIXEL_WIDTH x CELL_PIXEL_HEIGHT. The atlas stacks them
// top to bottom in that order, one byte a pixel, 255 where the foreground shows.
constexpr int ATLAS_GLYPH_COUNT = 6;
constexpr size_t GLYPH_ATLAS_BYTES = size_t(CELL_PIXEL_WIDTH) * CELL_PIXEL_HEIGHT * ATLAS_GLYPH_COUNT;
const uint8_t* glyphAtlas();  // GLYPH_ATLAS_BYTES, drawn once

// The cells as a painter with that atlas takes them: two RGBA texels a
// cell, left to right and row by row: the foreground colour with the glyph's
// place in the atlas as alpha, then the background colour, opaque. The
// buffer is reused from call to call.
void packCells(std::vector<uint8_t>& texels, const ConsoleCell* cells, int columns, int rows, ColourMode mode);
void packColourCells(std::vector<uint8_t>& texels, const ColourCell* cells, int columns, int rows);

// An image's colour channels clamped to 0..1, each pixel a block of the
// given size (a cell, or half a cell for half cells).
RgbPicture drawImageBlocks(const Image& image, int blockWidth, int blockHeight);
