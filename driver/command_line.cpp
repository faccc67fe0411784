/*
 * Turns the argument list into a CommandLine, or into one line of error text. A single pass
 * collects the raw values, and the checks follow once the mode is settled, since many of them ask
 * whether an option fits the mode; the options may therefore come in any order. A time may be a
 * number or a chapter name. A name is kept as text with its seconds at -1 until the show is
 * loaded, and checkTimeOrder() then has to wait until the names are resolved. A false return can
 * leave the result partly filled.
 */
#include "driver/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "assets/builtin_shows.h"
#include "content/chapters.h"
#include "driver/show.h"
#include "video/video_format.h"

// The ranges in this text are typed by hand, while the error messages for --threads and --max-fps
// build theirs from MAX_SHOW_THREADS and MAX_FRAME_CAP. A change to either constant has to be
// repeated here.
const char* const USAGE_TEXT =
    "Usage: shadeshow [OPTION]...\n"
    "A ray-traced show with music for the text terminal. Escape ends it.\n"
    "\n"
    "Options:\n"
    "  --size=SIZE          auto (default), fit or COLSxROWS (20x10 to 400x150):\n"
    "                       fit fills the terminal and follows its size; COLSxROWS\n"
    "                       renders that many cells, centred in a larger terminal;\n"
    "                       auto shows the designed 80x50 picture when the terminal\n"
    "                       is exactly 80 x 50 cells, else fits\n"
    "  --cells=CELLS        shade (default): one sample per cell, a shade glyph over\n"
    "                       two of the 16 colours, as designed; half: two samples per\n"
    "                       cell, an upper half block in two exact colours (the\n"
    "                       nearest of the 16 with --colors=16)\n"
    "  --colors=MODE        auto (default), 16 or truecolor; auto picks truecolor when\n"
    "                       COLORTERM is truecolor or 24bit (on Windows: in\n"
    "                       Windows Terminal)\n"
    "  --console=PATH       on Windows: auto (default), vt or classic; vt draws with\n"
    "                       escape sequences (half cells, 24-bit colour), classic\n"
    "                       with the console's own cells and 16 colours, as designed;\n"
    "                       auto takes vt in Windows Terminal or for a look only vt\n"
    "                       shows, where the console accepts it\n"
    "  --show NAME          play the built-in show NAME (default: tour, the first);\n"
    "                       works with every mode below\n"
    "  --shows              list the built-in shows: name, length and chapters\n"
    "  --content FILE       show the content blob FILE instead of a built-in one\n"
    "  --chapters           list the show's chapters (with --content, that show's):\n"
    "                       their names and start times, in m:ss and seconds\n"
    "  --from=S             start the show at S seconds of show time, or at the start\n"
    "                       of the chapter named S: camera, lights and music from\n"
    "                       there, the exposure as a run from the start would have\n"
    "                       it (replayed when that takes under a second, else\n"
    "                       warmed up at S, and said so); also for --snapshot,\n"
    "                       --record and --video\n"
    "  --replay=S           with --from or --loop: replay the show's beginning for\n"
    "                       at most S seconds to find the exposure there (default\n"
    "                       1; 0 always warms up at the start time)\n"
    "  --loop=A,B           play the stretch from A to B over and over, picture and\n"
    "                       music, to work on one part of the show; A and B are\n"
    "                       seconds or chapter names (a chapter's start);\n"
    "                       --loop=NAME plays that chapter over and over\n"
    "  --watch              with --content: load FILE again whenever it changes\n"
    "                       (compile_show --watch rewrites it) and go on at the same\n"
    "                       show time; a broken FILE is reported in the title and\n"
    "                       after the show, and the running show goes on; --loop's\n"
    "                       chapter names are looked up again in the new FILE\n"
    "  --threads=N          share each frame among N threads, 1 to 4 (default: one\n"
    "                       per core, at most 4); the pictures are the same\n"
    "  --max-fps=N          draw at most N frames a second in the terminal, 1 to 1000\n"
    "                       (default 60: a terminal shows no more); 0 draws as many\n"
    "                       as the machine can\n"
    "  --snapshot S[,S...] --out DIR\n"
    "                       run the show without a terminal at 25 frames per second of\n"
    "                       show time and write DIR/snapshot-S.png (the screen) and\n"
    "                       DIR/render-S.png (the raw render) at each time S in seconds\n"
    "                       or a chapter's name, its start (the files give seconds);\n"
    "                       80x50 shade cells unless --size COLSxROWS and --cells say;\n"
    "                       a first time past 300 s starts there, warmed up as --from\n"
    "                       does it, unless --from says where to start\n"
    "  --bench              run the whole show without a terminal and print how long\n"
    "                       each phase of a frame takes (sizes as for --snapshot)\n"
    "  --record FILE [--fps N]\n"
    "                       write the show as an asciicast v2 terminal recording, made\n"
    "                       without a terminal at N frames per second of show time\n"
    "                       (1 to 100, default 25): the bytes the terminal is sent,\n"
    "                       for asciinema play (sizes as for --snapshot)\n"
    "  --wav FILE           write the music as a 16-bit stereo 44.1 kHz WAV file\n"
    "  --quiet              print nothing while starting up (the colour table's and\n"
    "                       the tree's progress lines)\n"
    "  --help               show this help\n"
    "  --version            show the version\n"
    "\n"
    "Authoring in two terminals:\n"
    "  terminal 1           compile_show --watch scene.txt score.txt out.bin\n"
    "                       (compiles again on every save)\n"
    "  terminal 2           shadeshow --content out.bin --watch --from 46\n"
    "                       or --loop 46,60 (shows each new blob at once)\n";

namespace {

// The value of an option given as --name=value or as --name value.
bool optionValue(std::string_view arg, std::string_view name, int& i, int argc, const char* const* argv,
                 std::string& value, bool& matched)
{
    // The return value alone is ambiguous: false means that the argument is another option, or
    // that its value is missing. matched tells the two apart, so the caller must test it first.
    matched = false;
    if (arg == name) {
        matched = true;
        if (i + 1 >= argc)
            return false;
        // Stepping i makes the caller's loop skip the value. It is taken whatever it looks like:
        // in --from --loop the word --loop becomes the value of --from.
        value = argv[++i];
        return true;
    }
    // The character after the name must be '=', so --show does not match --shows. For --size=80x50
    // the name has 6 characters, arg[6] is '=' and the value starts at 7.
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
        matched = true;
        value = std::string(arg.substr(name.size() + 1));
        return true;
    }
    return false;
}

// One time in seconds, at most 1e6 (11 days): a plain or decimal number.
bool parseOneTime(const std::string& text, double& seconds)
{
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so end must have reached the terminator:
    // 46.5 passes and 46s does not. The words nan and inf are read as numbers but fail the range
    // test. seconds is written even when the answer is false.
    seconds = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && seconds >= 0.0 && seconds <= 1e6;
}

// A time given as seconds, or else as a chapter's name to be resolved once the
// show is loaded; false for text that is neither (a negative number).
bool parseTimeOrChapter(const std::string& text, double& seconds, std::string& chapter)
{
    // Numbers come first: text that reads as a time in range is never treated as a chapter's name.
    if (parseOneTime(text, seconds))
        return true;
    // parseOneTime() may have left a refused value such as -5 here. -1 stands for a time not known
    // yet.
    seconds = -1.0;
    if (!chapterNameProblem(text).empty())
        return false;
    chapter = text;
    return true;
}

// --snapshot's comma-separated times: seconds, sorted, and chapter names
// apart, in the order given.
bool parseSnapshotTimes(std::string_view list, CommandLine& result)
{
    // For 10,Tunnel,20.5 the three passes add 10 to the seconds, Tunnel to the names and 20.5 to
    // the seconds. A comma at the very end leaves an empty rest, which ends the loop without an
    // error.
    while (!list.empty()) {
        const size_t comma = list.find(',');
        double seconds = -1.0;
        std::string chapter;
        if (!parseTimeOrChapter(std::string(list.substr(0, comma)), seconds, chapter))
            return false;
        if (chapter.empty())
            result.snapshotSeconds.push_back(seconds);
        else
            result.snapshotChapters.push_back(chapter);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    // checkTimeOrder() compares only the first entry with --from, so it relies on this order.
    std::sort(result.snapshotSeconds.begin(), result.snapshotSeconds.end());
    return !result.snapshotSeconds.empty() || !result.snapshotChapters.empty();
}

// --loop A,B or --loop NAME.
bool parseLoop(const std::string& loop, CommandLine& result, std::string& error)
{
    const size_t comma = loop.find(',');
    bool parsed = false;
    // Without a comma the text must pass as a chapter's name; it is not tried as a time, since a
    // lone time would give no end. resolveLoop() later takes the end from the chapter itself.
    if (comma == std::string::npos) {
        parsed = chapterNameProblem(loop).empty();
        if (parsed) {
            result.loopStartChapter = loop;
            result.loopOneChapter = true;
        }
    } else {
        // Each half may be of either kind, so 46,Tunnel mixes a time with a name.
        parsed = parseTimeOrChapter(loop.substr(0, comma), result.loopStartSeconds, result.loopStartChapter) &&
                 parseTimeOrChapter(loop.substr(comma + 1), result.loopEndSeconds, result.loopEndChapter);
    }
    if (!parsed)
        error = "--loop needs two show times A,B in seconds or chapter names, e.g. 46,60, or one chapter's name, "
                "not '" + loop + "'";
    return parsed;
}

// "46" for seconds given as such, "'Tunnel' (76.8 s)" for a chapter's.
std::string timeText(double seconds, const std::string& chapter)
{
    std::ostringstream text;
    // A stream prints up to six significant digits and no trailing zeros: 46.0 becomes 46 and 76.8
    // stays 76.8.
    text << seconds;
    return chapter.empty() ? text.str() : "'" + chapter + "' (" + text.str() + " s)";
}

// --from, --loop and --watch: where the show starts, what it repeats, what it reloads.
bool parsePreview(const std::string& from, const std::string& loop, const std::string& replay, CommandLine& result,
                  std::string& error)
{
    // The mode has to be final by now, because --record may stand after --from on the command
    // line. parseCommandLine() therefore calls this only after its loop.
    const bool show = result.mode == RunMode::Show;
    if (!replay.empty()) {
        if (from.empty() && loop.empty()) {
            error = "--replay is used with --from or --loop";
            return false;
        }
        // parseOneTime() allows up to 1e6, so the tighter limit of one hour is tested on top of
        // it. 0 is valid.
        if (!parseOneTime(replay, result.replaySeconds) || result.replaySeconds > 3600.0) {
            error = "--replay needs seconds from 0 to 3600, not '" + replay + "'";
            return false;
        }
    }
    if (!from.empty()) {
        if (!show && result.mode != RunMode::Snapshot && result.mode != RunMode::Record &&
            result.mode != RunMode::Video) {
            error = "--from is used with the show in a terminal, --snapshot, --record or --video";
            return false;
        }
        if (!parseTimeOrChapter(from, result.fromSeconds, result.fromChapter)) {
            error = "--from needs a show time in seconds, e.g. 46 or 46.5, or a chapter's name, not '" + from + "'";
            return false;
        }
    }
    if (!loop.empty()) {
        if (!show) {
            error = "--loop is only used with the show in a terminal";
            return false;
        }
        if (!parseLoop(loop, result, error))
            return false;
    }
    // --watch needs both a show in a terminal and a file. When both are lacking, the message names
    // the file.
    if (result.watch && (!show || result.contentFile.empty())) {
        error = result.contentFile.empty() ? "--watch needs --content FILE, the file to watch"
                                           : "--watch is only used with the show in a terminal";
        return false;
    }
    return true;
}

// --max-fps: the show in a terminal alone has frames to pace.
bool parseFrameCap(const std::string& value, CommandLine& result, std::string& error)
{
    if (result.mode != RunMode::Show) {
        error = "--max-fps is only used with the show in a terminal";
        return false;
    }
    // Length and digits are tested before atoi() runs, so the number cannot overflow and a sign is
    // refused. 0060 is taken as 60, but 00060 is too long. A MAX_FRAME_CAP above 9999 would need a
    // longer limit here.
    if (value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos ||
        uint32_t(std::atoi(value.c_str())) > MAX_FRAME_CAP) {
        error = "--max-fps needs a whole number of frames per second from 1 to " + std::to_string(MAX_FRAME_CAP) +
                ", or 0 for no cap, not '" + value + "'";
        return false;
    }
    result.maxFramesPerSecond = uint32_t(std::atoi(value.c_str()));
    return true;
}

// --video's file, --cell-pixels and --to.
bool parseVideo(const std::string& cellPixels, const std::string& to, CommandLine& result, std::string& error)
{
    const bool video = result.mode == RunMode::Video;
    // This has to come before the early return below, which would otherwise let both options pass
    // unnoticed in other modes.
    if (!video && (!cellPixels.empty() || !to.empty())) {
        error = std::string(!cellPixels.empty() ? "--cell-pixels" : "--to") + " is only used with --video";
        return false;
    }
    if (!video)
        return true;
    // The format found is not kept: the call serves to refuse a wrong file ending while the
    // arguments are still being checked.
    VideoFormat format;
    if (!videoFormatOf(result.videoFile, format)) {
        error = "--video " + result.videoFile + ": the file name must end in " + VIDEO_EXTENSIONS_TEXT;
        return false;
    }
    if (!cellPixels.empty()) {
        unsigned width = 0, height = 0;
        char end = 0;
        // The final %c catches leftovers: 12x24 converts two fields and passes, while 12x24px
        // converts three and is refused.
        if (std::sscanf(cellPixels.c_str(), "%ux%u%c", &width, &height, &end) != 2 || width < 2 || width > 64 ||
            height < 2 || height > 128) {
            error = "--cell-pixels needs WxH, 2x2 to 64x128 pixels a cell, e.g. 12x24, not '" + cellPixels + "'";
            return false;
        }
        result.cellPixelWidth = width;
        result.cellPixelHeight = height;
    }
    // A name passes here with toSeconds at -1 and waits in toChapter; whether the end comes after
    // the start is left to checkTimeOrder().
    if (!to.empty() && !parseTimeOrChapter(to, result.toSeconds, result.toChapter)) {
        error = "--to needs a show time in seconds, e.g. 60 or 60.5, or a chapter's name, not '" + to + "'";
        return false;
    }
    return true;
}

// --show: a built-in show by name; --content names a file instead.
bool parseShowChoice(const CommandLine& result, std::string& error)
{
    if (result.showName.empty())
        return true;
    // The first conflict in the chain gives the message. The result is read from error itself, so
    // error has to be empty on entry.
    if (!result.contentFile.empty())
        error = "--show picks a built-in show and --content a file: give one of them";
    else if (result.mode == RunMode::Shows)
        error = "--shows lists every built-in show; --show is not used with it";
    else if (!findBuiltinShow(result.showName))
        error = "--show: no built-in show '" + result.showName + "'; there are " + builtinShowNames();
    return error.empty();
}

}  // namespace

// --loop NAME is covered by loopStartChapter. resolveChapterTimes() clears only the snapshot
// names, so for the other options this stays true after their times have been filled in.
bool namesChapters(const CommandLine& options)
{
    return !options.fromChapter.empty() || !options.toChapter.empty() || !options.loopStartChapter.empty() ||
           !options.loopEndChapter.empty() || !options.snapshotChapters.empty();
}

bool checkTimeOrder(const CommandLine& o, std::string& error)
{
    // These texts are for the messages alone. They show a chapter's name with its seconds, which
    // is why the names are kept after they are resolved.
    const std::string from = timeText(o.fromSeconds, o.fromChapter);
    const std::string loop = o.loopOneChapter
                                 ? timeText(o.loopStartSeconds, o.loopStartChapter)
                                 : timeText(o.loopStartSeconds, o.loopStartChapter) + "," +
                                       timeText(o.loopEndSeconds, o.loopEndChapter);
    // A negative time counts as not given. Without --from, --to is measured against 0, so --to 0
    // is refused.
    const bool hasFrom = o.fromSeconds >= 0.0;
    // The tests form one chain, so the first broken rule gives the message, and the test of --from
    // against the loop can rely on a stretch that ends after it starts. The loop's end is not part
    // of it: with --loop 46,60 a --from of 46 passes and 60 is refused. As in parseShowChoice(),
    // error must be empty on entry.
    if (hasFrom && !o.snapshotSeconds.empty() && o.snapshotSeconds.front() < o.fromSeconds)
        error = "--snapshot times cannot come before --from " + from;
    else if (o.loopEndSeconds >= 0.0 && !(o.loopStartSeconds < o.loopEndSeconds))
        error = "--loop " + loop + ": the stretch must end after it starts";
    else if (o.loopEndSeconds >= 0.0 && hasFrom && (o.fromSeconds < o.loopStartSeconds || o.fromSeconds >= o.loopEndSeconds))
        error = "--from " + from + " lies outside --loop " + loop;
    else if (o.toSeconds >= 0.0 && o.toSeconds <= std::max(o.fromSeconds, 0.0))
        error = "--to " + timeText(o.toSeconds, o.toChapter) + " must come after the start" +
                (hasFrom ? " at --from " + from : std::string(" of the show"));
    return error.empty();
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& result, std::string& error)
{
    result = CommandLine();
    std::string snapshotList;
    // size and cells start with a real value, so an option left out goes through the same parser
    // as one typed in. The empty strings below stand for options not given.
    std::string size = "auto";
    std::string cells = "shade";
    std::string framesPerSecond;
    std::string threads;
    std::string frameCap;
    std::string from;
    std::string loop;
    std::string replay;
    std::string cellPixels;
    std::string to;
    bool modeSet = false;
    // Naming the same mode twice is accepted, two different modes are not. modeSet is separate
    // because result.mode alone cannot tell a chosen mode from the initial one.
    auto setMode = [&](RunMode mode) {
        if (modeSet && result.mode != mode) {
            error = "--snapshot, --bench, --record, --video, --wav, --chapters and --shows cannot be combined";
            return false;
        }
        modeSet = true;
        result.mode = mode;
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string value;
        bool matched = false;
        // Help and version end the parse at once: later arguments are not read and none of the
        // checks below run. An unknown option standing before them is still reported first.
        if (arg == "--help" || arg == "-h") {
            result.mode = RunMode::Help;
            return true;
        }
        if (arg == "--version") {
            result.mode = RunMode::Version;
            return true;
        }
        // Options without a value compare the whole argument, so --watch=1 falls through to the
        // unknown option error.
        if (arg == "--watch") {
            result.watch = true;
            continue;
        }
        if (arg == "--quiet") {
            result.quiet = true;
            continue;
        }
        if (arg == "--bench" || arg == "--chapters" || arg == "--shows") {
            if (!setMode(arg == "--bench" ? RunMode::Bench : arg == "--chapters" ? RunMode::Chapters : RunMode::Shows))
                return false;
            continue;
        }
        // One row for each option that takes a value: where its text goes and, if setsMode is
        // true, the mode it selects. In the other rows mode is a filler that is not read.
        struct Valued {
            const char* name;
            std::string* target;
            RunMode mode;
            bool setsMode;
        };
        const Valued valued[] = {
            {"--colors", &result.colours, RunMode::Show, false},
            {"--console", &result.console, RunMode::Show, false},
            {"--size", &size, RunMode::Show, false},
            {"--cells", &cells, RunMode::Show, false},
            {"--content", &result.contentFile, RunMode::Show, false},
            {"--show", &result.showName, RunMode::Show, false},
            {"--snapshot", &snapshotList, RunMode::Snapshot, true},
            {"--out", &result.outputDirectory, RunMode::Show, false},
            {"--wav", &result.wavFile, RunMode::Wav, true},
            {"--record", &result.recordFile, RunMode::Record, true},
            {"--video", &result.videoFile, RunMode::Video, true},
            {"--cell-pixels", &cellPixels, RunMode::Show, false},
            {"--to", &to, RunMode::Show, false},
            {"--fps", &framesPerSecond, RunMode::Show, false},
            {"--threads", &threads, RunMode::Show, false},
            {"--max-fps", &frameCap, RunMode::Show, false},
            {"--from", &from, RunMode::Show, false},
            {"--loop", &loop, RunMode::Show, false},
            {"--replay", &replay, RunMode::Show, false},
        };
        bool handled = false;
        for (const Valued& option : valued) {
            const bool ok = optionValue(arg, option.name, i, argc, argv, value, matched);
            if (!matched)
                continue;
            // An empty value, as in --from=, must be refused here: the checks after the loop would
            // take it for an option that was not given.
            if (!ok || value.empty()) {
                error = std::string(option.name) + " needs a value";
                return false;
            }
            *option.target = value;
            // The value has already been stored, and a repeated option overwrites it: --from 10
            // --from 20 leaves 20.
            if (option.setsMode && !setMode(option.mode))
                return false;
            handled = true;
            break;
        }
        if (!handled) {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        }
    }
    if (!parseShowChoice(result, error))
        return false;
    // The initial value passes through this test too, so CommandLine has to start with one of the
    // three words. The same holds for --console below.
    if (result.colours != "auto" && result.colours != "16" && result.colours != "truecolor") {
        error = "--colors must be auto, 16 or truecolor, not '" + result.colours + "'";
        return false;
    }
    if (result.console != "auto" && result.console != "vt" && result.console != "classic") {
        error = "--console must be auto, vt or classic, not '" + result.console + "'";
        return false;
    }
    if (!parsePictureSize(size, result.picture, error) || !parseCellMode(cells, result.picture, error))
        return false;
    const bool headless = result.mode == RunMode::Snapshot || result.mode == RunMode::Bench ||
                          result.mode == RunMode::Record || result.mode == RunMode::Video;
    if (headless && result.picture.size == SizeMode::Fit) {
        error = "--snapshot, --bench, --record and --video have no terminal to fit: give --size COLSxROWS";
        return false;
    }
    // Auto would choose by the terminal's size, and these modes have none. Fit was refused just
    // above, so neither of the two reaches a headless run.
    if (headless && result.picture.size == SizeMode::Auto)
        result.picture.size = SizeMode::Fixed;  // 80 x 50
    if (result.mode == RunMode::Snapshot) {
        if (!parseSnapshotTimes(snapshotList, result)) {
            error = "--snapshot needs show times in seconds or chapter names separated by commas, e.g. "
                    "10,Tunnel,20.5, not '" + snapshotList + "'";
            return false;
        }
        if (result.outputDirectory.empty()) {
            error = "--snapshot needs --out DIR";
            return false;
        }
    } else if (!result.outputDirectory.empty()) {
        error = "--out is only used with --snapshot";
        return false;
    }
    // Set before --fps is looked at, so that a rate given there replaces it. --record without
    // --fps keeps the rate CommandLine starts with.
    if (result.mode == RunMode::Video)
        result.framesPerSecond = DEFAULT_VIDEO_FPS;
    if (!framesPerSecond.empty()) {
        if (result.mode != RunMode::Record && result.mode != RunMode::Video) {
            error = "--fps is only used with --record and --video";
            return false;
        }
        // Three digits bound the number before atoi() reads it. 0 is refused here, whereas
        // --max-fps takes it to mean no cap.
        if (framesPerSecond.size() > 3 || framesPerSecond.find_first_not_of("0123456789") != std::string::npos ||
            std::atoi(framesPerSecond.c_str()) < 1 || std::atoi(framesPerSecond.c_str()) > 100) {
            error = "--fps needs a whole number of frames per second from 1 to 100, not '" + framesPerSecond + "'";
            return false;
        }
        result.framesPerSecond = uint32_t(std::atoi(framesPerSecond.c_str()));
    }
    if (!threads.empty()) {
        if (result.mode == RunMode::Wav) {
            error = "--threads is not used with --wav";
            return false;
        }
        // One character is compared directly, so 0, 12 and 04 are all refused. This works only
        // while MAX_SHOW_THREADS is at most 9, since '0' + 10 is no longer a digit.
        if (threads.size() > 1 || threads[0] < '1' || threads[0] > char('0' + MAX_SHOW_THREADS)) {
            error = "--threads needs a whole number from 1 to " + std::to_string(MAX_SHOW_THREADS) + ", not '" +
                    threads + "'";
            return false;
        }
        result.threads = uint32_t(threads[0] - '0');
    }
    // Both have to run before the order check below, which compares the start and loop times
    // stored by the first with the end time stored by the second.
    if (!parsePreview(from, loop, replay, result, error) || !parseVideo(cellPixels, to, result, error))
        return false;
    // Chapter names wait for the show's chapters, and the order with them.
    if (!namesChapters(result) && !checkTimeOrder(result, error))
        return false;
    // Without --max-fps the cap keeps its initial value. Passing only non-empty text matters,
    // because parseFrameCap() would read an empty one as 0.
    return !frameCap.empty() ? parseFrameCap(frameCap, result, error) : true;
}
