// shadeshow: start-up, the show in the terminal, and the headless runs.
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/builtin_shows.h"
#include "content/content_reader.h"
#include "content/scene.h"
#include "content/scene_loader.h"
#include "display/text_display_instance.h"
#include "driver/chapter_times.h"
#include "driver/command_line.h"
#include "driver/content_reload.h"
#include "driver/headless.h"
#include "driver/preview.h"
#include "driver/recording.h"
#include "driver/show.h"
#include "driver/startup.h"
#include "driver/video_run.h"
#include "music/song.h"
#include "music/song_stream.h"
#include "music/synthesiser.h"
#include "music/wav_writer.h"
#include "video/video_encoder.h"
#include "platform/content_file.h"
#include "platform/file_watch.h"
#include "platform/floating_point_mode.h"
#include "platform/native_show.h"
#include "platform/progress_output.h"
#include "platform/terminal_capture.h"
#include "platform/terminal_colours.h"

namespace {

constexpr int EXIT_ERROR = 1;
// For a refused command line, and for a show started without a terminal to run in; other failures
// give EXIT_ERROR.
constexpr int EXIT_USAGE = 2;

// Owns the bytes of a content file, or borrows a built-in show when there are none. In the first
// case data() points into bytes, so the pointer must not outlive the Blob.
struct Blob {
    std::vector<uint8_t> bytes;  // empty: the built-in show
    const BuiltinShow* builtin = nullptr;
    const uint8_t* data() const { return bytes.empty() ? builtin->data : bytes.data(); }
    uint32_t size() const { return bytes.empty() ? builtin->size : uint32_t(bytes.size()); }
};

// The built-in show --show names, or the first; the name was checked with the command line.
const BuiltinShow& chosenShow(const CommandLine& options)
{
    size_t count = 0;
    const BuiltinShow* first = builtinShows(count);
    const BuiltinShow* named = options.showName.empty() ? nullptr : findBuiltinShow(options.showName);
    return named ? *named : *first;
}

Blob readContent(const CommandLine& options)
{
    const std::string& path = options.contentFile;
    Blob blob;
    blob.builtin = &chosenShow(options);
    if (path.empty())
        return blob;
    blob.bytes = readContentFile(path);
    return blob;
}

// A blob starts with its version byte; a scene or score source is text
// throughout its first bytes, where a recording or a picture has binary ones.
bool looksLikeSourceText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    int count = 0;
    // Below 0x80, a byte that is neither printable nor white space marks the file as binary, such
    // as 0x03; higher bytes pass, since UTF-8 text contains them. The first 512 bytes decide.
    for (int c = file.get(); c != EOF && count < 512; c = file.get(), ++count)
        if (c < 0x80 && !std::isprint(c) && !std::isspace(c))
            return false;
    // An empty or unreadable file yields no bytes and is not taken for text.
    return count > 0;
}

// The whole song is synthesised in one call, without a stream. The scene goes unused here, but
// loadContent takes both.
int writeWavFromContent(const Blob& blob, const std::string& path)
{
    Scene scene;
    Song song;
    loadContent(blob.data(), blob.size(), scene, song);
    const std::unique_ptr<int16_t[]> pcm(synthesiseSong(song));
    writeWav(path, pcm.get(), uint32_t(song.sampleCount));
    return 0;
}

// The video's song comes from a loading of its own, made whole ahead on a
// stream of its own, apart from the show's song and its filler.
int writeVideo(const CommandLine& options, const Blob& blob, const ShowSpan& span, const WarmStart& warm,
               ColourMode colourMode, Scene& scene, Song& song, TextDisplay& display, ShowPlatform& floatingPointMode)
{
    // From here the sound is loaded and made in the default floating-point mode, whatever mode was
    // set before.
    setDefaultFloatingPointMode();
    Scene soundScene;
    Song sound;
    loadContent(blob.data(), blob.size(), soundScene, sound);
    // Declared after the song, so it is destroyed first, while the song it fills still exists.
    SongStream soundStream;
    soundStream.begin(sound, songStartFrame(options));
    // begin() has to come first: it gives the stream its song and its starting frame.
    soundStream.fillRest();
    VideoRequest request;
    request.path = options.videoFile;
    videoFormatOf(options.videoFile, request.format);
    request.framesPerSecond = options.framesPerSecond;
    request.cellWidth = int(options.cellPixelWidth);
    request.cellHeight = int(options.cellPixelHeight);
    request.picture = options.picture;
    request.mode = colourMode;
    request.threads = options.threads;
    request.span = span;
    request.warm = warm;
    // Rounded to the whole milliseconds the span is kept in: 12.5 s becomes 12500. 0 stands for no
    // end time asked for.
    request.toMs = options.toSeconds > 0.0 ? uint32_t(std::lround(options.toSeconds * 1000.0)) : 0;
    // An end at or before the first picture leaves no stretch to encode, so it is refused before
    // the run starts.
    if (request.toMs > 0 && request.toMs <= span.fromMs)
        throw std::runtime_error("--to: the video's first picture is at " + millisecondsLabel(span.fromMs) +
                                 " s, not before " + millisecondsLabel(request.toMs) + " s");
    // The request points at locals of this function; they stay alive for the run because runVideo
    // is called and returns within their scope.
    request.song = &sound;
    request.songStream = &soundStream;
    request.progressOnTerminal = standardErrorIsConsole();
    const VideoSummary summary = runVideo(scene, song, display, floatingPointMode, request);
    std::printf("%s: %u x %u pixels, %u frames at %u per second, %.3f s, %llu bytes, made in %.1f s "
                "(%.1f frames per second)\n",
                options.videoFile.c_str(), summary.width, summary.height, summary.frames, request.framesPerSecond,
                summary.seconds, static_cast<unsigned long long>(summary.bytes), summary.encodingSeconds,
                summary.encodingSeconds > 0.0 ? summary.frames / summary.encodingSeconds : 0.0);
    return 0;
}

// Where the start-up's progress lines go: standard output, or nowhere with
// --quiet; on the show's terminal, counted, so they can be taken back.
enum class ProgressWhere { StandardOutput, ShowTerminal, Nowhere };

// Picks one of three destinations and owns the streams it opens, which is why it cannot be copied:
// a second owner would close the same stream again. stream() falls back to standard output when
// neither of the other two is open.
class StartupOutput {
public:
    explicit StartupOutput(ProgressWhere where)
    {
        // For the other two destinations counted_ keeps its default value, which the destructor
        // and erase() still pass on.
        if (where == ProgressWhere::ShowTerminal)
            counted_ = openProgressOutput();
        if (where != ProgressWhere::Nowhere)
            return;
        discarding_ = openDiscardingStream();
        if (!discarding_)
            throw std::runtime_error("cannot open the null device for --quiet");
    }
    ~StartupOutput()
    {
        if (discarding_)
            std::fclose(discarding_);
        closeProgressOutput(counted_);
    }
    StartupOutput(const StartupOutput&) = delete;
    StartupOutput& operator=(const StartupOutput&) = delete;

    std::FILE* stream() const { return discarding_ ? discarding_ : counted_.stream ? counted_.stream : stdout; }

    // The progress dots end their line, so that what follows starts a line of its own.
    void endLine() const
    {
        std::fputs("\n", stream());
        // Flushed so that the progress lines are out before anything else writes to the same
        // terminal by another route.
        std::fflush(stream());
    }

    // Once the show has handed the terminal back, with the cursor below the lines.
    void erase() const { eraseProgressLines(counted_); }

private:
    std::FILE* discarding_ = nullptr;
    ProgressOutput counted_;
};

// Prepares the show once, then branches by mode. The bench leaves early, as it needs no colour
// mode, span or warm-up; video, recording and snapshots share those three and differ in the
// request they fill from them.
int runHeadless(const CommandLine& options, const Blob& blob, std::chrono::steady_clock::time_point processStart)
{
    StartupTimes times;
    Scene& scene = getScene();
    // Before the stream: the filler stops before the samples it writes are released.
    Song song;
    SongStream stream;
    // Pictures need no song; a recording and the bench have it made behind
    // their first frame, as the show does.
    const bool withSong = options.mode != RunMode::Snapshot && options.mode != RunMode::Video;
    const StartupOutput progress(options.quiet ? ProgressWhere::Nowhere : ProgressWhere::StandardOutput);
    // A null stream stands for a run without the show's song; a video makes its own sound in
    // writeVideo instead.
    prepareShow(blob.data(), blob.size(), scene, song, withSong ? &stream : nullptr, songStartFrame(options),
                &times, progress.stream());
    TextDisplay& display = textDisplay();
    progress.endLine();
    const std::unique_ptr<ShowPlatform> floatingPointMode = openHeadlessPlatform();
    if (options.mode == RunMode::Bench) {
        // Left at processStart, it makes a run without a picture report a first frame of 0 ms.
        std::chrono::steady_clock::time_point firstPresented = processStart;  // unknown until a picture
        const std::string report = runBench(scene, song, display, *floatingPointMode, options.picture,
                                            options.threads, &stream, &firstPresented);
        // Read after the bench, since the filler may still be making the song while the frames are
        // drawn.
        times.songRest = stream.fillMilliseconds();
        times.firstFrame = std::chrono::duration<double, std::milli>(firstPresented - processStart).count();
        std::fputs(formatStartupTimes(times).c_str(), stdout);
        std::fputs(report.c_str(), stdout);
        return 0;
    }
    const ColourMode colourMode = *chooseColourMode(options.colours, std::getenv("COLORTERM"));
    ShowSpan span = showSpan(options, scene);
    // Aligned before the warm-up, so that the warm-up and the run after it start from the same
    // moment.
    alignToFrames(span);
    const WarmUp warm = warmUpFor(options, span, scene, song, display, *floatingPointMode);
    // Notices go to standard error, which leaves standard output to the results.
    if (!warm.replayed)
        std::fprintf(stderr, "shadeshow: %s\n", startNotice(options, scene, warm, span.fromMs).c_str());
    if (options.mode == RunMode::Video)
        return writeVideo(options, blob, span, warm.warm, colourMode, scene, song, display, *floatingPointMode);
    if (options.mode == RunMode::Record) {
        RecordingRequest request;
        request.span = span;
        request.warm = warm.warm;
        request.path = options.recordFile;
        request.framesPerSecond = options.framesPerSecond;
        request.picture = options.picture;
        request.threads = options.threads;
        request.songStream = &stream;
        const std::unique_ptr<TerminalCapture> capture = openTerminalCapture(colourMode);
        const RecordingSummary summary = runRecording(scene, song, display, *capture, *floatingPointMode, request);
        // Milliseconds are split into seconds and three padded digits: 12040 prints as 12.040.
        std::printf("%s: %u x %u cells, %u frames per second, %u.%03u s, %u events, %llu bytes\n",
                    options.recordFile.c_str(), request.picture.columns, request.picture.rows,
                    request.framesPerSecond, summary.lastMilliseconds / 1000, summary.lastMilliseconds % 1000,
                    summary.events, static_cast<unsigned long long>(summary.bytes));
        return 0;
    }
    SnapshotRequest request;
    request.seconds = options.snapshotSeconds;
    request.outputDirectory = options.outputDirectory;
    request.mode = colourMode;
    request.picture = options.picture;
    request.threads = options.threads;
    request.span = span;
    request.warm = warm.warm;
    // The names are printed once every picture is written; if runSnapshots throws on the way, none
    // are listed.
    for (const std::string& file : runSnapshots(scene, song, display, *floatingPointMode, request))
        std::printf("%s\n", file.c_str());
    return 0;
}

// `watched`: the content file's stamp before it was read, so that --watch
// also sees a write during the start-up.
int runTerminalShow(const CommandLine& options, const FileStamp& watched, const Blob& blob)
{
    // Tested before the show is prepared, so a redirected run ends here with nothing written to
    // standard output.
    if (!standardOutputIsConsole()) {
        std::fprintf(stderr, "shadeshow: standard output is not a %s; run the show in a %s "
                     "(or see --snapshot and --wav)\n", NATIVE_CONSOLE_NAME, NATIVE_CONSOLE_NAME);
        return EXIT_USAGE;
    }
    Scene& scene = getScene();
    Song song;  // before the stream, as above
    SongStream stream;
    const StartupOutput progress(options.quiet ? ProgressWhere::Nowhere : ProgressWhere::ShowTerminal);
    prepareShow(blob.data(), blob.size(), scene, song, &stream, songStartFrame(options), nullptr, progress.stream());
    TextDisplay& display = textDisplay();
    progress.endLine();
    const ShowSpan span = showSpan(options, scene);
    // The headless platform is a temporary, destroyed at the end of this statement and so before
    // NativeShow is opened.
    const WarmUp warm = warmUpFor(options, span, scene, song, display, *openHeadlessPlatform());
    ContentWatch watch(options.contentFile, watched);
    watch.commandLine = options;

    NativeShowRequest request;
    request.colours = options.colours;
    request.console = options.console;
    request.halfCells = options.picture.cells == CellMode::Half;
    // Carried out of the block, because the state ends with it while the message has to wait until
    // the terminal is back.
    bool cropped = false;
    {
        // The block bounds the use of the terminal: if runShow throws, leaving the block destroys
        // native first, and only then does main's handler print its message.
        NativeShow native(request);
        // Captures the stream by reference, which holds because the stream is declared outside the
        // block and outlives native.
        native.audio->finalEnd = [&stream](uint32_t first, uint32_t end) { return stream.finalEnd(first, end); };
        ShowState state;
        ShowContext context{scene, song, display, *native.console, *native.platform, *native.audio, options.picture};
        context.songStream = &stream;
        context.threads = options.threads;
        context.maxFramesPerSecond = options.maxFramesPerSecond;
        context.span = span;
        context.warm = warm.warm;
        // The watch object exists either way; the show is handed it only with --watch.
        context.passBreak = options.watch ? &watch : nullptr;
        context.playerKeys = true;
        runShow(context, state);
        // Closed before the messages below, which belong on the user's terminal and not over the
        // show's picture.
        native.close();
        cropped = state.picture.cropped;
    }
    // Comes before the messages, because erasing counts on the cursor standing just below the
    // progress lines.
    progress.erase();
    if (cropped)
        std::fprintf(stderr, "shadeshow: the terminal was smaller than the %u x %u cells of the picture, so only "
                     "part of it was shown; enlarge it or use --size fit\n", options.picture.columns,
                     options.picture.rows);
    if (!warm.replayed)
        std::fprintf(stderr, "shadeshow: %s\n", warmUpNotice(warm, span.fromMs).c_str());
    if (!watch.standingRefusal.empty())
        std::fprintf(stderr, "shadeshow: --watch kept the running show: %s\n", watch.standingRefusal.c_str());
    return 0;
}

// Chapter names on the command line mean seconds once the show's chapters
// are read from the blob; an unknown one is refused before the terminal is touched.
Blob withChapterTimes(CommandLine& options, Blob blob)
{
    // Without chapter names the blob is passed through unread. Otherwise the times are written
    // into options itself, so the caller's copy changes too.
    if (!namesChapters(options))
        return blob;
    std::string error;
    if (!resolveChapterTimes(options, readShowChapters(blob.data(), blob.size()), error))
        throw std::runtime_error(error);
    return blob;
}

int listChapters(const CommandLine& options, const Blob& blob)
{
    const std::string name =
        options.contentFile.empty() ? "the built-in show " + std::string(chosenShow(options).name) : options.contentFile;
    std::fputs(chapterListing(readShowChapters(blob.data(), blob.size()), name).c_str(), stdout);
    return 0;
}

// One line per built-in show: its name, the camera's flight in m:ss, its chapters.
int listShows()
{
    size_t count = 0;
    const BuiltinShow* shows = builtinShows(count);
    for (size_t i = 0; i < count; ++i) {
        const ShowChapters show = readShowChapters(shows[i].data, shows[i].size);
        // Rounded before the split: 119.6 s becomes 120 and prints as 2:00, where rounding only
        // the remainder would give 1:60.
        const long seconds = std::lround(show.flightSeconds);
        std::printf("%-8s %ld:%02ld  %u chapters%s\n", shows[i].name, seconds / 60, seconds % 60,
                    unsigned(show.chapters.size()), i == 0 ? "  (the default)" : "");
    }
    return 0;
}

}  // namespace

// Parses the command line, then hands over to one run by mode, whose return value becomes the exit
// code. The runs report most failures by throwing, so the handler at the end is where those turn
// into a message and EXIT_ERROR.
int main(int argc, char** argv)
{
    // Taken first, so that the bench's time to the first picture includes parsing and loading.
    const auto processStart = std::chrono::steady_clock::now();
    CommandLine options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "shadeshow: %s\nTry 'shadeshow --help' for more information.\n", error.c_str());
        return EXIT_USAGE;
    }
    try {
        switch (options.mode) {
        case RunMode::Help:
            std::fputs(USAGE_TEXT, stdout);
            return 0;
        case RunMode::Version:
            std::printf("shadeshow %s\n", SHADESHOW_VERSION);
            return 0;
        case RunMode::Wav:
            return writeWavFromContent(readContent(options), options.wavFile);
        case RunMode::Shows:
            return listShows();
        case RunMode::Chapters:
            return listChapters(options, readContent(options));
        case RunMode::Video:
            // Checked before the content is read, so a build without an encoder says so straight
            // away.
            if (!videoOutputBuilt()) {
                std::fprintf(stderr, "shadeshow: this build has no video output (it was made without FFmpeg's "
                             "libraries)\n");
                return EXIT_ERROR;
            }
            [[fallthrough]];
        case RunMode::Snapshot:
        case RunMode::Bench:
        case RunMode::Record:
            // runHeadless takes options by reference, so it sees the resolved chapter times
            // whichever argument is evaluated first.
            return runHeadless(options, withChapterTimes(options, readContent(options)), processStart);
        case RunMode::Show: {
            // A statement of its own, because C++ does not fix the order in which call arguments
            // are evaluated, and the stamp must be taken before the content is read.
            const FileStamp watched = readFileStamp(options.contentFile);
            return runTerminalShow(options, watched, withChapterTimes(options, readContent(options)));
        }
        }
    } catch (const std::exception& e) {
        // Malformed content ("Wrong Fileversion" among it), an unreadable or
        // unwritable file: one line, and the terminal was never touched or has
        // been handed back by the console's destructor.
        std::fflush(stdout);
        // The pointer form of dynamic_cast gives null for other exceptions instead of throwing.
        // Only a version mismatch leads to a look at the file: binary content is reported as no
        // blob, while text gets the plain message and then the advice to compile it.
        const bool wrongVersion = dynamic_cast<const WrongFileVersion*>(&e) != nullptr;
        if (wrongVersion && !looksLikeSourceText(options.contentFile)) {
            std::fprintf(stderr, "shadeshow: %s: %s is not a content blob; tools/compile_show makes one\n", e.what(),
                         options.contentFile.c_str());
            return EXIT_ERROR;
        }
        std::fprintf(stderr, "shadeshow: %s\n", e.what());
        if (wrongVersion)
            std::fprintf(stderr, "shadeshow: %s looks like a source text; compile it with tools/compile_show\n",
                         options.contentFile.c_str());
        return EXIT_ERROR;
    }
    // Reached only by a mode that no case names, as the cases above all return.
    return 0;
}
