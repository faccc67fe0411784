// Console set-up, image packing and presenting, checked on the recording console.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "display/nearest_colour.h"
#include "display/presenter.h"
#include "display_fixture.h"
#include "platform/recording_console.h"
#include "post/image.h"

namespace {

// Follows a picture from float image to console cells, then checks the temporary title and the
// console set-up. packImage quantises the channels into 0xRRGGBB samples of a CellFrame, and
// present turns these into cells through the lookup table, the nearest console colour or the exact
// colours. RecordingConsole keeps the calls it receives with their arguments, so the tests can
// check order as well as content. Tests that change a display use their own, since the shared one
// is read-only.
struct QuantiseCase {
    float channel;
    uint32_t value;
};

const QuantiseCase quantiseCases[] = {
    {1.0f, 252},
    {0.5f, 126},
    {0.0752624273f, 19},  // single-precision product; in double it would quantise to 18
    {0.0f, 0},
    {-0.0f, 0},
    {-0.001f, 0},
    {-1e30f, 0},
    {1.0102f, 255},
    {1.01010108f, 255},  // the smallest float with channel * 0.99f >= 1
    {1.01010096f, 254},  // the float just below it
    {1.0101f, 254},      // 1.0101 * 0.99 is 0.999999: still short of 255
    {1e30f, 255},
    {std::numeric_limits<float>::infinity(), 255},
    {-std::numeric_limits<float>::infinity(), 0},
    {std::numeric_limits<float>::quiet_NaN(), 0},
};

TEST(PackImage, QuantisesEachChannel)
{
    for (const QuantiseCase& c : quantiseCases) EXPECT_EQ(quantiseChannel(c.channel), c.value) << c.channel;
}

void setPixel(Image& image, uint32_t x, uint32_t y, float r, float g, float b)
{
    float* p = image.pixel(x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = -7.0f;  // depth: never shown
}

// Red tells the column and green the row, so a wrong stride shows as a wrong cell.
float coordinate(uint32_t n) { return float(n) / 100.0f; }

// A step of 0.01 moves the quantised value by about 2.5, so neighbouring columns and rows always
// differ. The furthest sample the frames below can show is row 99, at 0.99, which is still short
// of the upper limit.
void fillWithCoordinates(Image& image)
{
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) setPixel(image, x, y, coordinate(x), coordinate(y), 0.5f);
}

uint32_t coordinateColour(uint32_t x, uint32_t y)
{
    // 126 is what the constant blue of 0.5 quantises to.
    return (quantiseChannel(coordinate(x)) << 16) | (quantiseChannel(coordinate(y)) << 8) | 126;
}

struct PackSizeCase {
    uint32_t width, height;
};

// Images of the frame's size, larger, smaller, and a single row or column, so both cropping and
// filling up are covered.
const PackSizeCase packSizes[] = {{80, 50}, {83, 52}, {200, 120}, {40, 20}, {80, 1}, {1, 50}};

// A frame whose packed colours are all 0xAB..., so unwritten samples show.
CellFrame dirtyFrame(CellMode mode, uint32_t columns, uint32_t rows)
{
    CellFrame frame;
    // Resizing comes first because it gives packed its length; the fill then reaches every sample.
    resizeCellFrame(frame, mode, false, columns, rows);
    std::fill(frame.packed.begin(), frame.packed.end(), 0xABABABABu);
    return frame;
}

// Rows count cells, not samples: a half-cell frame of 80 x 50 has 100 sample rows.
struct FrameSizeCase {
    CellMode mode;
    uint32_t columns, rows;  // cells
};

// Frames of the designed size and others; half cells take two image rows per cell row.
const FrameSizeCase frameSizes[] = {
    {CellMode::Shade, 80, 50}, {CellMode::Shade, 23, 11}, {CellMode::Half, 80, 50}, {CellMode::Half, 31, 7}};

TEST(PackImage, ShowsTheTopLeftOfTheImageWithItsOwnStride)
{
    for (const FrameSizeCase& frameSize : frameSizes) {
        for (const PackSizeCase& size : packSizes) {
            SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << " into " << frameSize.columns
                                            << " x " << frameSize.rows << " cells");
            Image image(size.width, size.height);
            fillWithCoordinates(image);
            CellFrame frame = dirtyFrame(frameSize.mode, frameSize.columns, frameSize.rows);
            packImage(frame, image);
            const uint32_t rows = sampleRows(frame);
            // Checked before the loops, which index packed by this size.
            ASSERT_EQ(frame.packed.size(), size_t(frame.columns) * rows);
            for (uint32_t r = 0; r < rows; ++r)
                for (uint32_t c = 0; c < frame.columns; ++c) {
                    // Samples beyond the image must be written as black, not left at 0xAB. An 80 x
                    // 50 image in a half-cell frame of 80 x 50 covers sample rows 0 to 49 and
                    // leaves 50 to 99 black.
                    const bool covered = c < size.width && r < size.height;
                    ASSERT_EQ(frame.packed[r * frame.columns + c], covered ? coordinateColour(c, r) : 0u)
                        << "sample " << c << "," << r;
                }
        }
    }
}

// With no pixels to read, packImage must still overwrite the whole dirty frame.
TEST(PackImage, EmptyImageGivesABlackFrame)
{
    Image image;
    CellFrame frame = dirtyFrame(CellMode::Shade, 80, 50);
    packImage(frame, image);
    for (uint32_t value : frame.packed) ASSERT_EQ(value, 0u);
}

TEST(PackImage, ChannelsLandInRedGreenBlueOrder)
{
    Image image(80, 50);
    fillWithCoordinates(image);
    // Three channels with three different results, so any swap shows; the negative one is held at
    // 0.
    setPixel(image, 5, 7, 1.0f, 0.5f, -1.0f);
    CellFrame frame = dirtyFrame(CellMode::Shade, 80, 50);
    packImage(frame, image);
    // Column 5 of row 7 is sample 7 * 80 + 5 = 565.
    EXPECT_EQ(frame.packed[7 * 80 + 5], packColour(252, 126, 0));
}

// The index drops the low three bits of each channel: 7 becomes 0, while 8 and 15 both become 1,
// giving 0x0421.
struct CellCase {
    uint32_t packed;
    uint32_t lutIndex;
};

const CellCase cellCases[] = {
    {packColour(255, 255, 255), 0x7FFF},
    {packColour(0, 0, 0), 0x0000},
    {packColour(7, 7, 7), 0x0000},
    {packColour(8, 8, 8), 0x0421},
    {packColour(15, 15, 15), 0x0421},
    {packColour(255, 0, 0), 0x7C00},
    {packColour(0, 255, 0), 0x03E0},
    {packColour(0, 0, 255), 0x001F},
    {packColour(128, 128, 128), 0x4210},
};

TEST(Present, CellsComeFromTheTopFiveBitsOfEachChannel)
{
    const TextDisplay& d = sharedDisplay();
    for (const CellCase& c : cellCases) {
        SCOPED_TRACE(testing::Message() << "colour 0x" << std::hex << c.packed);
        EXPECT_EQ(lutIndex(c.packed), c.lutIndex);
        const ConsoleCell cell = cellForColour(d, c.packed);
        const int32_t code = d.lut[c.lutIndex];
        // A code keeps the character from bit 16 up and the attribute in the low byte: 0xB1000F
        // splits into 0xB1 and 0x0F.
        EXPECT_EQ(cell.character, uint8_t(code >> 16));
        EXPECT_EQ(cell.attributes, uint16_t(code & 0xFF));
    }
    // 8 and 15 share an index, so they must look the same on the console.
    const ConsoleCell grey8 = cellForColour(d, packColour(8, 8, 8));
    const ConsoleCell grey15 = cellForColour(d, packColour(15, 15, 15));
    EXPECT_EQ(grey8.character, grey15.character);
    EXPECT_EQ(grey8.attributes, grey15.attributes);
}

struct ExpectedCell {
    int column, row;
    uint32_t packed;
    uint8_t character;
    uint16_t attributes;
};

// The four corners and one inner cell, so swapped axes or a wrong row length put a cell in the
// wrong place.
const ExpectedCell presentedCells[] = {
    {0, 0, packColour(255, 255, 255), 0x20, 0xF0},
    {1, 1, packColour(255, 0, 0), 0x20, 0xC0},
    {79, 0, packColour(128, 128, 128), 0xB1, 0x0F},
    {0, 49, packColour(64, 64, 64), 0xB1, 0x16},
    {79, 49, packColour(192, 192, 192), 0x20, 0x70},
};

TEST(Present, WritesEveryCellInOneCall)
{
    // A copy, because the console handle is set next and the shared display must not change.
    auto d = std::make_unique<TextDisplay>(sharedDisplay());
    // An arbitrary non-null value that the test only compares, to see that present writes to the
    // display's own buffer.
    d->console = reinterpret_cast<ConsoleHandle>(uintptr_t(0x1234));
    CellFrame frame;
    resizeCellFrame(frame, CellMode::Shade, false, 80, 50);
    // Samples not listed here must already be 0 from resizeCellFrame, because the loop at the end
    // expects black in their cells.
    for (const ExpectedCell& e : presentedCells) frame.packed[e.row * 80 + e.column] = e.packed;

    RecordingConsole console;
    present(*d, frame, console);

    // The frame has to go out as one write of all 4000 cells, not row by row.
    ASSERT_EQ(console.calls.size(), 1u);
    EXPECT_EQ(console.calls[0].call, ConsoleCall::WriteCells);
    EXPECT_EQ(console.calls[0].buffer, d->console);
    EXPECT_EQ(console.calls[0].columns, 80);
    EXPECT_EQ(console.calls[0].rows, 50);
    EXPECT_EQ(console.framesWritten, 1u);
    ASSERT_EQ(console.cells.size(), 4000u);
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 80; ++column) {
            uint8_t character = 0x20;
            uint16_t attributes = 0x00;  // black is the space on black
            for (const ExpectedCell& e : presentedCells)
                if (e.column == column && e.row == row) {
                    character = e.character;
                    attributes = e.attributes;
                }
            ASSERT_EQ(console.cellAt(column, row).character, character) << column << "," << row;
            ASSERT_EQ(console.cellAt(column, row).attributes, attributes) << column << "," << row;
        }
}

// Half cells: cell row r shows sample row 2r in its upper half and 2r + 1 in its lower.
CellFrame halfFrame(bool directColour)
{
    CellFrame frame;
    resizeCellFrame(frame, CellMode::Half, directColour, 3, 2);
    // Twelve samples, 3 columns by 4 sample rows. The blue channel carries the index i, so no two
    // are equal, and i * 10 reaches only 110, which fits its byte.
    for (uint32_t i = 0; i < frame.packed.size(); ++i) frame.packed[i] = packColour(i * 10, 255 - i, i);
    return frame;
}

TEST(Present, HalfCellsInExactColoursStackTwoSampleRows)
{
    CellFrame frame = halfFrame(true);
    RecordingConsole console;
    present(sharedDisplay(), frame, console);
    // With exact colours the samples go out through WriteColourCells, with no WriteCells call
    // beside it.
    ASSERT_EQ(console.callSequence(), std::vector<ConsoleCall>{ConsoleCall::WriteColourCells});
    EXPECT_EQ(console.calls[0].columns, 3);
    EXPECT_EQ(console.calls[0].rows, 2);
    ASSERT_EQ(console.colourCells.size(), 6u);
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t column = 0; column < 3; ++column) {
            const ColourCell& cell = console.colourCells[row * 3 + column];
            // For column 2 of cell row 1 the upper half is sample 2 * 3 + 2 = 8 and the lower half
            // sample 3 * 3 + 2 = 11.
            EXPECT_EQ(cell.upper, frame.packed[(2 * row) * 3 + column]) << column << "," << row;
            EXPECT_EQ(cell.lower, frame.packed[(2 * row + 1) * 3 + column]) << column << "," << row;
        }
}

// The nibble is the console colour number as it stands in an attribute, for foreground and
// background alike.
struct NearestCase {
    uint32_t packed;
    uint8_t nibble;
};

// Black ties with the intensity bit alone and goes to the lower nibble.
const NearestCase nearestCases[] = {
    {packColour(0, 0, 0), 0x0},       {packColour(255, 255, 255), 0xF}, {packColour(192, 192, 192), 0x7},
    {packColour(0, 0, 128), 0x1},     {packColour(0, 250, 0), 0xA},     {packColour(130, 0, 0), 0x4},
    {packColour(200, 200, 40), 0xE},  {packColour(60, 60, 60), 0x0},
};

TEST(Present, HalfCellsInSixteenColoursTakeTheNearestForEachHalf)
{
    for (const NearestCase& c : nearestCases)
        EXPECT_EQ(nearestConsoleColour(c.packed), c.nibble) << std::hex << c.packed;

    CellFrame frame;
    resizeCellFrame(frame, CellMode::Half, false, 2, 1);
    // Two columns by two sample rows: the first pair are the upper halves, white and dark blue,
    // and the second pair the lower halves, green and black.
    frame.packed = {nearestCases[1].packed, nearestCases[3].packed, nearestCases[4].packed, nearestCases[0].packed};
    RecordingConsole console;
    present(sharedDisplay(), frame, console);
    ASSERT_EQ(console.callSequence(), std::vector<ConsoleCall>{ConsoleCall::WriteCells});
    ASSERT_EQ(console.cells.size(), 2u);
    EXPECT_EQ(console.cells[0].character, UPPER_HALF_BLOCK);
    // The upper half block is drawn in the foreground colour, so the upper sample takes the low
    // nibble and the lower sample the high one: 0xF and 0xA give 0xAF.
    EXPECT_EQ(console.cells[0].attributes, 0xAF);  // white over green
    EXPECT_EQ(console.cells[1].character, UPPER_HALF_BLOCK);
    EXPECT_EQ(console.cells[1].attributes, 0x01);  // dark blue over black
}

const std::string titleLetters = "ABQRabqr";

TEST(TemporaryTitle, EightyCharactersFromABQRabqr)
{
    std::set<char> seen;
    // The smallest and largest seeds are included, as the tick count used for the seed may be any
    // 32-bit value.
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        char title[TEMPORARY_TITLE_LENGTH + 1];
        // The letter x is not in the title set, so a position that makeTemporaryTitle leaves
        // unwritten fails the search below.
        std::memset(title, 'x', sizeof title);
        makeTemporaryTitle(seed, title);
        ASSERT_EQ(std::strlen(title), 80u) << "seed " << seed;
        for (int i = 0; i < 80; ++i) {
            ASSERT_NE(titleLetters.find(title[i]), std::string::npos) << "seed " << seed << " char " << i;
            seen.insert(title[i]);
        }
        char again[TEMPORARY_TITLE_LENGTH + 1];
        // The same seed must give the same title; the set-up test relies on this to work out the
        // title it expects.
        makeTemporaryTitle(seed, again);
        EXPECT_STREQ(title, again) << "seed " << seed;
    }
    EXPECT_EQ(seen.size(), titleLetters.size());  // every letter of the set turns up
}

// The window is looked up by its title. The temporary title must therefore be set before
// FindWindow, and the real one only after it, or the search would look for a title the window does
// not bear.
const ConsoleCall setUpOrder[] = {
    ConsoleCall::CreateScreenBuffer, ConsoleCall::SetActiveScreenBuffer, ConsoleCall::SetScreenBufferSize,
    ConsoleCall::SetMode,            ConsoleCall::SetTitle,              ConsoleCall::FindWindow,
    ConsoleCall::SetTitle,           ConsoleCall::ShowMaximised,         ConsoleCall::SetCursorInfo,
};

TEST(SetUpConsole, CallsTheConsoleInOrderWithItsArguments)
{
    auto d = displayWithPalette();
    RecordingConsole console;
    FixedTickPlatform platform;
    platform.tick = 987654;
    setUpConsole(*d, console, platform, "Testfensterchen");

    // Asserted, so that the fixed call indices below are valid and mean the calls they are meant
    // for.
    ASSERT_EQ(console.callSequence(), std::vector<ConsoleCall>(std::begin(setUpOrder), std::end(setUpOrder)));
    // One query only: the title set and the title searched for must come from the same tick.
    EXPECT_EQ(platform.tickQueries, 1);
    char expectedTitle[TEMPORARY_TITLE_LENGTH + 1];
    makeTemporaryTitle(platform.tick, expectedTitle);

    const auto& calls = console.calls;
    // These four calls act on a screen buffer and must get the one just created.
    for (int i : {1, 2, 3, 8}) EXPECT_EQ(calls[i].buffer, console.bufferHandle) << "call " << i;
    EXPECT_EQ(calls[2].columns, 80);
    EXPECT_EQ(calls[2].rows, 50);
    EXPECT_EQ(calls[3].value, 0u);
    // Setting and finding use the identical text; only call 6 brings in the caller's title.
    EXPECT_EQ(calls[4].title, expectedTitle);
    EXPECT_EQ(calls[5].title, expectedTitle);
    EXPECT_EQ(calls[6].title, "Testfensterchen");
    EXPECT_EQ(calls[7].window, console.windowHandle);
    EXPECT_EQ(calls[8].value, 1u);
    EXPECT_FALSE(calls[8].visible);
    EXPECT_EQ(d->console, console.bufferHandle);
    EXPECT_EQ(d->window, console.windowHandle);
}

TEST(SetUpConsole, WithoutAWindowTheHandleStaysNull)
{
    auto d = displayWithPalette();
    // Starts non-null, so a null afterwards shows that set-up stored the failed search instead of
    // leaving the old handle.
    d->window = reinterpret_cast<WindowHandle>(uintptr_t(0x99));
    RecordingConsole console;
    console.hasWindow = false;
    FixedTickPlatform platform;
    setUpConsole(*d, console, platform, "Testfensterchen");
    EXPECT_EQ(d->window, nullptr);
    // ShowMaximised is still called, with the null handle, so the call order stays the same
    // without a window.
    EXPECT_EQ(console.calls[7].window, nullptr);
    // The real title has to replace the temporary one even when the search finds nothing.
    EXPECT_EQ(console.titles.back(), "Testfensterchen");
}

}  // namespace
