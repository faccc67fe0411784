#include "driver/startup.h"

#include <chrono>
#include <cstdio>

#include "bsp/prepare_geometry.h"
#include "content/content_reader.h"
#include "content/scene_loader.h"
#include "music/song.h"
#include "music/song_loader.h"
#include "music/synthesiser.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point& mark)
{
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
    return ms;
}

}  // namespace

void loadContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song)
{
    ContentReader reader(blob, size);
    loadScene(reader, scene);
    loadSong(reader, song);
}

void prepareContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song, StartupTimes* times)
{
    StartupTimes ignored;
    StartupTimes& t = times ? *times : ignored;
    Clock::time_point mark = Clock::now();
    loadContent(blob, size, scene, song);
    t.loading = millisecondsSince(mark);
    song.pcm = synthesiseSong(song);
    t.synthesis = millisecondsSince(mark);
    prepareGeometry(scene);
    t.tree = millisecondsSince(mark);
}

std::string formatStartupTimes(const StartupTimes& t)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "start-up: table %.1f ms, loading %.1f ms, synthesis %.1f ms, tree %.1f ms, total %.1f ms\n",
                  t.table, t.loading, t.synthesis, t.tree, t.table + t.loading + t.synthesis + t.tree);
    return text;
}
