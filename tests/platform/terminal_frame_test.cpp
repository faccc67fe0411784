// Frame encoding: what reaches the screen, which bytes are spent, and
// clipping to a smaller terminal.
#include "platform/terminal_frame.h"

#include "terminal_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 50;

// A picture like the show's: runs of equal cells broken by shading.
std::vector<ConsoleCell> makePicture(uint32_t seed)
{
    std::mt19937 random(seed);
    const uint8_t glyphs[] = {0x20, 0xB0, 0xB1, 0xB2};
    std::vector<ConsoleCell> cells(COLUMNS * ROWS);
    ConsoleCell current{0x20, 0x07};
    for (ConsoleCell& cell : cells) {
        if (random() % 4 == 0)
            current = {glyphs[random() % 4], static_cast<uint16_t>(random() % 256)};
        cell = current;
    }
    return cells;
}

std::string_view encoded(const FrameEncoder& encoder)
{
    return std::string_view(encoder.bytes.data(), encoder.length);
}

size_t countSgr(std::string_view bytes)
{
    size_t count = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\x1b' || bytes[i + 1] != '[')
            continue;
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E))
            ++end;
        count += end < bytes.size() && bytes[end] == 'm';
    }
    return count;
}

void expectShows(const TerminalModel& model, const std::vector<ConsoleCell>& cells, int columns, int rows,
                 ColourMode mode)
{
    EXPECT_TRUE(model.errors.empty()) << model.errors.front();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const ConsoleCell& shown = model.cells[r * model.columns + c];
            const ConsoleCell& wanted = cells[r * COLUMNS + c];
            ASSERT_EQ(shown.character, wanted.character) << "row " << r << " column " << c;
            ASSERT_EQ(shown.attributes, asDisplayed(wanted.attributes, mode)) << "row " << r << " column " << c;
        }
}

class FrameEncoding : public testing::TestWithParam<ColourMode> {
protected:
    FrameEncoder encoder;
    void SetUp() override { encoder.colourMode = GetParam(); }
};

TEST_P(FrameEncoding, FullFrameShowsEveryCellWithOneSgrPerAttributeChange)
{
    const std::vector<ConsoleCell> picture = makePicture(1);
    encodeFrame(encoder, picture.data(), COLUMNS, ROWS, {COLUMNS, ROWS, 0, 0});
    TerminalModel model = makeTerminalModel(COLUMNS, ROWS);
    applyBytes(model, encoded(encoder));
    expectShows(model, picture, COLUMNS, ROWS, GetParam());

    size_t changes = 0;
    for (size_t i = 0; i < picture.size(); ++i)
        changes += i == 0 || picture[i].attributes != picture[i - 1].attributes;
    // Plus the SGR 0 of the clear that starts a full redraw.
    EXPECT_EQ(countSgr(encoded(encoder)), changes + 1);
    EXPECT_EQ(encoded(encoder).find('\n'), std::string_view::npos);
}

TEST_P(FrameEncoding, UnchangedCellsAreSkipped)
{
    const std::vector<ConsoleCell> first = makePicture(1);
    encodeFrame(encoder, first.data(), COLUMNS, ROWS, {COLUMNS, ROWS, 0, 0});
    TerminalModel model = makeTerminalModel(COLUMNS, ROWS);
    applyBytes(model, encoded(encoder));

    EXPECT_EQ(encodeFrame(encoder, first.data(), COLUMNS, ROWS, {COLUMNS, ROWS, 0, 0}), 0u);

    // A few cells change, among them the first and last of a row and both
    // ends of the screen.
    std::vector<ConsoleCell> second = first;
    const int changed[] = {0, 5, 6, 8, 79, 80, 2000, 2001, 3999};
    for (int index : changed)
        second[index] = {static_cast<uint8_t>(second[index].character == 0xB1 ? 0xB2 : 0xB1),
                         static_cast<uint16_t>((second[index].attributes + 0x11) & 0xFF)};
    // Same character, new attribute: still a change.
    second[1234].attributes = static_cast<uint16_t>((second[1234].attributes + 1) & 0xFF);
    const size_t length = encodeFrame(encoder, second.data(), COLUMNS, ROWS, {COLUMNS, ROWS, 0, 0});
    applyBytes(model, encoded(encoder));
    expectShows(model, second, COLUMNS, ROWS, GetParam());

    // Nothing but the ten cells: each costs at most a move, an SGR and a glyph.
    EXPECT_LE(length, 10u * (8 + MAX_SGR_BYTES + 3));
    EXPECT_EQ(encoded(encoder).find("\x1b[2J"), std::string_view::npos);
}

TEST_P(FrameEncoding, RedrawAllRewritesUnchangedCells)
{
    const std::vector<ConsoleCell> picture = makePicture(2);
    const size_t full = encodeFrame(encoder, picture.data(), COLUMNS, ROWS, {COLUMNS, ROWS, 0, 0});
    encoder.redrawAll = true;
    EXPECT_EQ(encodeFrame(encoder, picture.data(), COLUMNS, ROWS, {COLUMNS, ROWS, 0, 0}), full);
    TerminalModel model = makeTerminalModel(COLUMNS, ROWS);
    model.cells.assign(model.cells.size(), ConsoleCell{'x', 0x12});  // stale content
    applyBytes(model, encoded(encoder));
    expectShows(model, picture, COLUMNS, ROWS, GetParam());
}

TEST_P(FrameEncoding, ClipsToTheTopLeftOfASmallTerminal)
{
    struct Size {
        int columns, rows;
    };
    for (Size size : {Size{30, 10}, Size{80, 24}, Size{1, 1}, Size{79, 50}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        FrameEncoder clipped;
        clipped.colourMode = GetParam();
        const std::vector<ConsoleCell> picture = makePicture(3);
        encodeFrame(clipped, picture.data(), COLUMNS, ROWS, {size.columns, size.rows, 0, 0});
        // The model rejects any glyph outside its size and any line feed.
        TerminalModel model = makeTerminalModel(size.columns, size.rows);
        applyBytes(model, encoded(clipped));
        expectShows(model, picture, size.columns, size.rows, GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FrameEncoding, testing::Values(ColourMode::Sixteen, ColourMode::TrueColour),
                         [](const testing::TestParamInfo<ColourMode>& info) {
                             return info.param == ColourMode::Sixteen ? "Sixteen" : "TrueColour";
                         });

TEST_P(FrameEncoding, FramesAfterFramesShowEachPicture)
{
    // Few changes per frame, often a cell or two apart, so that short gaps
    // are written again or jumped as their colours make cheaper.
    std::mt19937 random(11);
    std::vector<ConsoleCell> picture = makePicture(4);
    TerminalModel model = makeTerminalModel(COLUMNS, ROWS);
    const uint8_t glyphs[] = {0x20, 0xB0, 0xB1, 0xB2};
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        for (int change = 0; change < 60; ++change) {
            ConsoleCell& cell = picture[random() % picture.size()];
            cell = {glyphs[random() % 4], static_cast<uint16_t>(random() % 4 == 0 ? random() % 256 : cell.attributes)};
        }
        encodeFrame(encoder, picture.data(), COLUMNS, ROWS, {COLUMNS, ROWS, 0, 0});
        applyBytes(model, encoded(encoder));
        expectShows(model, picture, COLUMNS, ROWS, GetParam());
    }
}

TEST_P(FrameEncoding, SynchronizedFramesAreWrappedAndEmptyFramesStayEmpty)
{
    encoder.synchronizedOutput = true;
    std::vector<ConsoleCell> picture = makePicture(5);
    for (int frame = 0; frame < 3; ++frame) {
        if (frame > 0)
            picture[100 * frame + 7].character = picture[100 * frame + 7].character == 0xB0 ? 0xB1 : 0xB0;
        // The size first: encoding may move the buffer.
        const size_t size = encodeFrame(encoder, picture.data(), COLUMNS, ROWS, {COLUMNS, ROWS, 0, 0});
        const std::string_view bytes(encoded(encoder).data(), size);
        EXPECT_TRUE(bytes.starts_with("\x1b[?2026h")) << frame;
        EXPECT_TRUE(bytes.ends_with("\x1b[?2026l")) << frame;
    }
    EXPECT_EQ(encodeFrame(encoder, picture.data(), COLUMNS, ROWS, {COLUMNS, ROWS, 0, 0}), 0u);
}

// The bytes of the frame after a first one of all spaces in light grey on
// black (attribute 0x07), for changes in the first row.
struct ShortFrameCase {
    const char* name;
    std::vector<std::pair<int, ConsoleCell>> changes;  // column, new cell
    const char* sixteen;
    const char* trueColour;
};

const ShortFrameCase shortFrameCases[] = {
    // The colours in force since the last frame are not named again; a
    // one-cell gap in them is a space, shorter than CSI C.
    {"GapInTheSameColoursIsWritten", {{10, {'a', 0x07}}, {12, {'b', 0x07}}}, "\x1b[1;11Ha b",
     "\x1b[1;11Ha b"},
    {"GapOfThreeCellsIsStillShorterWritten", {{10, {'a', 0x07}}, {14, {'b', 0x07}}}, "\x1b[1;11Ha   b",
     "\x1b[1;11Ha   b"},
    {"GapOfFourCellsCostsAsMuchAsAJump", {{10, {'a', 0x07}}, {15, {'b', 0x07}}}, "\x1b[1;11Ha\x1b[4Cb",
     "\x1b[1;11Ha\x1b[4Cb"},
    // A gap too long to write, or one whose colours differ from the cells
    // around it, is jumped.
    {"LongGapIsJumped", {{10, {'a', 0x07}}, {30, {'b', 0x07}}}, "\x1b[1;11Ha\x1b[19Cb", "\x1b[1;11Ha\x1b[19Cb"},
    {"GapInOtherColoursIsJumped", {{10, {'a', 0x1E}}, {12, {'b', 0x1E}}}, "\x1b[1;11H\x1b[93;44ma\x1b[Cb",
     "\x1b[1;11H\x1b[38;2;255;255;0;48;2;0;0;128ma\x1b[Cb"},
    // Only the half of the colours that changes is named.
    {"OnlyTheChangedHalfIsNamed", {{0, {'a', 0x0F}}, {1, {'b', 0x4F}}}, "\x1b[1;1H\x1b[97ma\x1b[41mb",
     "\x1b[1;1H\x1b[38;2;255;255;255ma\x1b[48;2;128;0;0mb"},
};

class ShortFrames : public testing::TestWithParam<ShortFrameCase> {};

TEST_P(ShortFrames, AreTheFewestBytes)
{
    for (ColourMode mode : {ColourMode::Sixteen, ColourMode::TrueColour}) {
        FrameEncoder encoder;
        encoder.colourMode = mode;
        std::vector<ConsoleCell> picture(COLUMNS * ROWS, ConsoleCell{' ', 0x07});
        encodeFrame(encoder, picture.data(), COLUMNS, ROWS, {COLUMNS, ROWS, 0, 0});
        TerminalModel model = makeTerminalModel(COLUMNS, ROWS);
        applyBytes(model, encoded(encoder));
        for (const auto& [column, cell] : GetParam().changes)
            picture[column] = cell;
        encodeFrame(encoder, picture.data(), COLUMNS, ROWS, {COLUMNS, ROWS, 0, 0});
        EXPECT_EQ(encoded(encoder), mode == ColourMode::Sixteen ? GetParam().sixteen : GetParam().trueColour);
        applyBytes(model, encoded(encoder));
        expectShows(model, picture, COLUMNS, ROWS, mode);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortFrames, testing::ValuesIn(shortFrameCases),
                         [](const testing::TestParamInfo<ShortFrameCase>& info) { return info.param.name; });

// Half cells take the block glyph that needs the fewest colours named: an
// upper half block, a lower one in swapped colours, or a full block for a
// cell of one colour. The model reads each back as the colours it shows.
TEST(HalfCellFrames, TakeTheBlockThatNamesTheFewestColours)
{
    const uint32_t red = 0xC00000, blue = 0x0000C0, grey = 0x808080;
    const std::vector<ColourCell> cells = {
        {red, blue},   // an upper half block, both colours named
        {blue, red},   // the same colours the other way up: a lower half block
        {red, red},    // the foreground in force alone: a full block
        {grey, blue},  // a new upper colour over the background in force
        {blue, grey},  // a lower half block again
        {grey, grey},  // a full block again
    };
    FrameEncoder encoder;
    encoder.colourMode = ColourMode::TrueColour;
    const int columns = int(cells.size());
    encodeFrame(encoder, cells.data(), columns, 1, {columns, 1, 0, 0});
    EXPECT_EQ(encoded(encoder), "\x1b[0m\x1b[2J\x1b[1;1H\x1b[38;2;192;0;0;48;2;0;0;192m\u2580\u2584\u2588"
                                "\x1b[38;2;128;128;128m\u2580\u2584\u2588");
    TerminalModel model = makeTerminalModel(columns, 1);
    model.directColoursAllowed = true;
    applyBytes(model, encoded(encoder));
    ASSERT_TRUE(model.errors.empty()) << model.errors.front();
    for (int i = 0; i < columns; ++i) {
        EXPECT_EQ(model.cells[i].character, UPPER_HALF_BLOCK) << i;
        EXPECT_EQ(model.cellRgb[i].foreground, cells[i].upper) << i;
        EXPECT_EQ(model.cellRgb[i].background, cells[i].lower) << i;
    }
}

TEST(FrameGlyphs, CodePageCharactersBecomeUtf8)
{
    struct Case {
        uint8_t character;
        const char* utf8;
    };
    const Case cases[] = {
        {0x20, " "}, {0xB0, "\u2591"}, {0xB1, "\u2592"}, {0xB2, "\u2593"},
        {'A', "A"}, {0x00, "?"}, {0x1B, "?"}, {0x7F, "?"}, {0xDB, "?"},
    };
    for (const Case& c : cases) {
        char out[4];
        EXPECT_EQ(std::string(out, writeGlyph(out, c.character)), c.utf8) << int(c.character);
    }
}

}  // namespace
