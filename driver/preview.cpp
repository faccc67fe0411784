// Turning --from and --loop into a show span and its warm start.
#include "driver/preview.h"

#include <algorithm>
#include <stdexcept>

ShowSpan showSpan(const CommandLine& options, const Scene& scene)
{
    ShowSpan span;
    const uint32_t flight = flightMilliseconds(scene);
    const std::string flightEnd = "the camera's flight ends at " + millisecondsLabel(flight) + " s";
    // A loop end of 0 or less means no loop. The loop may end exactly where the flight does,
    // whereas --from below must lie before that end.
    if (options.loopEndSeconds > 0.0) {
        span.loopStartMs = wholeMilliseconds(options.loopStartSeconds);
        span.loopEndMs = wholeMilliseconds(options.loopEndSeconds);
        if (span.loopEndMs > flight)
            throw std::runtime_error("--loop: " + flightEnd + ", before " + millisecondsLabel(span.loopEndMs) + " s");
        // Compared in whole milliseconds, so two different times that convert to the same one are
        // refused too.
        if (span.loopStartMs >= span.loopEndMs)
            throw std::runtime_error("--loop: the stretch is shorter than a millisecond");
        span.fromMs = span.loopStartMs;
    }
    // Comes after the loop so that --from replaces the loop's start as the first place shown,
    // while the loop still jumps back to its own start. 0 is a real choice here; a negative value
    // means not given.
    if (options.fromSeconds >= 0.0) {
        span.fromMs = wholeMilliseconds(options.fromSeconds);
        if (span.fromMs >= flight)
            throw std::runtime_error("--from: " + flightEnd + ", before " + millisecondsLabel(span.fromMs) + " s");
    }
    // True only without --from and --loop, so this replaces nothing but the default start.
    if (snapshotsStartLate(options, scene))
        span.fromMs = wholeMilliseconds(options.snapshotSeconds.front());
    return span;
}

bool snapshotsStartLate(const CommandLine& options, const Scene& scene)
{
    // The empty test also guards the front() below. A first time of exactly 300 s is still
    // replayed from the start.
    if (options.mode != RunMode::Snapshot || options.fromSeconds >= 0.0 || options.loopEndSeconds > 0.0 ||
        options.snapshotSeconds.empty())
        return false;
    const double first = options.snapshotSeconds.front();
    // One in the fade-out after the flight is replayed to, however far.
    return first > SNAPSHOT_REPLAY_SECONDS && wholeMilliseconds(first) < flightMilliseconds(scene);
}

void alignToFrames(ShowSpan& span)
{
    // Rounds up in whole steps: with 40 ms, 1001 becomes 1040 and 1000 stays. The loop's bounds
    // are not moved.
    span.fromMs = (span.fromMs + FIXED_STEP_MS - 1) / FIXED_STEP_MS * FIXED_STEP_MS;
}

WarmUp warmUpFor(const CommandLine& options, const ShowSpan& span, Scene& scene, Song& song, TextDisplay& display,
                 ShowPlatform& floatingPointMode)
{
    PictureRequest picture = options.picture;
    // The replacement covers the cells as well: half cells asked for without a fixed size are
    // warmed up as shade.
    if (picture.size != SizeMode::Fixed)
        picture = PictureRequest{SizeMode::Fixed, 80, 50, CellMode::Shade};
    // A budget of 0 is how the late snapshots go without a replay.
    const double budget = snapshotsStartLate(options, scene) ? 0.0 : options.replaySeconds;
    return warmUp(scene, song, display, floatingPointMode, picture, options.threads, span.fromMs, budget);
}

std::string startNotice(const CommandLine& options, const Scene& scene, const WarmUp& warmUp, uint32_t fromMs)
{
    std::string notice = warmUpNotice(warmUp, fromMs);
    // The reason is only added to a notice that exists; an empty one stays empty.
    if (!notice.empty() && snapshotsStartLate(options, scene))
        notice += " (a snapshot replays at most the first " +
                  millisecondsLabel(wholeMilliseconds(SNAPSHOT_REPLAY_SECONDS)) + " s of a show; --from 0 replays all)";
    return notice;
}

uint32_t songStartFrame(const CommandLine& options)
{
    // The first time that is not negative wins. 2.5 s gives frame 110250; the cap of 4.0e9 keeps
    // the double within uint32_t, outside which the conversion is undefined.
    const double seconds = options.fromSeconds >= 0.0        ? options.fromSeconds
                           : options.loopStartSeconds >= 0.0 ? options.loopStartSeconds
                                                             : 0.0;
    // Stereo frames of 44.1 kHz; a time past the song's end is cut there.
    return uint32_t(std::min(seconds * 44100.0, 4.0e9));
}
