/*
 * Runs the show on a simulated clock into a console that keeps the last frame in memory, and turns
 * the result into PNG files or a timing report. Both entry points set up a SimulatedShow, a
 * console and an observer, then start show.run, which hands cells to the console and finished
 * phases to the observer. For snapshots the two are linked, so that a picture written outside a
 * pass reaches the observer too; it saves each requested time once reached and asks the clock to
 * stop after the last. The bench stores the time between phases and formats it afterwards.
 */
#include "driver/headless.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "crew/thread_crew.h"
#include "content/scene.h"
#include "driver/cell_picture.h"
#include "driver/png_file.h"
#include "driver/show.h"
#include "driver/simulated_platform.h"
#include "platform/null_console.h"

namespace {

// A screen of exactly the picture's size, with cells of the snapshot's
// pixel size; keeps the last frame written.
struct CapturingConsole : NullConsole {
    ScreenSize screen;
    bool directColour = false;
    // At most one of the two buffers is filled at a time; which one tells draw() how to turn the
    // frame into pixels.
    std::vector<ConsoleCell> cells;
    std::vector<ColourCell> colourCells;
    int columns = 0, rows = 0;

    CapturingConsole(const PictureRequest& picture, ColourMode mode)
        : screen{int(picture.columns), int(picture.rows), CELL_PIXEL_WIDTH, CELL_PIXEL_HEIGHT},
          directColour(mode == ColourMode::TrueColour)
    {
    }
    ScreenSize screenSize() override { return screen; }
    bool showsDirectColour() override { return directColour; }
    void writeCells(ConsoleHandle, const ConsoleCell* source, int c, int r) override
    {
        cells.assign(source, source + size_t(c) * size_t(r));
        colourCells.clear();
        columns = c;
        rows = r;
    }
    void writeColourCells(ConsoleHandle, const ColourCell* source, int c, int r) override
    {
        colourCells.assign(source, source + size_t(c) * size_t(r));
        cells.clear();
        columns = c;
        rows = r;
    }
    RgbPicture draw(ColourMode mode) const
    {
        if (!colourCells.empty())
            return drawColourCells(colourCells.data(), columns, rows);
        return drawCells(cells.data(), columns, rows, mode);
    }
};

// Seconds as the user wrote them: "10.01", "0.5", "182". Formatted from
// whole microseconds, because the show's floating-point mode, still set when
// the files are named, would print 10.01 as 10.0099.
std::string secondsLabel(double seconds)
{
    const long long micro = std::llround(seconds * 1e6);
    std::string label = std::to_string(micro / 1000000);
    // Adding 1000000 keeps the fraction's leading zeros: 10.01 leaves a remainder of 10000, which
    // becomes "1010000", then "010000", and "01" once the trailing zeros are gone.
    std::string fraction = std::to_string(1000000 + micro % 1000000).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return fraction.empty() ? label : label + "." + fraction;
}

// Each presented picture is one 40 ms frame of show time.
struct SnapshotObserver : PassObserver {
    SimulatedShow& show;
    CapturingConsole& console;
    Scene& scene;
    const SnapshotRequest& request;
    // Index of the first requested time not yet saved; it only moves forward, which is why the
    // times must ascend.
    size_t next = 0;
    // True from the end of an earlier phase until Present is done, so that the console's write
    // within a pass is not counted a second time as a fade-out picture.
    bool inPass = false;
    uint32_t lastPictureMs = 0;
    std::vector<std::string> written;

    SnapshotObserver(SimulatedShow& sh, CapturingConsole& con, Scene& sc, const SnapshotRequest& r)
        : show(sh), console(con), scene(sc), request(r) {}

    void phaseDone(PassPhase phase) override
    {
        inPass = phase != PassPhase::Present;
        if (phase == PassPhase::Present)
            pictureShown();
    }

    // The fade-out's pictures come after the last pass, with no phase of their
    // own: the console reports them.
    void fadePictureShown()
    {
        // Before the first counted pass inPass is false too; the pass count keeps an earlier write
        // from being taken for a picture.
        if (!inPass && show.state.counts.passes > 0)
            pictureShown();
    }

    void pictureShown()
    {
        lastPictureMs = show.clock.now - show.state.clock.startTick;
        const double elapsedMs = double(lastPictureMs);
        // One picture can serve several times: with pictures at 0 and 40 ms, requests for 0.01 and
        // 0.03 s are both saved at 40 ms.
        while (next < request.seconds.size() && elapsedMs >= request.seconds[next] * 1000.0) {
            save(request.seconds[next]);
            ++next;
        }
        // Nothing is left to save, so the show may end early; an empty list stops it at the first
        // picture.
        if (next == request.seconds.size())
            show.clock.stopRequested = true;
    }

    void save(double seconds)
    {
        const std::string label = secondsLabel(seconds);
        const std::string shot = request.outputDirectory + "/snapshot-" + label + ".png";
        const std::string render = request.outputDirectory + "/render-" + label + ".png";
        // Each sample is as wide as a cell and takes an equal share of its height: with two
        // samples per cell, half of it.
        const int blockHeight = CELL_PIXEL_HEIGHT / int(samplesPerCell(request.picture.cells));
        writePngPair(shot, console.draw(request.mode), render,
                     drawImageBlocks(*scene.renderImage, CELL_PIXEL_WIDTH, blockHeight));
        written.push_back(shot);
        written.push_back(render);
    }
};

// The base class stores the frame before the observer is told, because the observer may draw that
// frame at once. With no observer set it only captures.
struct FadeWatchingConsole : CapturingConsole {
    SnapshotObserver* observer = nullptr;
    using CapturingConsole::CapturingConsole;
    void writeCells(ConsoleHandle handle, const ConsoleCell* source, int columns, int rows) override
    {
        CapturingConsole::writeCells(handle, source, columns, rows);
        if (observer)
            observer->fadePictureShown();
    }
    void writeColourCells(ConsoleHandle handle, const ColourCell* source, int columns, int rows) override
    {
        CapturingConsole::writeColourCells(handle, source, columns, rows);
        if (observer)
            observer->fadePictureShown();
    }
};

using Clock = std::chrono::steady_clock;

// Each sample is the time since the previous phaseDone, so it covers the work of the phase just
// ended; the first one is measured from construction.
struct TimingObserver : PassObserver {
    Clock::time_point last = Clock::now();
    std::array<std::vector<double>, size_t(PassPhase::Count)> samples;
    Clock::time_point* firstPresented = nullptr;  // set at the first Present, then cleared

    TimingObserver()
    {
        for (auto& s : samples)
            s.reserve(8192);
    }

    void phaseDone(PassPhase phase) override
    {
        const Clock::time_point now = Clock::now();
        samples[size_t(phase)].push_back(std::chrono::duration<double, std::milli>(now - last).count());
        if (phase == PassPhase::Present && firstPresented) {
            *firstPresented = now;
            firstPresented = nullptr;
        }
        // Read again rather than set to now, so that storing the sample is not charged to the next
        // phase.
        last = Clock::now();
    }
};

// Nearest rank on a sorted copy: for 5 values the 0.95 point is index 0.95 * 4 + 0.5 = 4.3, cut to
// 4, the largest; for 4 values the median is index 2, the upper of the middle two. No values give
// 0.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5))];
}

}  // namespace

// Pictures saved before a too-late time is found stay on disk, since the show has to reach its end
// before that time is known to be missing.
std::vector<std::string> runSnapshots(Scene& scene, Song& song, TextDisplay& display,
                                      ShowPlatform& floatingPointMode, const SnapshotRequest& request)
{
    std::error_code error;
    std::filesystem::create_directories(request.outputDirectory, error);
    if (error)
        throw std::runtime_error("cannot create " + request.outputDirectory + ": " + error.message());
    SimulatedShow show;
    show.request = request;
    FadeWatchingConsole console(request.picture, request.mode);
    SnapshotObserver observer(show, console, scene, request);
    console.observer = &observer;
    show.run(scene, song, display, console, floatingPointMode, &observer);
    // Every time up to the last picture has one: the first shown at or after it.
    if (observer.next < request.seconds.size())
        throw std::runtime_error("the show's last picture, at the end of its fade-out, is at " +
                                 secondsLabel(observer.lastPictureMs / 1000.0) + " s, before " +
                                 secondsLabel(request.seconds[observer.next]) + " s");
    return observer.written;
}

std::string runBench(Scene& scene, Song& song, TextDisplay& display, ShowPlatform& floatingPointMode,
                     const PictureRequest& picture, uint32_t threads, SongStream* songStream,
                     Clock::time_point* firstPresented)
{
    SimulatedShow show;
    show.songStream = songStream;
    show.request.picture = picture;
    show.request.threads = threads;
    CapturingConsole console(picture, ColourMode::TrueColour);
    TimingObserver observer;
    observer.firstPresented = firstPresented;
    show.run(scene, song, display, console, floatingPointMode, &observer);

    // In the order of PassPhase, which indexes both this table and the samples; a new phase needs
    // a name here.
    static const char* const names[] = {"render", "blur and glow", "rest of post", "pack and present"};
    std::string report;
    char line[160];
    const PictureLayout& layout = show.state.picture.layout;
    const ThreadCrew* crew = show.state.threads.crew.get();
    const unsigned threadCount = unsigned(crew ? crew->helpers.size() + 1 : 1);
    std::snprintf(line, sizeof line, "picture %u x %u cells, %s, %u x %u samples, %u thread%s\n", layout.columns,
                  layout.rows, layout.cells == CellMode::Half ? "half" : "shade", layout.sampleColumns,
                  layout.sampleRows, threadCount, threadCount == 1 ? "" : "s");
    report += line;
    // One total per render sample, added up across the phases by pass index. The whole-frame
    // percentiles therefore come from real frames and need not equal the sum of the phases'
    // percentiles. The double bound below copes with phases whose sample counts differ.
    std::vector<double> totals(observer.samples[0].size(), 0.0);
    for (size_t phase = 0; phase < size_t(PassPhase::Count); ++phase) {
        const auto& s = observer.samples[phase];
        for (size_t i = 0; i < s.size() && i < totals.size(); ++i)
            totals[i] += s[i];
        std::snprintf(line, sizeof line, "%-18s median %8.3f ms   p95 %8.3f ms\n", names[phase], percentile(s, 0.5),
                      percentile(s, 0.95));
        report += line;
    }
    double sum = 0.0;
    for (double t : totals)
        sum += t;
    std::snprintf(line, sizeof line, "%-18s median %8.3f ms   p95 %8.3f ms\n", "whole frame", percentile(totals, 0.5),
                  percentile(totals, 0.95));
    report += line;
    // 250 frames in 5000 ms of measured phases give 250 * 1000 / 5000 = 50 per second; a run
    // without samples prints 0.
    std::snprintf(line, sizeof line, "%u frames, %.1f frames per second\n", unsigned(totals.size()),
                  sum > 0.0 ? double(totals.size()) * 1000.0 / sum : 0.0);
    report += line;
    // One primary ray per sample; the shadow rays and the glow come on top.
    const double renderMs = percentile(observer.samples[0], 0.5);
    // Rays per millisecond divided by 1000 are millions per second: 64000 samples in 4 ms give 16.
    const double rays = double(layout.sampleColumns) * double(layout.sampleRows);
    std::snprintf(line, sizeof line, "%.2f million primary rays per second at the median render\n",
                  renderMs > 0.0 ? rays / renderMs / 1000.0 : 0.0);
    report += line;
    return report;
}
