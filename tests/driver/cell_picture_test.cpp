// Painting cells for a page: the same pixels as the snapshot's drawing, in
// an RGBA buffer that is kept from one picture to the next.
#include <gtest/gtest.h>

#include <vector>

#include "driver/cell_picture.h"
#include "platform/console.h"

namespace {

// Every glyph the show writes, over every colour pair in turn.
std::vector<ConsoleCell> everyLook(int count)
{
    // Since 7 and 256 share no factor, the attributes repeat only after 256 cells: the 16 x 16
    // case holds each value from 0 to 255 once, while the glyphs go round in sixes.
    static const uint8_t GLYPHS[] = {' ', 0xB0, 0xB1, 0xB2, 0xDB, UPPER_HALF_BLOCK};
    std::vector<ConsoleCell> cells;
    for (int i = 0; i < count; ++i)
        cells.push_back({GLYPHS[i % 6], uint16_t((i * 7) % 256)});
    return cells;
}

// Steps through three bytes a pixel on one side and four on the other, where alpha must be 255.
// The size is asserted before any indexing, and differing pixels are summed so that a bad picture
// gives one failure and not thousands.
void expectSamePixels(const RgbPicture& drawn, const std::vector<uint8_t>& rgba)
{
    ASSERT_EQ(rgba.size(), size_t(drawn.width) * drawn.height * 4);
    size_t differing = 0;
    for (size_t pixel = 0; pixel < size_t(drawn.width) * drawn.height; ++pixel)
        differing += rgba[pixel * 4] != drawn.rgb[pixel * 3] || rgba[pixel * 4 + 1] != drawn.rgb[pixel * 3 + 1] ||
                     rgba[pixel * 4 + 2] != drawn.rgb[pixel * 3 + 2] || rgba[pixel * 4 + 3] != 255;
    EXPECT_EQ(differing, 0u);
}

struct SizeCase {
    int columns, rows;
};

TEST(CellPicture, PaintedCellsAreTheDrawnCellsInRgba)
{
    // One buffer serves all sizes, so painting has to shrink it from 256 cells to 3 and grow it
    // again to 200, with nothing left over.
    std::vector<uint8_t> rgba;
    for (const SizeCase& size : {SizeCase{16, 16}, SizeCase{3, 1}, SizeCase{20, 10}}) {
        const std::vector<ConsoleCell> cells = everyLook(size.columns * size.rows);
        for (const ColourMode mode : {ColourMode::Sixteen, ColourMode::TrueColour}) {
            SCOPED_TRACE(testing::Message() << size.columns << " x " << size.rows << " mode " << int(mode));
            paintCells(rgba, cells.data(), size.columns, size.rows, mode);
            expectSamePixels(drawCells(cells.data(), size.columns, size.rows, mode), rgba);
        }
        std::vector<ColourCell> colourCells;
        // Cell 2 gets 0x020406 on 0xF9FBFD. The masks keep the values to 24 bits: at cell 255 the
        // first product is 0x10100FD, which becomes 0x0100FD.
        for (size_t i = 0; i < cells.size(); ++i)
            colourCells.push_back({uint32_t(i * 0x010203u) & 0xFFFFFFu, uint32_t(0xFFFFFFu - i * 0x030201u) & 0xFFFFFFu});
        paintColourCells(rgba, colourCells.data(), size.columns, size.rows);
        expectSamePixels(drawColourCells(colourCells.data(), size.columns, size.rows), rgba);
    }
}

TEST(CellPicture, PaintingTheSameSizeAgainKeepsTheBuffer)
{
    std::vector<uint8_t> rgba;
    // The second picture has a single look, so pixels left from the first would show up in the
    // comparison.
    const std::vector<ConsoleCell> first = everyLook(40), second(40, ConsoleCell{0xB1, 0x1E});
    paintCells(rgba, first.data(), 8, 5, ColourMode::Sixteen);
    const uint8_t* buffer = rgba.data();
    paintCells(rgba, second.data(), 8, 5, ColourMode::Sixteen);
    // An unchanged address shows that the second painting neither reallocated the buffer nor
    // swapped in another.
    EXPECT_EQ(rgba.data(), buffer);
    expectSamePixels(drawCells(second.data(), 8, 5, ColourMode::Sixteen), rgba);
}

// What the page's shader does with the atlas and the packed cells: each
// pixel looks up its cell's two texels and its glyph's mask.
RgbPicture drawFromAtlas(const std::vector<uint8_t>& texels, int columns, int rows)
{
    // Copied into a vector so that at() below throws on a glyph index outside the atlas instead of
    // reading past its end.
    const std::vector<uint8_t> atlas(glyphAtlas(), glyphAtlas() + GLYPH_ATLAS_BYTES);
    RgbPicture picture{uint32_t(columns * CELL_PIXEL_WIDTH), uint32_t(rows * CELL_PIXEL_HEIGHT), {}};
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            // With 7 columns, a pixel in cell row 2, cell column 3 belongs to cell 2 * 7 + 3 = 17.
            const size_t cell = (y / CELL_PIXEL_HEIGHT) * size_t(columns) + x / CELL_PIXEL_WIDTH;
            // A cell takes eight bytes: foreground RGB with the glyph's index in the fourth byte,
            // then background RGB, whose fourth byte is not read here.
            const uint8_t* fg = &texels[cell * 8];
            const uint8_t* bg = fg + 4;
            // The atlas is one cell wide with the glyph masks stacked downwards, so glyph 2 begins
            // 2 * CELL_PIXEL_HEIGHT rows down.
            const size_t maskAt = (size_t(fg[3]) * CELL_PIXEL_HEIGHT + y % CELL_PIXEL_HEIGHT) * CELL_PIXEL_WIDTH +
                                  x % CELL_PIXEL_WIDTH;
            const uint8_t* colour = atlas.at(maskAt) == 255 ? fg : bg;
            picture.rgb.insert(picture.rgb.end(), colour, colour + 3);
        }
    return picture;
}

void expectSamePicture(const RgbPicture& want, const RgbPicture& got)
{
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    size_t differing = 0;
    for (size_t i = 0; i < want.rgb.size(); ++i)
        differing += want.rgb[i] != got.rgb[i];
    EXPECT_EQ(differing, 0u);
}

TEST(CellPicture, AtlasAndPackedCellsDrawTheSnapshotsPixels)
{
    std::vector<uint8_t> texels;
    std::vector<ConsoleCell> cells = everyLook(7 * 4);
    cells[5].character = 'x';  // not a glyph of the show's: drawn as its background, like a space
    for (const ColourMode mode : {ColourMode::Sixteen, ColourMode::TrueColour}) {
        SCOPED_TRACE(int(mode));
        packCells(texels, cells.data(), 7, 4, mode);
        EXPECT_EQ(texels.size(), cells.size() * 8);
        expectSamePicture(drawCells(cells.data(), 7, 4, mode), drawFromAtlas(texels, 7, 4));
    }
    std::vector<ColourCell> colourCells;
    // No mask is needed for so few cells: the last, i = 5, has 0x32373C on 0xC3C8CD.
    for (uint32_t i = 0; i < 6; ++i)
        colourCells.push_back({i * 0x0A0B0Cu, 0xFFFFFFu - i * 0x0C0B0Au});
    packColourCells(texels, colourCells.data(), 3, 2);
    expectSamePicture(drawColourCells(colourCells.data(), 3, 2), drawFromAtlas(texels, 3, 2));
}

}  // namespace
