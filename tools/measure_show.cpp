// Runs the whole show headless at 25 frames per second of show time and
// reports, per 2 s window, how much the text frames vary:
//   measure_show [CONTENT]     (default: the embedded content)
// A window whose frames are nearly one colour or black shows as FLAT.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "content/scene.h"
#include "display/text_display_instance.h"
#include "driver/show.h"
#include "driver/simulated_platform.h"
#include "driver/startup.h"
#include "music/song.h"
#include "platform/null_console.h"
#include "platform/posix_show_platform.h"
#include "tools/authoring/content_file.h"
#include "tools/authoring/frame_spread.h"

namespace {

constexpr uint32_t FRAMES_PER_WINDOW = 50;  // 2 s of 40 ms frames

// Takes the place of a screen: each writeCells() call appends one measurement, so frames holds the
// show's writes in the order they came.
struct MeasuringConsole : NullConsole {
    std::vector<FrameSpread> frames;
    void writeCells(ConsoleHandle, const ConsoleCell* source, int columns, int rows) override
    {
        frames.push_back(measureFrame(source, uint32_t(columns * rows)));
    }
};


}  // namespace

int main(int argc, char** argv)
{
    ContentBytes content;
    try {
        content = readContentBytes((argc > 1 ? argv[1] : ""));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "measure_show: %s\n", error.what());
        return 1;
    }
    // blob points into content's own storage, so content lives outside the try block and must not
    // change while the show uses it.
    const uint8_t* blob = content.data();
    const uint32_t size = content.size();
    try {
        TextDisplay& display = textDisplay();
        Scene& scene = getScene();
        Song song;
        prepareContent(blob, size, scene, song);
        std::printf("\n");
        PosixShowPlatform floatingPointMode(-1);
        MeasuringConsole console;
        SimulatedShow show;
        show.run(scene, song, display, console, floatingPointMode);
        // Has to come before the grouping below, or the frames written after the last counted pass
        // would enter the windows and the longest flat run.
        console.frames.resize(show.state.counts.passes);  // drop the fade-out

        std::printf("window   frames  flat  fewest-distinct  smallest-spread  mean-luminance\n");
        // fewest and smallest start above what a window is expected to give, so the first one
        // replaces them; with no window at all the summary prints these start values.
        uint32_t flatWindows = 0, fewest = UINT32_MAX;
        float smallest = 1e9f;
        for (const WindowSpread& w : groupWindows(console.frames, FRAMES_PER_WINDOW)) {
            // Flat means more than half of the window's own frames: 25 of 50 is not flat, 26 of 50
            // is. Doubling keeps the test in whole numbers.
            const bool flat = w.flatFrames * 2 > w.frames;
            flatWindows += flat;
            fewest = std::min(fewest, w.fewestDistinct);
            smallest = std::min(smallest, w.smallestSpread);
            std::printf("%6.0fs  %6u  %4u  %15u  %15.3f  %14.3f%s\n", w.startSeconds, w.frames, w.flatFrames,
                        w.fewestDistinct, w.smallestSpread, w.meanLuminance, flat ? "  FLAT" : "");
        }
        // longestFlatRun() is given the single frames, not the windows.
        std::printf("%zu frames; %u flat windows; fewest distinct cells %u; smallest spread %.3f; "
                    "longest flat run %.2f s\n",
                    console.frames.size(), flatWindows, fewest, smallest, longestFlatRun(console.frames));
    } catch (const std::exception& error) {
        // Only an exception gives exit status 1; flat windows are reported but still end with 0.
        std::fprintf(stderr, "measure_show: %s\n", error.what());
        return 1;
    }
    return 0;
}
