/*
 * Runs the show on a simulated clock and writes what it presents as a video with sound. The show
 * draws into VideoConsole, which reads the clock at each write, lets VideoMaker emit the frames
 * that began before that moment with the previous picture, and only then hands over the new cells.
 * VideoMaker paints a picture when a frame first needs it and passes it to the encoding thread
 * with its stretch of the song. runVideo sets this up, closes the last frames after the show
 * returns, and renames the finished part file to the requested path.
 */
#include "driver/video_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "driver/cell_picture.h"
#include "driver/simulated_platform.h"
#include "driver/video_picture.h"
#include "music/song.h"
#include "music/song_stream.h"
#include "platform/floating_point_mode.h"
#include "platform/interrupt_watch.h"
#include "platform/null_console.h"
#include "video/encoding_thread.h"
#include "video/video_encoder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t SOUND_RATE = VIDEO_SOUND_RATE;
constexpr double PROGRESS_INTERVAL_SECONDS = 0.25;
constexpr int PROGRESS_BAR_WIDTH = 30;

// Show time of frame k, whole milliseconds, as the simulated clock has it.
uint32_t frameMs(uint64_t frame, uint32_t framesPerSecond)
{
    // Worked out from the frame number, so rounding down never accumulates: at 30 frames a second
    // frames 1, 2 and 3 start at 33, 66 and 100 ms.
    return uint32_t(frame * 1000 / framesPerSecond);
}

// The sample frame k starts at: round(k x 44100 / fps).
uint64_t frameSample(uint64_t frame, uint32_t framesPerSecond)
{
    // Adding half the divisor rounds to nearest in integers. At 24 frames a second frame 1 starts
    // at 1838 (from 1837.5) and frame 2 at 3675, so the frames get 1838 and 1837 samples in turn
    // without drift.
    return (frame * SOUND_RATE * 2 + framesPerSecond) / (2 * uint64_t(framesPerSecond));
}

// A bar, the percentage, the encoding's frames a second and the time left.
class Progress {
public:
    // A total of at least 1 keeps the percentage from dividing by zero when no frame is expected.
    Progress(uint32_t totalFrames, bool onTerminal) : total_(std::max(totalFrames, 1u)), onTerminal_(onTerminal) {}
    // A failure's message starts a line of its own.
    ~Progress()
    {
        if (onTerminal_ && shown_ && !ended_)
            std::fputc('\n', stderr);
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void frameDone(uint32_t frames)
    {
        const double elapsed = secondsSince(start_);
        // Capped because the expected count is rounded down: 100 ms at 25 frames a second expects
        // 2 frames but yields 3, starting at 0, 40 and 80 ms.
        const uint32_t percent = std::min(100u, uint32_t(uint64_t(frames) * 100 / total_));
        // A terminal line is refreshed by time, while a log gets a line each time another ten
        // percent is reached.
        const bool due = onTerminal_ ? elapsed - lastShown_ >= PROGRESS_INTERVAL_SECONDS : percent >= nextPercent_;
        if (!due)
            return;
        lastShown_ = elapsed;
        // The next multiple of ten above the current value: 37 gives 40, and 40 gives 50.
        nextPercent_ = (percent / 10 + 1) * 10;
        show(frames, elapsed, percent);
    }

    void end(uint32_t frames)
    {
        show(frames, secondsSince(start_), 100);
        if (onTerminal_)
            std::fputc('\n', stderr);
        ended_ = true;
    }

private:
    static double secondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    void show(uint32_t frames, double elapsed, uint32_t percent)
    {
        // The extra zeroed element ends the string for fprintf.
        char bar[PROGRESS_BAR_WIDTH + 1] = {};
        const int filled = int(percent) * PROGRESS_BAR_WIDTH / 100;
        for (int i = 0; i < PROGRESS_BAR_WIDTH; ++i)
            bar[i] = i < filled ? '#' : '.';
        const double rate = elapsed > 0.0 ? frames / elapsed : 0.0;
        // The comparison with total_ also keeps the unsigned subtraction from wrapping once more
        // frames than expected are done.
        const double left = rate > 0.0 && total_ > frames ? (total_ - frames) / rate : 0.0;
        std::fprintf(stderr, "%s[%s] %3u%%  %6.1f frames/s  %4.0f s left%s", onTerminal_ ? "\r" : "", bar, percent,
                     rate, left, onTerminal_ ? "" : "\n");
        std::fflush(stderr);
        shown_ = true;
    }

    Clock::time_point start_ = Clock::now();
    uint32_t total_;
    bool onTerminal_;
    // Below zero by more than the interval, so the first frame is shown at once.
    double lastShown_ = -1.0;
    uint32_t nextPercent_ = 0;
    bool shown_ = false;
    bool ended_ = false;
};

// Turns the pictures the show presents, each at its moment of show time,
// into frames at the video's rate: a frame shows the last picture presented
// at or before its start. The song goes with each frame. The encoding runs on
// a thread of its own while the show makes the next pictures.
class VideoMaker {
public:
    VideoMaker(const VideoRequest& request, VideoEncoder& encoder, VideoPicture& picture, uint32_t expectedFrames)
        : request_(request), encoder_(encoder), picture_(picture),
          encoding_(encoder, picture.rgb.size()), progress_(expectedFrames, request.progressOnTerminal),
          firstSample_((uint64_t(request.span.fromMs) * SOUND_RATE + 500) / 1000)
    {
    }

    // Frames that start before nowMs show the picture presented until now.
    void framesBefore(uint32_t nowMs)
    {
        // The comparison is strict: a frame that starts exactly at nowMs waits for the picture
        // about to arrive. At 25 frames a second a picture at 40 ms releases frame 0 with the old
        // picture and becomes frame 1 itself. Before the first picture nothing is emitted, and a
        // picture replaced before any frame starts is never painted.
        while (havePicture_ && request_.span.fromMs + frameMs(frames_, request_.framesPerSecond) < nowMs)
            addFrame();
    }

    void takeCells(const ConsoleCell* cells, size_t count)
    {
        // Exactly one of the two vectors is left filled, since addFrame tells the kind of picture
        // by whether colourCells_ is empty.
        cells_.assign(cells, cells + count);
        colourCells_.clear();
        havePicture_ = true;
        painted_ = false;
    }
    void takeColourCells(const ColourCell* cells, size_t count)
    {
        colourCells_.assign(cells, cells + count);
        cells_.clear();
        havePicture_ = true;
        painted_ = false;
    }

    uint32_t frames() const { return frames_; }

    void finish(uint32_t endMs)
    {
        // The last picture is held until endMs. The encoding thread must then finish its queue
        // before the encoder itself is finished on this thread.
        framesBefore(endMs);
        encoding_.finish();
        // This thread has just run the show, so the floating-point mode is put back to the default
        // before the encoder's closing work.
        setDefaultFloatingPointMode();
        encoder_.finish();
        progress_.end(frames_);
    }

private:
    void addFrame()
    {
        // A picture that lasts several frames is painted once and added again for each of them.
        if (!painted_) {
            if (!colourCells_.empty())
                paintVideoColourCells(picture_, colourCells_.data());
            else
                paintVideoCells(picture_, cells_.data(), request_.mode);
            painted_ = true;
        }
        // A frame's end is the next frame's start by the same formula, so no sample is skipped or
        // sent twice.
        addFrameWithSound(firstSample_ + frameSample(frames_, request_.framesPerSecond),
                          firstSample_ + frameSample(frames_ + 1, request_.framesPerSecond));
        frames_ += 1;
        progress_.frameDone(frames_);
    }

    // The picture with sample frames [begin, end) of the song; silence after its end.
    void addFrameWithSound(uint64_t begin, uint64_t end)
    {
        const Song& song = *request_.song;
        // The samples are interleaved in pairs, hence half the count here and the doubled offset
        // into pcm below.
        const uint64_t songFrames = uint64_t(song.sampleCount / 2);
        const uint64_t songEnd = std::min(end, songFrames);
        const int16_t* sound = nullptr;
        uint32_t soundFrames = 0;
        if (begin < songEnd) {
            // With a stream the samples may still be in the making, so they are read only after it
            // reports this range final. Without one, pcm is used as it stands.
            if (request_.songStream && !request_.songStream->waitUntilFinal(uint32_t(begin), uint32_t(songEnd)))
                throw std::runtime_error("the song stopped before it was made");
            sound = song.pcm + begin * 2;
            soundFrames = uint32_t(songEnd - begin);
        }
        // Whatever part of the range lies past the song's end. With a song of 1000 sample frames,
        // [900, 1100) gives 100 of sound and 100 silent, and [1100, 1300) gives 200 silent.
        const uint64_t silent = end - std::min(end, std::max(begin, songEnd));
        encoding_.add(picture_.rgb.data(), sound, soundFrames, uint32_t(silent));
    }

    // The request, encoder and picture are borrowed and must outlive this object.
    const VideoRequest& request_;
    VideoEncoder& encoder_;
    VideoPicture& picture_;
    EncodingThread encoding_;
    Progress progress_;
    // Where --from falls in the song, rounded to the nearest sample frame: 5 ms is 220.5 and
    // becomes 221.
    uint64_t firstSample_;
    std::vector<ConsoleCell> cells_;
    std::vector<ColourCell> colourCells_;
    bool havePicture_ = false;
    bool painted_ = false;
    uint32_t frames_ = 0;
};

// A screen of the picture's size: every picture written to it is one the
// video shows from the clock's time on, until --to.
struct VideoConsole : NullConsole {
    // Reported to the show as its screen. Painting reads the picture's full columns x rows from
    // the cells taken, so the grids the show writes must not be smaller.
    ScreenSize screen;
    bool directColour;
    SimulatedShow& show;
    VideoMaker& maker;
    uint32_t toMs;
    bool over = false;

    VideoConsole(const VideoRequest& request, SimulatedShow& s, VideoMaker& m)
        : screen{int(request.picture.columns), int(request.picture.rows), request.cellWidth, request.cellHeight},
          directColour(request.mode == ColourMode::TrueColour), show(s), maker(m), toMs(request.toMs)
    {
    }

    ScreenSize screenSize() override { return screen; }
    bool showsDirectColour() override { return directColour; }
    void writeCells(ConsoleHandle, const ConsoleCell* cells, int columns, int rows) override
    {
        if (arrive())
            maker.takeCells(cells, size_t(columns) * size_t(rows));
    }
    void writeColourCells(ConsoleHandle, const ColourCell* cells, int columns, int rows) override
    {
        if (arrive())
            maker.takeColourCells(cells, size_t(columns) * size_t(rows));
    }

    // False once the clip's end is reached: the show is asked to stop then.
    bool arrive()
    {
        // Polled at each picture. The exception unwinds through the show into runVideo, where
        // PartFile removes the unfinished file.
        if (interruptWatched())
            throw std::runtime_error("interrupted: no video written");
        if (over)
            return false;
        const uint32_t now = show.clock.now;
        // The end is exclusive: the previous picture fills the frames up to toMs, and the one
        // arriving now is dropped. The show may still write before it notices the stop request,
        // which is why over is checked first.
        if (toMs > 0 && now >= toMs) {
            maker.framesBefore(toMs);
            over = true;
            show.clock.stopRequested = true;
            return false;
        }
        maker.framesBefore(now);
        return true;
    }
};

// Removes the file when its scope is left, by an exception too, unless kept was set. The
// error_code overloads are used because a destructor must not throw.
struct PartFile {
    std::string path;
    bool kept = false;
    ~PartFile()
    {
        if (kept)
            return;
        // Only a regular file is ours to remove: never a device.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored))
            std::filesystem::remove(path, ignored);
    }
};

// The colours cells can show: the 16 of the mode, except half cells in 24-bit
// colour, which show any.
std::vector<uint32_t> cellColours(const VideoRequest& request)
{
    // An empty list stands for colours without a fixed set.
    std::vector<uint32_t> colours;
    if (request.picture.cells == CellMode::Half && request.mode == ColourMode::TrueColour)
        return colours;
    for (uint32_t nibble = 0; nibble < 16; ++nibble) {
        uint8_t rgb[3];
        terminalColour(request.mode, nibble, rgb);
        colours.push_back((uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2]);
    }
    return colours;
}

}  // namespace

VideoSummary runVideo(Scene& scene, Song& song, TextDisplay& display, ShowPlatform& floatingPointMode,
                      const VideoRequest& request)
{
    const Clock::time_point start = Clock::now();
    VideoPicture picture = makeVideoPicture(int(request.picture.columns), int(request.picture.rows),
                                            request.cellWidth, request.cellHeight,
                                            videoNeedsEvenSides(request.format));
    const uint32_t paintedWidth = request.picture.columns * uint32_t(request.cellWidth);
    const uint32_t paintedHeight = request.picture.rows * uint32_t(request.cellHeight);
    if (picture.width != paintedWidth || picture.height != paintedHeight)
        std::fprintf(stderr,
                     "shadeshow: the picture is %u x %u pixels; the format needs even sides, so it is %u x %u\n",
                     paintedWidth, paintedHeight, picture.width, picture.height);
    // Declared before the encoder, so when an exception unwinds, the encoder is destroyed before
    // its file is removed.
    PartFile part{request.path + ".part"};
    VideoSettings settings;
    settings.path = part.path;
    settings.name = request.path;
    settings.format = request.format;
    settings.width = picture.width;
    settings.height = picture.height;
    settings.framesPerSecond = request.framesPerSecond;
    settings.gifColours = cellColours(request);
    watchInterrupts();
    VideoEncoder encoder(settings);

    const uint32_t showEndMs = flightMilliseconds(scene) + FADE_OUT_STEPS * FADE_OUT_STEP_MS;
    // A --to beyond the fade-out is cut to the show's own end. This value only serves the progress
    // estimate; the real end comes from the clock below.
    const uint32_t endMs = request.toMs > 0 ? std::min(request.toMs, showEndMs) : showEndMs;
    // The inner minimum makes the difference zero when --from lies past the end, where the
    // unsigned subtraction would wrap. From 1000 to 5000 ms at 30 frames a second gives 120.
    const uint32_t expected =
        uint32_t(uint64_t(endMs - std::min(endMs, request.span.fromMs)) * request.framesPerSecond / 1000);
    VideoMaker maker(request, encoder, picture, expected);
    SimulatedShow show;
    show.request = request;
    VideoConsole console(request, show, maker);
    show.run(scene, song, display, console, floatingPointMode);
    // A clip cut by --to ends exactly there; otherwise the last picture lasts until the time at
    // which the show's clock stopped.
    maker.finish(console.over ? request.toMs : show.clock.now);

    std::error_code error;
    // Only after the encoder has finished, so the requested path never holds a half-written video
    // from this run.
    std::filesystem::rename(part.path, request.path, error);
    if (error)
        throw std::runtime_error("cannot write " + request.path + ": " + error.message());
    // Set only once the rename has succeeded; a failed one throws above and the part file is
    // removed.
    part.kept = true;
    VideoSummary summary;
    summary.frames = maker.frames();
    summary.width = picture.width;
    summary.height = picture.height;
    summary.seconds = double(maker.frames()) / request.framesPerSecond;
    // Wall time since runVideo began, so it includes making the show's pictures as well as
    // encoding them.
    summary.encodingSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    summary.bytes = std::filesystem::file_size(request.path, error);
    return summary;
}
