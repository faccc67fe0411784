/*
 * Replaces chapter names in the options by show times once a show's chapters are known, and prints
 * the chapter list. Names go through resolve() and their start times are rounded to the
 * millisecond, so a name means the same moment in each option. resolveChapterTimes() edits the
 * options and ends with checkTimeOrder(), whereas resolveLoop() leaves them untouched, so the
 * loop's names can be looked up again in another show.
 */
#include "driver/chapter_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/scene.h"
#include "driver/show.h"
#include "driver/startup.h"
#include "music/song.h"

namespace {

// A time as the show's millisecond clock has it: 76.8 where a chapter's float
// start holds 76.8000031, so that --snapshot 76.8 is not before --from Tunnel.
double onTheClock(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

double startSeconds(const Chapter& chapter) { return onTheClock(chapter.startSeconds); }

std::string secondsText(double seconds) { return millisecondsLabel(uint32_t(std::lround(seconds * 1000.0))); }

bool resolve(const char* option, const std::string& name, const Chapters& chapters, const Chapter*& found,
             std::string& error)
{
    // An option without a name succeeds with found null, which tells the caller to keep the
    // seconds it already has.
    found = nullptr;
    if (name.empty())
        return true;
    found = findChapter(chapters, name);
    if (found)
        return true;
    error = std::string(option) + ": '" + name + "' is " +
            (chapters.empty() ? "no time in seconds, and this show names no chapters"
                              : "no chapter of this show, whose chapters are " + chapterNameList(chapters));
    return false;
}

}  // namespace

ShowChapters readShowChapters(const uint8_t* blob, uint32_t size)
{
    Scene scene;
    Song song;
    // Scene and song are loaded by one call, so the song is read as well, though only the scene is
    // used.
    loadContent(blob, size, scene, song);
    return showChaptersOf(scene);
}

ShowChapters showChaptersOf(const Scene& scene)
{
    return {scene.chapters, flightMilliseconds(scene) / 1000.0};
}

bool resolveLoop(const CommandLine& options, const ShowChapters& show, double& start, double& end, std::string& error)
{
    const Chapter *first, *last;
    if (!resolve("--loop", options.loopStartChapter, show.chapters, first, error) ||
        !resolve("--loop", options.loopEndChapter, show.chapters, last, error))
        return false;
    start = first ? startSeconds(*first) : options.loopStartSeconds;
    // parseLoop() sets loopOneChapter only together with loopStartChapter, so first is not null
    // where it is dereferenced. last is null in that form, which gives no second name.
    end = last                     ? startSeconds(*last)
          : options.loopOneChapter ? onTheClock(chapterEnd(show.chapters, *first, show.flightSeconds))
                                   : options.loopEndSeconds;
    return true;
}

bool resolveChapterTimes(CommandLine& options, const ShowChapters& show, std::string& error)
{
    const Chapter *from, *to;
    double loopStart, loopEnd;
    if (!resolve("--from", options.fromChapter, show.chapters, from, error) ||
        !resolve("--to", options.toChapter, show.chapters, to, error) ||
        !resolveLoop(options, show, loopStart, loopEnd, error))
        return false;
    options.loopStartSeconds = loopStart;
    options.loopEndSeconds = loopEnd;
    for (const std::string& name : options.snapshotChapters) {
        const Chapter* snapshot = nullptr;
        if (!resolve("--snapshot", name, show.chapters, snapshot, error))
            return false;
        options.snapshotSeconds.push_back(startSeconds(*snapshot));
    }
    // Clearing the names keeps a second call from adding their times twice. The sort has to come
    // before checkTimeOrder(), which takes the front entry as the earliest.
    options.snapshotChapters.clear();
    std::sort(options.snapshotSeconds.begin(), options.snapshotSeconds.end());
    // The name stays in fromChapter, so that checkTimeOrder() can quote it beside its seconds.
    if (from)
        options.fromSeconds = startSeconds(*from);
    if (to)
        options.toSeconds = startSeconds(*to);
    return checkTimeOrder(options, error);
}

std::string chapterListing(const ShowChapters& show, const std::string& name)
{
    if (show.chapters.empty())
        return name + " names no chapters\n";
    std::string text = "Chapters of " + name + ":\n";
    char line[128];
    for (const Chapter& chapter : show.chapters) {
        // Only the two time columns go through the fixed buffer; the name is appended to the
        // string, so its length is not limited by it.
        std::snprintf(line, sizeof line, "%6s %9s s  ", minutesAndSeconds(startSeconds(chapter)).c_str(),
                      secondsText(chapter.startSeconds).c_str());
        text += line + chapter.name + "\n";
    }
    std::snprintf(line, sizeof line, "%6s %9s s  the camera's flight ends; the picture fades out\n",
                  minutesAndSeconds(show.flightSeconds).c_str(), secondsText(show.flightSeconds).c_str());
    return text + line;
}
