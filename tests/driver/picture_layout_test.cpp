// Which picture a screen gets: sizes, shapes and the options that ask for them.
#include <gtest/gtest.h>

#include "driver/command_line.h"
#include "driver/picture_layout.h"

namespace {

// Two tables drive most of these tests: one pairs a request and a screen with the layout
// choosePicture must return, the other pairs command-line arguments with the request or the error
// parseCommandLine must give. The layout table is walked twice, for size and shape and then for
// brightness, so a row added there has to hold in both tests. The remaining test pins the exact
// view aspect of the designed size.
constexpr PictureRequest AUTO = {SizeMode::Auto, 80, 50, CellMode::Shade};
// The 80 and 50 do not bound a Fit picture: on a screen of 200 x 60 cells the table expects 200 x
// 60.
constexpr PictureRequest FIT = {SizeMode::Fit, 80, 50, CellMode::Shade};
constexpr PictureRequest FIT_HALF = {SizeMode::Fit, 80, 50, CellMode::Half};
constexpr PictureRequest FIXED_120x40 = {SizeMode::Fixed, 120, 40, CellMode::Shade};
constexpr PictureRequest AUTO_HALF = {SizeMode::Auto, 80, 50, CellMode::Half};

struct LayoutCase {
    const char* name;
    PictureRequest request;
    // Columns and rows, then a cell's width and height in pixels. Zero columns and rows mean an
    // unknown screen; zero pixels are treated as the default 8 x 16 shape, as the 80 x 24 case
    // shows.
    ScreenSize screen;
    // In half cells sampleRows is twice rows; in shade cells the two are equal.
    uint32_t columns, rows, sampleRows;
    // Width over height, with a cell's height measured in cell widths: 120 x 40 cells of 9 x 12
    // pixels give 120 / (40 * 12 / 9) = 2.25. The designed 80 x 50 in shade cells is the
    // exception, with 1 instead of 80 / 100.
    float viewAspect;
    // A Fit screen under the minimum sets tooSmall and the picture is raised to it, as 19 columns
    // become 20. A Fixed picture keeps its size and sets cropped when the screen cannot hold it.
    bool tooSmall, cropped;
};

// Cells of 8 x 16 pixels have the default shape; 10 x 20 the same; 9 x 12 are squatter.
const LayoutCase layoutCases[] = {
    {"designed", AUTO, {80, 50, 8, 16}, 80, 50, 50, 1.0f, false, false},
    {"auto elsewhere fits", AUTO, {80, 24, 0, 0}, 80, 24, 24, 80.0f / 48.0f, false, false},
    {"auto on an unknown screen", AUTO, {0, 0, 0, 0}, 80, 50, 50, 1.0f, false, false},
    {"auto in half cells", AUTO_HALF, {80, 50, 8, 16}, 80, 50, 100, 80.0f / 100.0f, false, false},
    {"fit", FIT, {200, 60, 10, 20}, 200, 60, 60, 200.0f / 120.0f, false, false},
    {"fit with squat cells", FIT, {120, 40, 9, 12}, 120, 40, 40, 120.0f / (40.0f * (12.0f / 9.0f)), false, false},
    {"fit at exactly 80 x 50", FIT, {80, 50, 8, 16}, 80, 50, 50, 1.0f, false, false},
    {"fit in half cells", FIT_HALF, {100, 30, 8, 16}, 100, 30, 60, 100.0f / 60.0f, false, false},
    {"fit above the largest", FIT, {500, 200, 8, 16}, 400, 150, 150, 400.0f / 300.0f, false, false},
    {"fit below the smallest", FIT, {19, 30, 8, 16}, 20, 30, 30, 20.0f / 60.0f, true, false},
    {"fit at the smallest", FIT, {20, 10, 8, 16}, 20, 10, 10, 20.0f / 20.0f, false, false},
    {"fixed in a larger screen", FIXED_120x40, {200, 60, 8, 16}, 120, 40, 40, 120.0f / 80.0f, false, false},
    {"fixed in a smaller screen", FIXED_120x40, {100, 60, 8, 16}, 120, 40, 40, 120.0f / 80.0f, false, true},
    {"fixed on an unknown screen", FIXED_120x40, {0, 0, 0, 0}, 120, 40, 40, 120.0f / 80.0f, false, false},
};

TEST(PictureLayout, SizeAndShapeForEachScreen)
{
    for (const LayoutCase& c : layoutCases) {
        SCOPED_TRACE(c.name);
        const PictureLayout layout = choosePicture(c.request, c.screen);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.rows, c.rows);
        // Half cells double the samples in height alone, so columns serves as the expected value
        // here too.
        EXPECT_EQ(layout.sampleColumns, c.columns);
        EXPECT_EQ(layout.sampleRows, c.sampleRows);
        // Allows a few units of rounding, since the table's quotients may be worked out in another
        // order than the layout's.
        EXPECT_FLOAT_EQ(layout.viewAspect, c.viewAspect);
        EXPECT_EQ(layout.tooSmall, c.tooSmall);
        EXPECT_EQ(layout.cropped, c.cropped);
    }
}

// A picture of one average colour measures as bright at every size as the
// designed one, once scaled: the measure divides by width + height only.
TEST(PictureLayout, BrightnessScaleMakesEverySizeMeasureAsTheDesignedOne)
{
    EXPECT_EQ(choosePicture(AUTO, {80, 50, 8, 16}).brightnessScale, 1.0f);
    for (const LayoutCase& c : layoutCases) {
        SCOPED_TRACE(c.name);
        const PictureLayout layout = choosePicture(c.request, c.screen);
        const double average = 0.325;  // per channel
        // 200 x 60 samples give 12000 / 260 = 46.2 where the designed picture gives 4000 / 130 =
        // 30.8, so the scale there must be about 0.667.
        const double measured = 3 * average * layout.sampleColumns * layout.sampleRows * 0.333334 /
                                (layout.sampleColumns + layout.sampleRows);
        // Both sides are near 10, so the tolerance is about one part in 100000, room for a scale
        // held as a float.
        EXPECT_NEAR(measured * layout.brightnessScale, 3 * average * 4000 * 0.333334 / 130, 1e-4);
    }
}

// The size decides, not the cells' pixels: 80 x 50 shade cells of 7 x 15 get the square view as
// well, while one row less loses it.
TEST(PictureLayout, OnlyTheDesignedPictureKeepsTheSquareView)
{
    // Exactly 1, not merely close: the designed rays must not change by a bit.
    EXPECT_EQ(choosePicture(AUTO, {80, 50, 7, 15}).viewAspect, 1.0f);
    EXPECT_EQ(choosePicture({SizeMode::Fixed, 80, 50, CellMode::Shade}, {0, 0, 0, 0}).viewAspect, 1.0f);
    EXPECT_NE(choosePicture({SizeMode::Fixed, 80, 49, CellMode::Shade}, {0, 0, 0, 0}).viewAspect, 1.0f);
}

// For a refused case only arguments and errorPart matter; the size and cell values just fill the
// row.
struct OptionCase {
    std::vector<const char*> arguments;
    bool accepted;
    SizeMode size;
    uint32_t columns, rows;
    CellMode cells;
    const char* errorPart;
};

// Both limits are inclusive: 20x10 and 400x150 pass, 19x10 and 401x150 do not. With --snapshot and
// no --size the expected mode is Fixed at 80 x 50, not Auto.
const OptionCase optionCases[] = {
    {{}, true, SizeMode::Auto, 80, 50, CellMode::Shade, ""},
    {{"--size=fit", "--cells=half"}, true, SizeMode::Fit, 80, 50, CellMode::Half, ""},
    {{"--size", "120x40"}, true, SizeMode::Fixed, 120, 40, CellMode::Shade, ""},
    {{"--size=20x10"}, true, SizeMode::Fixed, 20, 10, CellMode::Shade, ""},
    {{"--size=400x150"}, true, SizeMode::Fixed, 400, 150, CellMode::Shade, ""},
    {{"--snapshot", "1", "--out", "d"}, true, SizeMode::Fixed, 80, 50, CellMode::Shade, ""},
    {{"--bench", "--size=200x60", "--cells", "half"}, true, SizeMode::Fixed, 200, 60, CellMode::Half, ""},
    {{"--size=401x150"}, false, SizeMode::Auto, 0, 0, CellMode::Shade, "outside 20x10 to 400x150"},
    {{"--size=19x10"}, false, SizeMode::Auto, 0, 0, CellMode::Shade, "outside 20x10 to 400x150"},
    {{"--size=80*50"}, false, SizeMode::Auto, 0, 0, CellMode::Shade, "--size must be auto, fit or COLUMNSxROWS"},
    {{"--size=x50"}, false, SizeMode::Auto, 0, 0, CellMode::Shade, "--size must be"},
    {{"--size=-80x50"}, false, SizeMode::Auto, 0, 0, CellMode::Shade, "--size must be"},
    {{"--cells=quarter"}, false, SizeMode::Auto, 0, 0, CellMode::Shade, "--cells must be shade or half"},
    {{"--bench", "--size=fit"}, false, SizeMode::Auto, 0, 0, CellMode::Shade, "no terminal to fit"},
};

TEST(PictureOptions, SizeAndCellsFromTheCommandLine)
{
    for (const OptionCase& c : optionCases) {
        std::vector<const char*> argv = {"shadeshow"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(argv.begin(), argv.end())));
        // Fresh for each case, so no option set by one row carries over into the next.
        CommandLine options;
        std::string error;
        // A wrong verdict ends the whole test, as the checks below rely on knowing whether the
        // options were accepted.
        ASSERT_EQ(parseCommandLine(int(argv.size()), argv.data(), options, error), c.accepted) << error;
        if (!c.accepted) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(options.picture.size, c.size);
        // Columns and rows are compared for Fixed alone; the values in Auto and Fit rows go
        // unchecked.
        if (c.size == SizeMode::Fixed) {
            EXPECT_EQ(options.picture.columns, c.columns);
            EXPECT_EQ(options.picture.rows, c.rows);
        }
        EXPECT_EQ(options.picture.cells, c.cells);
    }
}

}  // namespace
