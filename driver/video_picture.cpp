/*
 * Turns a grid of console cells into the RGB pixels of one picture. makeVideoPicture sizes the
 * buffers and draws a mask per character once, so a paint call only has to choose foreground or
 * background for each mask byte. Both kinds of cell go through one template, and overloads of
 * coloursOf and characterOf supply what differs between them. Every paint ends by filling the
 * padding from the freshly painted pixels.
 */
#include "driver/video_picture.h"

#include <algorithm>
#include <cstring>

#include "colour/console_colours.h"
#include "driver/cell_picture.h"
#include "platform/console.h"

namespace {

constexpr int GLYPH_CHARACTERS = 256;

struct Colours {
    uint8_t fg[3], bg[3];
};

Colours coloursOf(const ConsoleCell& cell, ColourMode mode)
{
    // The background index sits above the low four bits: an attribute of 0x1E passes 1 for it.
    Colours c;
    terminalColour(mode, cell.attributes, c.fg);
    terminalColour(mode, cell.attributes >> 4, c.bg);
    return c;
}

void unpack(uint32_t packed, uint8_t rgb[3])
{
    // Red is in bits 16 to 23, so 0x102030 unpacks to 16, 32, 48; higher bits are dropped.
    rgb[0] = uint8_t(packed >> 16);
    rgb[1] = uint8_t(packed >> 8);
    rgb[2] = uint8_t(packed);
}

Colours coloursOf(const ColourCell& cell, ColourMode)
{
    Colours c;
    unpack(cell.upper, c.fg);
    unpack(cell.lower, c.bg);
    return c;
}

uint8_t characterOf(const ConsoleCell& cell)
{
    return cell.character;
}

uint8_t characterOf(const ColourCell&)
{
    return UPPER_HALF_BLOCK;
}

// The padding repeats the last column and row.
void fillPadding(VideoPicture& p)
{
    const uint32_t paintedWidth = uint32_t(p.columns * p.cellWidth);
    const uint32_t paintedHeight = uint32_t(p.rows * p.cellHeight);
    if (p.width > paintedWidth)
        for (uint32_t y = 0; y < paintedHeight; ++y) {
            uint8_t* row = &p.rgb[size_t(y) * p.width * 3];
            // One column is enough, as makeVideoPicture adds at most one: 5 cells of 7 pixels
            // paint 35 columns, and column 35 copies column 34.
            std::memcpy(row + size_t(paintedWidth) * 3, row + size_t(paintedWidth - 1) * 3, 3);
        }
    // Done after the columns: the copied row already has its padding pixel, which fills the corner
    // too.
    if (p.height > paintedHeight)
        std::memcpy(&p.rgb[size_t(paintedHeight) * p.width * 3], &p.rgb[size_t(paintedHeight - 1) * p.width * 3],
                    size_t(p.width) * 3);
}

template <typename Cell>
void paint(VideoPicture& p, const Cell* cells, ColourMode mode)
{
    const size_t glyphBytes = size_t(p.cellWidth) * size_t(p.cellHeight);
    for (int row = 0; row < p.rows; ++row)
        for (int column = 0; column < p.columns; ++column) {
            const Cell& cell = cells[row * p.columns + column];
            const Colours colours = coloursOf(cell, mode);
            const uint8_t* mask = &p.glyphs[characterOf(cell) * glyphBytes];
            for (int y = 0; y < p.cellHeight; ++y) {
                // Recomputed for each pixel line, because the stride is the padded width and not
                // columns * cellWidth.
                uint8_t* out = &p.rgb[((size_t(row) * size_t(p.cellHeight) + size_t(y)) * p.width +
                                       size_t(column) * size_t(p.cellWidth)) * 3];
                for (int x = 0; x < p.cellWidth; ++x, out += 3)
                    std::memcpy(out, *mask++ ? colours.fg : colours.bg, 3);
            }
        }
    fillPadding(p);
}

}  // namespace

VideoPicture makeVideoPicture(int columns, int rows, int cellWidth, int cellHeight, bool evenSides)
{
    VideoPicture p;
    p.columns = columns;
    p.rows = rows;
    p.cellWidth = cellWidth;
    p.cellHeight = cellHeight;
    p.width = uint32_t(columns * cellWidth);
    p.height = uint32_t(rows * cellHeight);
    if (evenSides) {
        // An odd 35 becomes 36; an even side stays as it is.
        p.width += p.width % 2;
        p.height += p.height % 2;
    }
    p.rgb.assign(size_t(p.width) * p.height * 3, 0);
    // A mask for every character, so that painting looks a glyph up directly.
    p.glyphs.resize(GLYPH_CHARACTERS * size_t(cellWidth) * size_t(cellHeight));
    uint8_t* mask = p.glyphs.data();
    for (int character = 0; character < GLYPH_CHARACTERS; ++character)
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x)
                *mask++ = glyphCovers(uint8_t(character), x, y, cellHeight) ? 255 : 0;
    return p;
}

void paintVideoCells(VideoPicture& picture, const ConsoleCell* cells, ColourMode mode)
{
    paint(picture, cells, mode);
}

void paintVideoColourCells(VideoPicture& picture, const ColourCell* cells)
{
    // The mode is only a placeholder here: colour cells carry their colours, and their coloursOf
    // ignores it.
    paint(picture, cells, ColourMode::TrueColour);
}
