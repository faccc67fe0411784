// Runs the whole show headless on a simulated terminal of a given size and
// reports how many bytes the terminal back end would write per frame:
//   frame_bytes [--size COLSxROWS] [--cells shade|half] [--colours 16|truecolor] [CONTENT]
// (default 200x60 half truecolor, the embedded content). Only the frames of
// the show proper count, not its fade-out.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/scene.h"
#include "display/text_display_instance.h"
#include "driver/picture_layout.h"
#include "driver/show.h"
#include "driver/simulated_platform.h"
#include "driver/startup.h"
#include "music/song.h"
#include "platform/null_console.h"
#include "platform/posix_show_platform.h"
#include "platform/terminal_frame.h"
#include "tools/authoring/content_file.h"

namespace {

// A terminal of a fixed size whose frames go through the back end's encoder
// and are counted, not written.
struct CountingTerminal : NullConsole {
    ScreenSize screen;
    // One encoder serves the whole run and is handed to encodeFrame by reference, so frames must
    // be counted in the order they are shown.
    FrameEncoder encoder;
    std::vector<size_t> frameBytes;

    // Both kinds of cell come through here, so they are placed and counted alike.
    template <typename Cell>
    void count(const Cell* cells, int columns, int rows)
    {
        // Cuts the picture to the screen and centres it: 160 columns on a 200-column screen start
        // at column 20. A picture larger than the screen would give a negative offset, which
        // becomes 0.
        const FramePlacement placement{std::min(columns, screen.columns), std::min(rows, screen.rows),
                                       std::max(0, (screen.columns - columns) / 2),
                                       std::max(0, (screen.rows - rows) / 2)};
        frameBytes.push_back(encodeFrame(encoder, cells, columns, rows, placement));
    }
    void writeCells(ConsoleHandle, const ConsoleCell* cells, int columns, int rows) override
    {
        count(cells, columns, rows);
    }
    void writeColourCells(ConsoleHandle, const ColourCell* cells, int columns, int rows) override
    {
        count(cells, columns, rows);
    }
    ScreenSize screenSize() override { return screen; }
    // Follows --colours, since that option sets the encoder's mode, so the show and the encoder
    // agree on the colours available.
    bool showsDirectColour() override { return encoder.colourMode == ColourMode::TrueColour; }
};

// Takes its list by value because the selection reorders it, and the caller uses the same list
// again. The fraction runs from 0 to 1, and an empty list gives 0.
size_t percentile(std::vector<size_t> values, double fraction)
{
    if (values.empty())
        return 0;
    // Picks the nearest rank instead of interpolating: for 10 values, 0.95 gives 0.95 * 9 + 0.5 =
    // 9.05, so index 9, the largest. For 5 values, 0.5 gives 2.5, so index 2, the middle one.
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    // Only the chosen place has to hold its sorted value, so a full sort is not needed.
    std::nth_element(values.begin(), values.begin() + long(index), values.end());
    return values[index];
}

}  // namespace

int main(int argc, char** argv)
{
    PictureRequest picture;
    picture.cells = CellMode::Half;
    CountingTerminal terminal;
    terminal.screen = {200, 60, 0, 0};
    terminal.encoder.colourMode = ColourMode::TrueColour;
    std::string contentPath;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        std::string error;
        // An option given last without its value matches none of the branches that need one and
        // ends at the usage message.
        const bool hasValue = i + 1 < argc;
        if (option == "--size" && hasValue) {
            // Parsed into a request of its own because the size belongs to the terminal, not to
            // the picture. Sizes that parse but are not fixed are refused, as the simulated screen
            // needs definite numbers.
            PictureRequest sized;
            if (!parsePictureSize(argv[++i], sized, error) || sized.size != SizeMode::Fixed) {
                std::fprintf(stderr, "frame_bytes: --size takes COLSxROWS\n");
                return 2;
            }
            terminal.screen.columns = int(sized.columns);
            terminal.screen.rows = int(sized.rows);
        } else if (option == "--cells" && hasValue) {
            if (!parseCellMode(argv[++i], picture, error)) {
                std::fprintf(stderr, "frame_bytes: %s\n", error.c_str());
                return 2;
            }
        } else if (option == "--colours" && hasValue) {
            const std::string colours = argv[++i];
            if (colours != "16" && colours != "truecolor") {
                std::fprintf(stderr, "frame_bytes: --colours takes 16 or truecolor\n");
                return 2;
            }
            terminal.encoder.colourMode = colours == "16" ? ColourMode::Sixteen : ColourMode::TrueColour;
        } else if (option[0] != '-' && contentPath.empty()) {
            // Only one bare argument is accepted: a second finds the path already filled and gets
            // the usage message.
            contentPath = option;
        } else {
            std::fprintf(stderr, "usage: frame_bytes [--size COLSxROWS] [--cells shade|half] "
                                 "[--colours 16|truecolor] [CONTENT]\n");
            return 2;
        }
    }
    ContentBytes content;
    try {
        content = readContentBytes(contentPath);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "frame_bytes: %s\n", error.what());
        return 1;
    }
    const uint8_t* blob = content.data();
    const uint32_t size = content.size();
    try {
        TextDisplay& display = textDisplay();
        Scene& scene = getScene();
        Song song;
        prepareContent(blob, size, scene, song);
        std::printf("\n");
        PosixShowPlatform floatingPointMode(-1);
        SimulatedShow show;
        show.request.picture = picture;
        // The picture adapts to the simulated screen, so --size acts through terminal.screen
        // alone. This must come after the copy of the request, which would overwrite it.
        show.request.picture.size = SizeMode::Fit;
        show.run(scene, song, display, terminal, floatingPointMode);
        // Drops the fade-out frames from the end of the list: with 1,000 recorded and 950 passes,
        // the first 950 stay. The minimum keeps resize from growing the list with zeros, which
        // would pull the figures down. It has to happen before the first frame is taken off, while
        // the list and the passes still count from the same start.
        terminal.frameBytes.resize(std::min<size_t>(terminal.frameBytes.size(), show.state.counts.passes));
        // The first frame clears and fills the whole screen; it is counted apart.
        const size_t first = terminal.frameBytes.empty() ? 0 : terminal.frameBytes.front();
        // Erasing from an empty list is undefined, hence the check.
        if (!terminal.frameBytes.empty())
            terminal.frameBytes.erase(terminal.frameBytes.begin());
        size_t total = 0;
        for (size_t b : terminal.frameBytes)
            total += b;
        // The median, p95 and mean all leave out the first frame. When no other frame is left they
        // print as 0, and the mean avoids dividing by zero.
        std::printf("%dx%d %s %s: %zu frames after the first (%zu bytes); bytes per frame median %zu, "
                    "p95 %zu, mean %.0f\n",
                    terminal.screen.columns, terminal.screen.rows,
                    picture.cells == CellMode::Half ? "half" : "shade",
                    terminal.encoder.colourMode == ColourMode::TrueColour ? "truecolor" : "16",
                    terminal.frameBytes.size(), first, percentile(terminal.frameBytes, 0.5),
                    percentile(terminal.frameBytes, 0.95),
                    terminal.frameBytes.empty() ? 0.0 : double(total) / double(terminal.frameBytes.size()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "frame_bytes: %s\n", error.what());
        return 1;
    }
    return 0;
}
