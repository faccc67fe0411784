// Recordings as asciinema plays them: a recording cut at a show time and
// replayed by `asciinema cat` into a tmux pane of its size shows what
// --snapshot shows then, cell for cell; and its events keep the frame rate
// from the set-up to the restore.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "driver/cell_picture.h"
#include "platform/terminal_model.h"
#include "program_runner.h"
#include "tmux_pane.h"
#include "small_content.h"

namespace {

struct CastEvent {
    uint32_t milliseconds;
    std::string line;  // as in the file
};

struct Cast {
    std::string header;
    std::vector<CastEvent> events;
};

// The time of "[12.340, ..." in whole milliseconds.
uint32_t eventMilliseconds(const std::string& line)
{
    const size_t dot = line.find('.');
    return uint32_t(std::stoul(line.substr(1, dot - 1)) * 1000 + std::stoul(line.substr(dot + 1, 3)));
}

Cast readCast(const std::string& path)
{
    Cast cast;
    std::ifstream in(path, std::ios::binary);
    std::getline(in, cast.header);
    std::string line;
    while (std::getline(in, line))
        cast.events.push_back({eventMilliseconds(line), line});
    return cast;
}

// The recording up to the picture shown at `milliseconds`.
void writeCastUpTo(const Cast& cast, uint32_t milliseconds, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << cast.header << '\n';
    for (const CastEvent& event : cast.events)
        if (event.milliseconds <= milliseconds)
            out << event.line << '\n';
}

std::string run(const std::string& command)
{
    return std::system(command.c_str()) == 0 ? "" : "failed: " + command;
}

// What a tmux pane of columns x rows shows once `asciinema cat` has written
// the recording into it, as capture-pane -e prints it.
std::string replayInTmux(const std::string& cast, int columns, int rows)
{
    static int sessions = 0;
    const std::string tmux = "tmux -L shadeshow-cast-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
    const std::string capture = temporaryPath("pane.txt");
    // The pane keeps its screen after the replay: no shell prompt comes.
    std::string failure = run("TERM=xterm-256color LC_ALL=C.UTF-8 " + tmux + " -f /dev/null new-session -d -x " +
                              std::to_string(columns) + " -y " + std::to_string(rows) + " 'asciinema cat " + cast +
                              "; tmux wait-for -S shown; sleep 300'");
    if (failure.empty())
        failure = run("timeout 120 " + tmux + " wait-for shown");
    if (failure.empty())
        failure = run(tmux + " capture-pane -p -e -N > " + capture);
    (void)!std::system((tmux + " kill-server 2> /dev/null").c_str());
    std::ifstream in(capture, std::ios::binary);
    std::stringstream pane;
    pane << in.rdbuf();
    std::remove(capture.c_str());
    EXPECT_EQ(failure, "");
    return pane.str();
}

// The pane drawn as --snapshot draws the cells it was given.
RgbPicture drawPane(const std::vector<PaneCell>& pane, int columns, int rows, ColourMode mode, bool colourCells)
{
    if (colourCells) {
        std::vector<ColourCell> cells;
        for (const PaneCell& cell : pane)
            cells.push_back({cell.foreground.rgb, cell.background.rgb});
        return drawColourCells(cells.data(), columns, rows);
    }
    std::vector<ConsoleCell> cells;
    for (const PaneCell& cell : pane)
        cells.push_back({cell.character, uint16_t((cell.foreground.nibble & 15) | ((cell.background.nibble & 15) << 4))});
    return drawCells(cells.data(), columns, rows, mode);
}

// Cells whose shown colours are none of the 16 (a space shows no foreground).
int cellsOutsideThePalette(const std::vector<PaneCell>& pane)
{
    int outside = 0;
    for (const PaneCell& cell : pane)
        outside += cell.background.nibble < 0 || (cell.character != ' ' && cell.foreground.nibble < 0);
    return outside;
}

// Cells whose 8 x 16 pixels differ between the two pictures.
int differentCells(const RgbPicture& drawn, const std::string& png, int columns, int rows)
{
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
    if (pixels == nullptr || width != columns * CELL_PIXEL_WIDTH || height != rows * CELL_PIXEL_HEIGHT ||
        drawn.width != uint32_t(width) || drawn.height != uint32_t(height)) {
        stbi_image_free(pixels);
        ADD_FAILURE() << "cannot compare with " << png;
        return columns * rows;
    }
    int different = 0;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            bool same = true;
            for (int y = 0; y < CELL_PIXEL_HEIGHT && same; ++y) {
                const size_t at = (size_t(row * CELL_PIXEL_HEIGHT + y) * size_t(width) +
                                   size_t(column * CELL_PIXEL_WIDTH)) * 3;
                same = std::equal(pixels + at, pixels + at + CELL_PIXEL_WIDTH * 3, drawn.rgb.begin() + long(at));
            }
            different += same ? 0 : 1;
        }
    stbi_image_free(pixels);
    return different;
}

struct ShowFile {
    std::string path = temporaryPath("cast.bin");
    ShowFile() { writeFile(path, smallContent(30, 4)); }  // 3.2 s of flight
    ~ShowFile() { std::remove(path.c_str()); }
};

struct ReplayCase {
    std::vector<std::string> picture;  // options shared by --record and --snapshot
    int columns, rows;
    ColourMode mode;
    bool colourCells;  // half cells in 24-bit colour
    std::vector<uint32_t> milliseconds;  // show times of pictures (multiples of 40 ms)
};

TEST(RecordingProgram, ReplayedUpToAShowTimeItShowsTheSnapshotOfThatTime)
{
    if (std::system("command -v tmux > /dev/null && command -v asciinema > /dev/null") != 0)
        GTEST_SKIP() << "tmux or asciinema is not installed";
    const ShowFile show;
    const ReplayCase cases[] = {
        {{"--colors", "16"}, 80, 50, ColourMode::Sixteen, false, {400, 1200}},
        {{"--colors", "truecolor"}, 80, 50, ColourMode::TrueColour, false, {1000}},
        {{"--colors", "truecolor", "--size", "60x20", "--cells", "half"}, 60, 20, ColourMode::TrueColour, true,
         {800}},
        {{"--colors=16", "--size=33x12", "--cells=half"}, 33, 12, ColourMode::Sixteen, false, {1200}},
    };
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture[1] << " " << c.columns << " x " << c.rows);
        const std::string castPath = temporaryPath("show.cast");
        std::vector<std::string> arguments = {"--content", show.path, "--record", castPath};
        arguments.insert(arguments.end(), c.picture.begin(), c.picture.end());
        const ProgramRun recorded = runProgram(withArguments(arguments));
        ASSERT_EQ(recorded.exitCode, 0) << recorded.errors;
        const Cast cast = readCast(castPath);
        std::remove(castPath.c_str());
        EXPECT_EQ(cast.header, "{\"version\": 2, \"width\": " + std::to_string(c.columns) + ", \"height\": " +
                                   std::to_string(c.rows) + ", \"title\": \"shadeshow\"}");

        for (const uint32_t milliseconds : c.milliseconds) {
            SCOPED_TRACE(milliseconds);
            // As the snapshot names it: "1", "2.4".
            std::string seconds = std::to_string(milliseconds / 1000);
            if (milliseconds % 1000 != 0) {
                seconds += ".";
                seconds += std::to_string(milliseconds % 1000 / 100);
            }
            const std::string dir = temporaryPath("cast-shots");
            arguments = {"--content", show.path, "--snapshot", seconds, "--out", dir};
            arguments.insert(arguments.end(), c.picture.begin(), c.picture.end());
            const ProgramRun snapshot = runProgram(withArguments(arguments));
            ASSERT_EQ(snapshot.exitCode, 0) << snapshot.errors;

            const std::string cut = temporaryPath("cut.cast");
            writeCastUpTo(cast, milliseconds, cut);
            const std::vector<PaneCell> pane = parsePane(replayInTmux(cut, c.columns, c.rows), c.columns, c.rows);
            std::remove(cut.c_str());
            std::set<std::tuple<uint8_t, int, int, uint32_t, uint32_t>> looks;
            for (const PaneCell& cell : pane)
                looks.insert({cell.character, cell.foreground.nibble, cell.background.nibble, cell.foreground.rgb,
                              cell.background.rgb});
            EXPECT_GE(looks.size(), 6u) << "a picture of a few kinds of cells at least";
            if (!c.colourCells) {
                EXPECT_EQ(cellsOutsideThePalette(pane), 0);
            }
            EXPECT_EQ(differentCells(drawPane(pane, c.columns, c.rows, c.mode, c.colourCells),
                                     dir + "/snapshot-" + seconds + ".png", c.columns, c.rows),
                      0);
            std::filesystem::remove_all(dir);
        }
    }
}

// smallContent(30, 4) flies for 3,200 ms, its picture changing every frame
// until the exposure has made it all white at 1,400 ms; the fade-out's
// pictures, 10 ms apart, end 2 s after its last frame.
TEST(RecordingProgram, EventsComeAtTheFrameRateFromSetUpToRestore)
{
    const ShowFile show;
    for (const uint32_t rate : {10u, 30u}) {
        SCOPED_TRACE(rate);
        const std::string castPath = temporaryPath("rate.cast");
        const ProgramRun recorded = runProgram(withArguments(
            {"--content", show.path, "--record", castPath, "--fps", std::to_string(rate), "--colors", "16"}));
        ASSERT_EQ(recorded.exitCode, 0) << recorded.errors;
        const Cast cast = readCast(castPath);
        std::remove(castPath.c_str());
        ASSERT_GT(cast.events.size(), 2u);
        // Set-up and the first picture at 0; the restore alone at the end.
        EXPECT_EQ(cast.events.front().line.rfind("[0.000, \"o\", \"\\u001b[?1049h", 0), 0u);
        EXPECT_NE(cast.events.back().line.find("\\u001b[?1049l"), std::string::npos);
        EXPECT_EQ(cast.events.back().line.find("\u2591"), std::string::npos);
        std::set<uint32_t> frameTimes, expected;
        for (uint32_t frame = 0; frame < rate; ++frame)
            expected.insert(frame * 1000 / rate);
        for (const CastEvent& event : cast.events)
            if (event.milliseconds < 1000)
                frameTimes.insert(event.milliseconds);
        EXPECT_EQ(frameTimes, expected);
        const uint32_t lastFlightFrame = (3200 * rate + 999) / 1000;  // the first at or after 3,200 ms
        const uint32_t fadeEnd = lastFlightFrame * 1000 / rate + 1000 / rate + 199 * 10;
        EXPECT_NEAR(double(cast.events.back().milliseconds), double(fadeEnd), 1000.0 / rate);
        for (size_t i = 1; i < cast.events.size(); ++i)
            ASSERT_LT(cast.events[i - 1].milliseconds, cast.events[i].milliseconds) << "one event per moment";
    }
}

}  // namespace
