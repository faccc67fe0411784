/*
 * Turns console cells into pixels for a picture, or into texels for a painter that draws the
 * glyphs itself. Both ways go through shown(), which reduces a cell of either kind to one glyph
 * and two colours, so that paint() and pack() can be templates. Glyph shapes come from
 * glyphCovers(), sampled once into the shared atlas of glyphAtlas(): painting reads its mask
 * bytes, while packed texels carry just a glyph's place in it. drawImageBlocks() stands apart and
 * enlarges a float image without cells or glyphs.
 */
#include "driver/cell_picture.h"

#include <algorithm>
#include <array>

#include "colour/console_colours.h"
#include "platform/console.h"
#include "post/image.h"

namespace {

// xterm's default 16 colours, which is what a terminal shows in 16-colour mode
// unless its theme says otherwise.
constexpr uint8_t XTERM_COLOURS[16][3] = {
    {0, 0, 0},       {0, 0, 238},     {0, 205, 0},     {0, 205, 205},
    {205, 0, 0},     {205, 0, 205},   {205, 205, 0},   {229, 229, 229},
    {127, 127, 127}, {92, 92, 255},   {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},     {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
};

// The order here is the atlas's order, and so the meaning of the alpha byte pack() writes. The
// blank has to come first because atlasPlace() falls back to place 0.
constexpr uint8_t ATLAS_GLYPHS[ATLAS_GLYPH_COUNT] = {' ', 0xB0, 0xB1, 0xB2, 0xDB, UPPER_HALF_BLOCK};

// The search starts at 1 since 0 is also the answer for a miss: a space and a character without a
// glyph both show plain background. 0xDB gives 4.
uint8_t atlasPlace(uint8_t character)
{
    for (uint8_t place = 1; place < ATLAS_GLYPH_COUNT; ++place) {
        if (ATLAS_GLYPHS[place] == character)
            return place;
    }
    return 0;
}

}  // namespace

// The shade blocks as the usual dot patterns of a quarter, a half and three
// quarters, one pixel apart at every cell size.
bool glyphCovers(uint8_t character, int x, int y, int cellHeight)
{
    // In each 2 x 2 square of pixels 0xB0 covers one, 0xB1 the two on a diagonal and 0xB2 all but
    // one.
    switch (character) {
    case 0xB0: return x % 2 == 0 && y % 2 == 0;
    case 0xB1: return (x + y) % 2 == 0;
    case 0xB2: return !(x % 2 == 1 && y % 2 == 1);
    case 0xDB: return true;
    case UPPER_HALF_BLOCK: return y < cellHeight / 2;
    default: return false;
    }
}

void terminalColour(ColourMode mode, uint32_t nibble, uint8_t rgb[3])
{
    // Callers may pass a whole attribute byte, as shown() does for the foreground; the mask keeps
    // the index within the 16 entries.
    nibble &= 15;
    if (mode == ColourMode::Sixteen) {
        std::copy(XTERM_COLOURS[nibble], XTERM_COLOURS[nibble] + 3, rgb);
        return;
    }
    const ConsoleColour c = consoleColour(nibble);
    // Cut at 255 before narrowing, since 256 would wrap to 0 in a uint8_t.
    rgb[0] = uint8_t(std::min(c.red, 255));
    rgb[1] = uint8_t(std::min(c.green, 255));
    rgb[2] = uint8_t(std::min(c.blue, 255));
}

namespace {

RgbPicture blankPicture(int columns, int rows)
{
    RgbPicture picture;
    picture.width = uint32_t(columns * CELL_PIXEL_WIDTH);
    picture.height = uint32_t(rows * CELL_PIXEL_HEIGHT);
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    return picture;
}

// One cell into pixels of `channels` bytes (RGB, or RGBA whose alpha the
// caller has set), `width` pixels a row.
void drawCellInto(uint8_t* pixels, size_t width, int channels, int column, int row, uint8_t character,
                  const uint8_t fg[3], const uint8_t bg[3])
{
    // A glyph fills 8 * 16 = 128 mask bytes, so place 4 starts at byte 512. From there the pointer
    // only advances, because the loops visit the pixels in the order the atlas was drawn in.
    const uint8_t* mask = glyphAtlas() + size_t(atlasPlace(character)) * CELL_PIXEL_WIDTH * CELL_PIXEL_HEIGHT;
    for (int y = 0; y < CELL_PIXEL_HEIGHT; ++y) {
        // Column 2 of row 1 in a picture 640 pixels wide starts at pixel 16 * 640 + 16 = 10256,
        // which is byte 41024 with four channels.
        uint8_t* out = &pixels[((size_t(row) * CELL_PIXEL_HEIGHT + y) * width + size_t(column) * CELL_PIXEL_WIDTH) *
                               size_t(channels)];
        for (int x = 0; x < CELL_PIXEL_WIDTH; ++x, out += channels)
            std::copy_n(*mask++ ? fg : bg, 3, out);
    }
}

// An RGBA buffer of the cells' size, opaque; reallocated only when the size changes.
void prepareRgba(std::vector<uint8_t>& rgba, int columns, int rows)
{
    const size_t size = size_t(columns) * CELL_PIXEL_WIDTH * size_t(rows) * CELL_PIXEL_HEIGHT * 4;
    // At an unchanged size the old bytes stay. paint() then overwrites the three colour bytes of
    // each pixel but not the alpha, which keeps the 255 of the fill below.
    if (rgba.size() == size)
        return;
    rgba.assign(size, 255);
}

void unpack(uint32_t packed, uint8_t rgb[3])
{
    rgb[0] = uint8_t(packed >> 16);
    rgb[1] = uint8_t(packed >> 8);
    rgb[2] = uint8_t(packed);
}

// The glyph and the two colours a cell shows.
struct ShownCell {
    uint8_t character;
    uint8_t fg[3], bg[3];
};

ShownCell shown(const ConsoleCell& cell, ColourMode mode)
{
    ShownCell result{cell.character, {}, {}};
    // Attributes 0x1E give foreground 14 and background 1: terminalColour() masks the low nibble
    // itself, and the shift brings down the high one.
    terminalColour(mode, cell.attributes, result.fg);
    terminalColour(mode, cell.attributes >> 4, result.bg);
    return result;
}

ShownCell shown(const ColourCell& cell, ColourMode)
{
    // With this glyph the foreground is the cell's upper half and the background its lower half.
    // The colours are exact already, so the mode is not used.
    ShownCell result{UPPER_HALF_BLOCK, {}, {}};
    unpack(cell.upper, result.fg);
    unpack(cell.lower, result.bg);
    return result;
}

template <typename Cell>
void paint(uint8_t* pixels, int channels, const Cell* cells, int columns, int rows, ColourMode mode)
{
    const size_t width = size_t(columns) * CELL_PIXEL_WIDTH;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const ShownCell cell = shown(cells[row * columns + column], mode);
            drawCellInto(pixels, width, channels, column, row, cell.character, cell.fg, cell.bg);
        }
}

}  // namespace

RgbPicture drawCells(const ConsoleCell* cells, int columns, int rows, ColourMode mode)
{
    RgbPicture picture = blankPicture(columns, rows);
    paint(picture.rgb.data(), 3, cells, columns, rows, mode);
    return picture;
}

RgbPicture drawColourCells(const ColourCell* cells, int columns, int rows)
{
    RgbPicture picture = blankPicture(columns, rows);
    paint(picture.rgb.data(), 3, cells, columns, rows, ColourMode::TrueColour);
    return picture;
}

RgbPicture drawImageBlocks(const Image& image, int blockWidth, int blockHeight)
{
    RgbPicture picture;
    picture.width = image.width * uint32_t(blockWidth);
    picture.height = image.height * uint32_t(blockHeight);
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            // Integer division repeats each image pixel: with blocks 8 wide, x from 0 to 7 reads
            // pixel 0 and x = 8 reads pixel 1.
            const float* p = image.pixel(x / uint32_t(blockWidth), y / uint32_t(blockHeight));
            for (int k = 0; k < 3; ++k) {
                // Clamping keeps the cast below in range, and its added 0.5 rounds to the nearest
                // step: 0.5 becomes 128.
                const float v = std::clamp(p[k], 0.0f, 1.0f);
                picture.rgb[(size_t(y) * picture.width + x) * 3 + k] = uint8_t(v * 255.0f + 0.5f);
            }
        }
    }
    return picture;
}

void paintCells(std::vector<uint8_t>& rgba, const ConsoleCell* cells, int columns, int rows, ColourMode mode)
{
    prepareRgba(rgba, columns, rows);
    paint(rgba.data(), 4, cells, columns, rows, mode);
}

void paintColourCells(std::vector<uint8_t>& rgba, const ColourCell* cells, int columns, int rows)
{
    prepareRgba(rgba, columns, rows);
    paint(rgba.data(), 4, cells, columns, rows, ColourMode::TrueColour);
}

// Drawn once from the glyphs' rules: painting looks a pixel up in a table.
const uint8_t* glyphAtlas()
{
    // A local static is initialised once, on the first call, even when several threads arrive
    // together, and the returned pointer stays valid until the program ends.
    static const std::array<uint8_t, GLYPH_ATLAS_BYTES> atlas = [] {
        std::array<uint8_t, GLYPH_ATLAS_BYTES> drawn{};
        uint8_t* mask = drawn.data();
        for (int place = 0; place < ATLAS_GLYPH_COUNT; ++place)
            for (int y = 0; y < CELL_PIXEL_HEIGHT; ++y)
                for (int x = 0; x < CELL_PIXEL_WIDTH; ++x)
                    *mask++ = glyphCovers(ATLAS_GLYPHS[place], x, y, CELL_PIXEL_HEIGHT) ? 255 : 0;
        return drawn;
    }();
    return atlas.data();
}

namespace {

template <typename Cell>
void pack(std::vector<uint8_t>& texels, const Cell* cells, int columns, int rows, ColourMode mode)
{
    const size_t count = size_t(columns) * size_t(rows);
    // Two texels of four bytes a cell: 80 x 50 cells take 32000 bytes.
    texels.resize(count * 8);
    uint8_t* out = texels.data();
    for (size_t i = 0; i < count; ++i, out += 8) {
        const ShownCell cell = shown(cells[i], mode);
        std::copy_n(cell.fg, 3, out);
        // A plain index from 0 to 5, not an opacity.
        out[3] = atlasPlace(cell.character);
        std::copy_n(cell.bg, 3, out + 4);
        out[7] = 255;
    }
}

}  // namespace

void packCells(std::vector<uint8_t>& texels, const ConsoleCell* cells, int columns, int rows, ColourMode mode)
{
    pack(texels, cells, columns, rows, mode);
}

void packColourCells(std::vector<uint8_t>& texels, const ColourCell* cells, int columns, int rows)
{
    pack(texels, cells, columns, rows, ColourMode::TrueColour);
}
