// Start-up: loading, then the table and the song's lead beside the tree.
#include "driver/startup.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "bsp/prepare_geometry.h"
#include "content/chapter_section.h"
#include "content/content_reader.h"
#include "content/scene_loader.h"
#include "display/text_display_instance.h"
#include "music/song.h"
#include "music/song_loader.h"
#include "music/song_stream.h"
#include "music/synthesiser.h"
#include "platform/thread_start.h"

namespace {

using Clock = std::chrono::steady_clock;

// Moves the mark to now as it reads it, so calls in a row time stretches that adjoin: marks at 0,
// 30 and 50 ms give 30, then 20.
double millisecondsSince(Clock::time_point& mark)
{
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
    return ms;
}

// Work on a second thread, or at once on this one where no thread can be
// had; join() waits for it and throws what it threw.
class Beside {
public:
    template <typename Work>
    explicit Beside(Work work)
    {
        // Nothing may escape a thread's function, or the program ends; whatever the work throws is
        // kept in `error` until join().
        auto guarded = [this, work] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
        };
        try {
            // Only a failed start lands in the handler below, since `guarded` lets nothing out.
            // The work then runs to its end inside this constructor.
            thread = startThread(guarded);
        } catch (const std::system_error&) {
            guarded();
        }
    }
    ~Beside()
    {
        // Reached unjoined when the owner's scope is left by an exception. Destroying a joinable
        // thread would end the program, and the work may still use the owner's locals; its own
        // error is dropped here.
        if (thread.joinable())
            thread.join();
    }
    // The running work holds `this`, so the object must stay where it was made.
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;

    void join()
    {
        if (thread.joinable())
            thread.join();
        // Taking the error out means a second join() throws nothing; prepareShow joins twice when
        // it has no temporary file.
        if (error)
            std::rethrow_exception(std::exchange(error, nullptr));
    }

private:
    std::thread thread;
    std::exception_ptr error;
};

// A temporary file that holds the tree's progress while the table's lines
// are printed; null where none can be had, and the tree then waits its turn.
struct HeldOutput {
    std::FILE* file = std::tmpfile();
    ~HeldOutput()
    {
        if (file)
            std::fclose(file);
    }
    void printTo(std::FILE* out)
    {
        // Going from writing to reading on one stream needs a reposition in between. The file must
        // not be null here.
        std::rewind(file);
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            std::fwrite(chunk, 1, n, out);
        std::fflush(out);
    }
};

}  // namespace

void loadContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song)
{
    ContentReader reader(blob, size);
    loadScene(reader, scene);
    loadSong(reader, song);
    // The scene must be loaded first: the chapters are read against the time of the eye path's
    // last key.
    const Path& eye = scene.paths[0];
    readChapterSection(reader, eye.keyTimes[eye.keyCount - 1], scene.chapters);
}

void prepareContent(const uint8_t* blob, uint32_t size, Scene& scene, Song& song)
{
    loadContent(blob, size, scene, song);
    // Only the tree prints, so it prints as it goes.
    Beside synthesis([&] { song.pcm = SongSamples(synthesiseSong(song)); });
    prepareGeometry(scene);
    synthesis.join();
}

void prepareShow(const uint8_t* blob, uint32_t size, Scene& scene, Song& song, SongStream* stream,
                 uint32_t startFrame, StartupTimes* times, std::FILE* progress)
{
    StartupTimes ignored;
    StartupTimes& t = times ? *times : ignored;
    const Clock::time_point begin = Clock::now();
    Clock::time_point mark = begin;
    try {
        loadContent(blob, size, scene, song);
    } catch (...) {
        textDisplay(progress);  // its lines come before the loader's message, as they always have
        throw;
    }
    t.loading = millisecondsSince(mark);

    HeldOutput held;
    // Both sides write into `t`, but to different fields: table and songLead here, tree and
    // treeBuild on the calling thread.
    Beside tableAndLead([&] {
        Clock::time_point own = Clock::now();
        textDisplay(progress);
        t.table = millisecondsSince(own);
        if (stream)
            stream->begin(song, startFrame);
        t.songLead = millisecondsSince(own);
    });
    BuildOptions options;
    options.report = &t.treeBuild;
    options.progress = progress;
    if (held.file)
        options.progress = held.file;
    else
        tableAndLead.join();
    // Started after any wait above, so the tree's time leaves that wait out.
    Clock::time_point own = Clock::now();
    try {
        prepareGeometry(scene, options);
    } catch (...) {
        // If the lead failed too, this throws its error instead and the `throw` below is not
        // reached.
        tableAndLead.join();  // a broken song was always reported before a broken mesh
        throw;
    }
    t.tree = millisecondsSince(own);
    // Must come before the held text is printed, so that the table's lines stand first, and before
    // fillRest(), which follows begin().
    tableAndLead.join();
    // Counted from the end of loading: a table and lead of 50 ms beside a tree of 70 give about
    // 70, not 120.
    t.beside = millisecondsSince(mark);
    if (held.file)
        held.printTo(progress);
    if (stream)
        stream->fillRest();
    t.prepared = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

std::string formatStartupTimes(const StartupTimes& t)
{
    char text[512];
    int n = std::snprintf(text, sizeof text,
                          "start-up: loading %.1f ms, then side by side table %.1f ms + song lead %.1f ms | tree "
                          "%.1f ms (%.1f ms together); %.1f ms in all\n",
                          t.loading, t.table, t.songLead, t.tree, t.beside, t.prepared);
    // snprintf returns the length the full text would need, so `n` can pass 512 when cut short;
    // the check keeps `sizeof text - n` from wrapping, and later lines are skipped.
    if (t.songRest > 0 && n > 0 && size_t(n) < sizeof text)
        n += std::snprintf(text + n, sizeof text - size_t(n), "rest of the song: %.1f ms on the filler thread, "
                           "behind the first frame\n", t.songRest);
    if (n > 0 && size_t(n) < sizeof text)
        n += std::snprintf(text + n, sizeof text - size_t(n), "tree: %s, %llu classifications\n",
                           treeRuleName(t.treeBuild.rule), static_cast<unsigned long long>(t.treeBuild.work));
    if (t.firstFrame > 0 && n > 0 && size_t(n) < sizeof text)
        std::snprintf(text + n, sizeof text - size_t(n), "first frame presented %.1f ms after the process began\n",
                      t.firstFrame);
    return text;
}
