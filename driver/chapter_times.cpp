#include "driver/chapter_times.h"

#include <cmath>
#include <cstdio>

#include "content/scene.h"
#include "driver/show.h"
#include "driver/startup.h"
#include "music/song.h"

namespace {

std::string secondsText(double seconds) { return millisecondsLabel(uint32_t(std::lround(seconds * 1000.0))); }

bool resolve(const char* option, const std::string& name, const Chapters& chapters, const Chapter*& found,
             std::string& error)
{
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
    loadContent(blob, size, scene, song);
    return {std::move(scene.chapters), flightMilliseconds(scene) / 1000.0};
}

bool resolveChapterTimes(CommandLine& options, const ShowChapters& show, std::string& error)
{
    const Chapter *from, *to, *loopStart, *loopEnd;
    if (!resolve("--from", options.fromChapter, show.chapters, from, error) ||
        !resolve("--to", options.toChapter, show.chapters, to, error) ||
        !resolve("--loop", options.loopStartChapter, show.chapters, loopStart, error) ||
        !resolve("--loop", options.loopEndChapter, show.chapters, loopEnd, error))
        return false;
    if (from)
        options.fromSeconds = from->startSeconds;
    if (to)
        options.toSeconds = to->startSeconds;
    if (loopStart)
        options.loopStartSeconds = loopStart->startSeconds;
    if (loopEnd)
        options.loopEndSeconds = loopEnd->startSeconds;
    else if (loopStart && options.loopEndSeconds < 0.0)
        options.loopEndSeconds = chapterEnd(show.chapters, *loopStart, show.flightSeconds);
    return checkTimeOrder(options, error);
}

std::string chapterListing(const ShowChapters& show, const std::string& name)
{
    if (show.chapters.empty())
        return name + " names no chapters\n";
    std::string text = "Chapters of " + name + ":\n";
    char line[128];
    for (const Chapter& chapter : show.chapters) {
        std::snprintf(line, sizeof line, "%6s %9s s  ", minutesAndSeconds(chapter.startSeconds).c_str(),
                      secondsText(chapter.startSeconds).c_str());
        text += line + chapter.name + "\n";
    }
    std::snprintf(line, sizeof line, "%6s %9s s  the camera's flight ends; the picture fades out\n",
                  minutesAndSeconds(show.flightSeconds).c_str(), secondsText(show.flightSeconds).c_str());
    return text + line;
}
