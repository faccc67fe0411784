// Reloading the content file between passes.
#include "driver/content_reload.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "bsp/prepare_geometry.h"
#include "content/scene.h"
#include "driver/chapter_times.h"
#include "driver/on_screen_line.h"
#include "driver/animation.h"
#include "driver/exposure_replay.h"
#include "driver/seek.h"
#include "driver/startup.h"
#include "music/song.h"
#include "music/song_stream.h"
#include "music/synthesiser.h"
#include "platform/content_file.h"
#include "platform/floating_point_mode.h"
#include "platform/show_platform.h"

namespace {

struct StreamCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// Why a blob that loaded cannot take the running one's place with the
// stretch `span` loops: the show would end under the user's eyes.
std::string unfitReason(const ShowContext& c, const ShowState& s, const ShowSpan& span, const Scene& scene,
                        const std::string& path)
{
    const uint32_t flight = flightMilliseconds(scene);
    const uint32_t needed = span.loopEndMs > 0 ? span.loopEndMs : showTimeAt(s.clock, c.platform.tickCount());
    if (needed <= flight)
        return {};
    return path + ": its flight ends at " + millisecondsLabel(flight) + " s, before " + millisecondsLabel(needed) +
           (span.loopEndMs > 0 ? " s, the end of --loop" : " s, the show time now");
}

// A loop given by chapter names takes the stretch they give in the new
// scene. Where they give none (a name gone, a stretch turned around), span
// keeps the stretch it had and the line returned says so; else it is empty.
std::string followLoopChapters(const CommandLine& loop, const Scene& scene, ShowSpan& span)
{
    if (loop.loopStartChapter.empty() && loop.loopEndChapter.empty())
        return {};
    const std::string kept = "Loop kept at " + millisecondsLabel(span.loopStartMs) + "-" +
                             millisecondsLabel(span.loopEndMs) + " s: ";
    for (const std::string* name : {&loop.loopStartChapter, &loop.loopEndChapter})
        if (!name->empty() && !findChapter(scene.chapters, *name))
            return kept + "no chapter '" + *name + "' now";
    double start = 0.0, end = 0.0;
    std::string error;
    if (!resolveLoop(loop, showChaptersOf(scene), start, end, error))
        return kept + error;
    const uint32_t startMs = wholeMilliseconds(start);
    const uint32_t endMs = wholeMilliseconds(end);
    if (startMs >= endMs)
        return kept + "the stretch would now end before it starts";
    span.loopStartMs = startMs;
    span.loopEndMs = endMs;
    return {};
}

}  // namespace

ContentWatch::ContentWatch(std::string file, const FileStamp& shown) : path(std::move(file)), stamp(shown) {}

void buildContent(const std::vector<uint8_t>& blob, Scene& scene, Song& song)
{
    setDefaultFloatingPointMode();
    loadContent(blob.data(), uint32_t(blob.size()), scene, song);
    song.pcm = SongSamples(synthesiseSong(song));
    const std::unique_ptr<std::FILE, StreamCloser> quiet(openDiscardingStream());
    BuildOptions options;
    options.progress = quiet.get();
    if (options.progress == nullptr)
        throw std::runtime_error("cannot open the null device for the tree's progress");
    prepareGeometry(scene, options);
}

void swapInContent(ShowContext& c, ShowState& s, Scene& scene, Song& song)
{
    const uint32_t now = c.platform.tickCount();
    uint32_t showTime = showTimeAt(s.clock, now);
    if (c.span.loopEndMs > 0 && (showTime < c.span.loopStartMs || showTime >= c.span.loopEndMs))
        showTime = c.span.loopStartMs;
    // The old song may still be in the making: its filler stops before its
    // samples go. The new song is whole.
    if (c.songStream) {
        c.songStream->stop();
        c.songStream = nullptr;
        c.audio.finalEnd = nullptr;
    }
    std::swap(c.scene, scene);
    std::swap(c.song, song);
    dropExposureReplay(s);  // made of the old scene
    s.picture.layout = PictureLayout();  // the new scene's render image takes the picture's size
    updateLights(c.scene, pathTimeAt(showTime));
    // The device lets go of the old samples when it takes the new ones.
    seekTo(c, s, showTime, now, SeekExposure::Keep);
}

void ContentWatch::betweenPasses(ShowContext& c, ShowState& s)
{
    const uint32_t now = c.platform.tickCount();
    if (looked && int32_t(now - nextLookTick) < 0)
        return;
    looked = true;
    nextLookTick = now + WATCH_INTERVAL_MS;
    const FileStamp seen = readFileStamp(path);
    if (seen == stamp || !seen.exists)
        return;
    stamp = seen;
    Scene scene(1, 1);
    Song song;
    ShowSpan span = c.span;
    std::string loopNote;
    std::string failure;
    try {
        buildContent(readContentFile(path), scene, song);
        loopNote = followLoopChapters(commandLine, scene, span);
        failure = unfitReason(c, s, span, scene, path);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    c.platform.setShowFloatingPointMode();
    if (!failure.empty()) {
        // A file still being written fails too; it is judged once it stands still.
        if (!(readFileStamp(path) == seen))
            return;
        s.title.note = "[" + failure + "]";
        standingRefusal = failure;
        showTitle(c, s);
        // A title bar may cut the note short or not be shown at all.
        showLine(s.player.line, "Reload refused: " + failure, c.platform.tickCount(), REFUSAL_LINE_MS);
        return;
    }
    c.span = span;
    swapInContent(c, s, scene, song);
    if (!loopNote.empty())
        showLine(s.player.line, loopNote, c.platform.tickCount(), REFUSAL_LINE_MS);
    reloads += 1;
    standingRefusal.clear();
    if (!s.title.note.empty()) {
        s.title.note.clear();
        showTitle(c, s);
    }
}
