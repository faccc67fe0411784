// The authors' preview on a scripted clock: a stretch played over and over,
// the exposure of a late start, and content swapped in while the show runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "bsp/prepare_geometry.h"
#include "content/chapter_section.h"
#include "driver/animation.h"
#include "driver/chapter_times.h"
#include "driver/content_reload.h"
#include "driver/on_screen_line.h"
#include "driver/preview.h"
#include "driver/warm_up.h"
#include "music/playback.h"
#include "platform/floating_point_mode.h"
#include "show_fixture.h"
#include "small_content.h"

namespace {

// What each pass showed: the animation clock and the eye it was seen from.
struct PassTrace {
    std::vector<float> times;
    std::vector<float> eyeX;
};

// The clock advances by msPerPass[pass] (the last entry for later passes)
// after each picture; Escape from pass escapeAtPass on; `onPass` runs after
// each picture with the pass index.
std::shared_ptr<PassTrace> scriptPasses(ShowRig& rig, std::vector<uint32_t> msPerPass, uint32_t escapeAtPass,
                                        std::function<void(uint32_t)> onPass = {})
{
    auto trace = std::make_shared<PassTrace>();
    rig.hook.onPhase = [&rig, trace, msPerPass, onPass](PassPhase phase) {
        if (phase != PassPhase::Present)
            return;
        const size_t pass = trace->times.size();
        trace->times.push_back(rig.state.clock.pathTime);
        trace->eyeX.push_back(rig.state.clock.camera.eye.x);
        rig.platform.now += msPerPass[std::min(pass, msPerPass.size() - 1)];
        if (onPass)
            onPass(uint32_t(pass));
    };
    rig.platform.escapeScript = [trace, escapeAtPass](uint32_t) { return trace->times.size() >= escapeAtPass; };
    return trace;
}

// Seconds of silent stereo sound, so that stretches have samples to point at.
void giveSong(ShowRig& rig, uint32_t seconds)
{
    rig.song.sampleCount = int32_t(seconds * 44100 * 2);
    rig.song.pcm = SongSamples(new int16_t[size_t(rig.song.sampleCount)]{});
}

TEST(Loop, PictureAndMusicGoBackToTheStretchStartAtItsEnd)
{
    ShowRig rig(9000);  // a flight of 4 s
    giveSong(rig, 5);
    rig.context.span = {400, 400, 1000};
    const auto trace = scriptPasses(rig, {40}, 50);
    rig.run();

    // 600 ms of 40 ms passes: 15 passes a round, the first at 400 ms.
    ASSERT_EQ(trace->times.size(), 50u);
    EXPECT_EQ(trace->times[0], 900.0f);
    for (size_t pass = 0; pass + 15 < trace->times.size(); ++pass) {
        EXPECT_EQ(trace->times[pass + 15], trace->times[pass]) << pass;
        EXPECT_EQ(trace->eyeX[pass + 15], trace->eyeX[pass]) << pass;
        EXPECT_LT(trace->times[pass], 1000 * 2.25f);
    }
    EXPECT_NE(trace->eyeX[0], trace->eyeX[14]) << "the eye should move within the stretch";
    // The music starts with the stretch and again at each of the three wraps.
    const std::pair<uint32_t, uint32_t> stretch{sampleAtMilliseconds(400), sampleAtMilliseconds(1000)};
    EXPECT_EQ(rig.audio.stretches, (std::vector<std::pair<uint32_t, uint32_t>>(4, stretch)));
}

TEST(Loop, AStallPastTheEndGoesBackByWholeStretches)
{
    ShowRig rig(9000);
    giveSong(rig, 5);
    rig.context.span = {400, 400, 1000};
    // Pass 1 at 440 ms, then a stall of 1,500 ms: pass 2 at 1,940 ms, 740 ms into the loop's time.
    const auto trace = scriptPasses(rig, {40, 1500, 40}, 4);
    rig.run();

    ASSERT_EQ(trace->times.size(), 4u);
    EXPECT_EQ(trace->times[2], 740 * 2.25f);
    ASSERT_EQ(rig.audio.stretches.size(), 2u);
    EXPECT_EQ(rig.audio.stretches[1].first, sampleAtMilliseconds(740));
    EXPECT_EQ(rig.audio.stretches[1].second, sampleAtMilliseconds(1000));
}

TEST(Loop, MusicOfAStretchPastTheSongsEndIsSilence)
{
    Song song;
    song.sampleCount = 44100 * 2;  // one second
    song.pcm = SongSamples(new int16_t[size_t(song.sampleCount)]{});
    CountingAudio audio;
    EXPECT_TRUE(startPlaybackAt(song, audio, 500, 0));
    EXPECT_FALSE(startPlaybackAt(song, audio, 1500, 2000));
    EXPECT_EQ(audio.stretches, (std::vector<std::pair<uint32_t, uint32_t>>{{44100, 88200}}));
    EXPECT_EQ(audio.stops, 1);
}

struct WarmUpRig {
    Scene scene{1, 1};
    Song song;
    ScriptedPlatform floatingPointMode;
    WarmUpRig()
    {
        buildWallScene(scene, 9000);
        prepareGeometry(scene);
    }
    WarmUp run(uint32_t fromMs, double budgetSeconds)
    {
        const PictureRequest picture{SizeMode::Fixed, 20, 10, CellMode::Shade};
        return warmUp(scene, song, sharedTestDisplay(), floatingPointMode, picture, 1, fromMs, budgetSeconds);
    }
};

TEST(WarmUp, ReplaysThePassesBeforeTheStartWhenTheyFitTheBudget)
{
    WarmUpRig rig;
    const WarmUp replayed = rig.run(2000, 1e9);
    EXPECT_TRUE(replayed.replayed);
    EXPECT_EQ(replayed.passes, 50u);
    // The last replayed pass, at 1,960 ms, ran the step due then.
    EXPECT_EQ(replayed.warm.nextStepMs, 1960u);
    // Two seconds are not enough to settle from 1 (the time constant is 1.3 s).
    const float settled = settledExposure(replayed.warm.brightness);
    EXPECT_GT(std::abs(replayed.warm.exposure - 1.0f), 0.01f);
    EXPECT_GT(std::abs(replayed.warm.exposure - settled), 0.01f);
    EXPECT_EQ(warmUpNotice(replayed, 2000), "");
}

TEST(WarmUp, SettlesAtTheStartAndSaysSoWhenTheReplayWouldTakeTooLong)
{
    WarmUpRig rig;
    const WarmUp warmed = rig.run(2000, 0.0);
    EXPECT_FALSE(warmed.replayed);
    EXPECT_GT(warmed.warm.brightness, 0.0f);
    EXPECT_EQ(warmed.warm.exposure, settledExposure(warmed.warm.brightness));
    EXPECT_EQ(warmed.warm.nextStepMs, 2000u);
    EXPECT_NE(warmUpNotice(warmed, 2000).find("at 2 s was warmed up there"), std::string::npos);
}

TEST(WarmUp, AShowFromTheStartBeginsAsDesigned)
{
    WarmUpRig rig;
    const WarmUp start = rig.run(0, 0.0);
    EXPECT_TRUE(start.replayed);
    EXPECT_EQ(start.warm.exposure, 1.0f);
    EXPECT_EQ(start.warm.brightness, 1.0f);
    EXPECT_EQ(start.warm.nextStepMs, 0u);
}

// A snapshot far into a long show starts at its first time, warmed up, so
// that it costs no more for a longer show; one asked to start anywhere, or
// in the fade-out after the flight, is replayed to from the start as before.
TEST(SnapshotStart, OneFarIntoALongShowStartsThereAndSaysSo)
{
    Scene scene{1, 1};
    buildWallScene(scene, 1000000);  // a flight of 444.4 s
    const struct {
        const char* name;
        std::vector<double> snapshots;
        double from;
        uint32_t fromMs;  // 0: replayed from the start
    } cases[] = {{"early", {300.0, 400.0}, -1.0, 0},
                 {"late", {300.5, 400.0}, -1.0, 300500},
                 {"from the start asked for", {350.0}, 0.0, 0},
                 {"from asked for", {350.0}, 20.0, 20000},
                 {"in the fade-out", {444.5}, -1.0, 0}};
    for (const auto& c : cases) {
        CommandLine options;
        options.mode = RunMode::Snapshot;
        options.snapshotSeconds = c.snapshots;
        options.fromSeconds = c.from;
        EXPECT_EQ(showSpan(options, scene).fromMs, c.fromMs) << c.name;
        const bool late = c.from < 0.0 && c.fromMs > 0;
        EXPECT_EQ(snapshotsStartLate(options, scene), late) << c.name;
        WarmUp settled;
        settled.replayed = false;
        EXPECT_EQ(startNotice(options, scene, settled, c.fromMs).find("--from 0 replays all") != std::string::npos,
                  late)
            << c.name;
    }
}

void writeAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    writeFile(path + ".tmp", bytes);
    std::filesystem::rename(path + ".tmp", path);
}

TEST(ContentWatch, AGoodBlobTakesOverAtTheSameShowTimeAndABrokenOneIsReported)
{
    const std::string path = (std::filesystem::temp_directory_path() / "shadeshow-preview-watched.bin").string();
    writeFile(path, smallContent(100, 4));
    ShowRig rig(100 * 240);
    giveSong(rig, 12);
    ContentWatch watch(path, readFileStamp(path));
    rig.context.passBreak = &watch;
    std::vector<uint8_t> broken = smallContent(100, 4);
    broken[0] = 4;  // another format version
    std::vector<uint8_t> named = smallContent(150, 6);
    writeChapterSection(named, {{"Second wind", 240}});
    const auto trace = scriptPasses(rig, {40}, 60, [&](uint32_t pass) {
        if (pass == 10)
            writeAtomically(path, named);
        if (pass == 30)
            writeFile(path, broken);
    });
    rig.run();
    std::filesystem::remove(path);

    EXPECT_EQ(watch.reloads, 1u);
    // The new flight is 150 steps long; the show went on at the same show time.
    EXPECT_EQ(rig.scene.paths[0].keyTimes[rig.scene.paths[0].keyCount - 1], 150u * 240u);
    ASSERT_EQ(rig.scene.chapters.size(), 1u) << "the new blob's chapters came with it";
    EXPECT_EQ(rig.scene.chapters[0].name, "Second wind");
    ASSERT_EQ(trace->times.size(), 60u);
    for (size_t pass = 1; pass < trace->times.size(); ++pass)
        EXPECT_EQ(trace->times[pass] - trace->times[pass - 1], 90.0f) << pass;
    // The new song plays from the show time of the reload.
    ASSERT_EQ(rig.audio.stretches.size(), 1u);
    const uint32_t reloadMs = rig.audio.stretches[0].first / 2 * 10 / 441;
    EXPECT_GE(reloadMs, 11u * 40u);
    EXPECT_LE(reloadMs, 11u * 40u + WATCH_INTERVAL_MS + 40u);
    EXPECT_EQ(rig.audio.stretches[0].second, uint32_t(rig.song.sampleCount));
    // The broken blob: its refusal stands, in the title too, and the show kept.
    EXPECT_NE(watch.standingRefusal.find("Wrong Fileversion"), std::string::npos) << watch.standingRefusal;
    EXPECT_EQ(rig.state.title.note, "[" + watch.standingRefusal + "]");
    EXPECT_EQ(rig.console.titles.back(), "Testfensterchen  " + rig.state.title.note);
    EXPECT_EQ(rig.state.player.line.text, "Reload refused: " + watch.standingRefusal);
    EXPECT_EQ(rig.state.player.line.lengthMs, REFUSAL_LINE_MS);
}

// A broken save mended by a later one: nothing is left to tell after the show.
TEST(ContentWatch, ARefusalThatALaterSaveMendsIsNotKept)
{
    const std::string path = (std::filesystem::temp_directory_path() / "shadeshow-preview-mended.bin").string();
    writeFile(path, smallContent(100, 4));
    ShowRig rig(100 * 240);
    giveSong(rig, 12);
    ContentWatch watch(path, readFileStamp(path));
    rig.context.passBreak = &watch;
    // Of another size than the blob before it: a coarse file clock may give
    // both the same time.
    std::vector<uint8_t> broken = smallContent(120, 5);
    broken[0] = 4;  // another format version
    std::string refusedBeforeTheMend;
    scriptPasses(rig, {40}, 60, [&](uint32_t pass) {
        if (pass == 10)
            writeAtomically(path, broken);
        if (pass == 30) {
            refusedBeforeTheMend = watch.standingRefusal;
            writeAtomically(path, smallContent(150, 6));
        }
    });
    rig.run();
    std::filesystem::remove(path);

    EXPECT_NE(refusedBeforeTheMend.find("Wrong Fileversion"), std::string::npos) << refusedBeforeTheMend;
    EXPECT_EQ(watch.reloads, 1u);
    EXPECT_EQ(watch.standingRefusal, "");
    EXPECT_EQ(rig.state.title.note, "");
}

// Path time units of a show time in seconds, for chapter sections.
uint32_t chapterUnits(double seconds)
{
    return uint32_t(seconds * CHAPTER_UNITS_PER_SECOND);
}

// A loop given by chapter names follows them into each new blob; one given
// in seconds stays. A blob without the name keeps the stretch and says so.
TEST(ContentWatch, ALoopByChapterFollowsItsChaptersIntoANewBlob)
{
    std::vector<uint8_t> started = smallContent(100, 40);  // a flight of 10.7 s, a song of 10 s
    writeChapterSection(started, {{"Intro", 0}, {"Tunnel", chapterUnits(2)}, {"End", chapterUnits(4)}});
    // Each blob of another size than the one before: a coarse file clock may give both the same time.
    std::vector<uint8_t> moved = smallContent(100, 40);
    writeChapterSection(moved, {{"Intro", 0}, {"Tunnel", chapterUnits(6)}, {"Ending", chapterUnits(8)}});
    std::vector<uint8_t> renamed = smallContent(100, 40);
    writeChapterSection(renamed, {{"Intro", 0}, {"Cave", chapterUnits(6)}, {"The end", chapterUnits(8)}});
    const struct {
        const char* loop;
        ShowSpan movedSpan;  // after the chapters moved and after the name went
        const char* movedLine;
        const char* keptLine;
    } cases[] = {
        {"Tunnel", {2000, 6000, 8000}, "", "Loop kept at 6-8 s: no chapter 'Tunnel' now"},
        {"tun,9", {2000, 6000, 9000}, "", "Loop kept at 6-9 s: no chapter 'tun' now"},
        {"Intro,End", {0, 0, 8000}, "", "Loop kept at 0-8 s: no chapter 'End' now"},
        {"Tunnel,5", {2000, 2000, 5000}, "Loop kept at 2-5 s: the stretch would now end before it starts",
         "Loop kept at 2-5 s: no chapter 'Tunnel' now"},
        {"2,4", {2000, 2000, 4000}, "", ""},
    };
    const std::string path = (std::filesystem::temp_directory_path() / "shadeshow-preview-loop.bin").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop);
        writeFile(path, started);
        const char* arguments[] = {"shadeshow", "--loop", c.loop};
        CommandLine options;
        std::string error;
        ASSERT_TRUE(parseCommandLine(3, arguments, options, error)) << error;
        ASSERT_TRUE(!namesChapters(options) || resolveChapterTimes(options, readShowChapters(started.data(),
                                                                            uint32_t(started.size())), error))
            << error;
        ShowRig rig(100 * 240);
        ContentWatch watch(path, readFileStamp(path));
        watch.commandLine = options;
        rig.context.passBreak = &watch;
        rig.context.span = showSpan(options, rig.scene);
        const ShowSpan startSpan = rig.context.span;
        ShowSpan afterMove;
        std::vector<std::pair<uint32_t, float>> reloadsAndTimes;
        scriptPasses(rig, {40}, 40, [&](uint32_t pass) {
            reloadsAndTimes.emplace_back(watch.reloads, rig.state.clock.pathTime);
            if (pass == 5)
                writeAtomically(path, moved);
            if (pass == 20) {
                afterMove = rig.context.span;
                EXPECT_EQ(rig.state.player.line.text, c.movedLine);
                writeAtomically(path, renamed);
            }
        });
        rig.run();

        EXPECT_EQ(watch.reloads, 2u);
        EXPECT_EQ(afterMove.loopStartMs, c.movedSpan.loopStartMs);
        EXPECT_EQ(afterMove.loopEndMs, c.movedSpan.loopEndMs);
        EXPECT_EQ(rig.context.span.loopStartMs, c.movedSpan.loopStartMs);
        EXPECT_EQ(rig.context.span.loopEndMs, c.movedSpan.loopEndMs);
        EXPECT_EQ(rig.state.player.line.text, c.keptLine);
        if (*c.keptLine != '\0') {
            EXPECT_EQ(rig.state.player.line.lengthMs, REFUSAL_LINE_MS);
        }
        EXPECT_EQ(rig.state.title.note, "") << "the new blob was taken";
        // Every picture lies in the stretch of its moment, and the music ends with the last one.
        ASSERT_EQ(reloadsAndTimes.size(), 40u);
        EXPECT_EQ(reloadsAndTimes.back().first, 2u);
        for (const auto& [reloads, time] : reloadsAndTimes) {
            const ShowSpan& stretch = reloads == 0 ? startSpan : c.movedSpan;
            EXPECT_GE(time, float(stretch.loopStartMs) * 2.25f) << reloads;
            EXPECT_LT(time, float(stretch.loopEndMs) * 2.25f) << reloads;
        }
        ASSERT_FALSE(rig.audio.stretches.empty());
        EXPECT_EQ(rig.audio.stretches.back().second, sampleAtMilliseconds(c.movedSpan.loopEndMs));
    }
    std::filesystem::remove(path);
}

// Start-up loads, synthesises and builds in the mode a program starts in; a
// reload between passes comes from the show's own mode and must not change
// a sample or a node.
TEST(ContentWatch, BuildsAsStartUpDoesWhateverTheModeItIsCalledIn)
{
    const std::vector<uint8_t> blob = smallContent(40, 12);
    Scene started(1, 1), reloaded(1, 1);
    Song startedSong, reloadedSong;
    buildContent(blob, started, startedSong);
    setShowFloatingPointMode();
    buildContent(blob, reloaded, reloadedSong);
    setDefaultFloatingPointMode();
    ASSERT_EQ(reloadedSong.sampleCount, startedSong.sampleCount);
    const int16_t* startedPcm = startedSong.pcm;
    EXPECT_TRUE(std::equal(startedPcm, startedPcm + startedSong.sampleCount, reloadedSong.pcm.get()));
    EXPECT_EQ(reloaded.nodeCount, started.nodeCount);
    EXPECT_EQ(reloaded.triangleCount, started.triangleCount);
}

// A reload swaps whole scenes and songs: what one owned, the other owns
// after, released once (a double release or a leak shows under the sanitizers).
TEST(ContentWatch, ScenesAndSongsChangeHandsWhole)
{
    Scene scene(1, 1), otherScene(1, 1);
    Song song, other;
    buildContent(smallContent(40, 12), scene, song);
    buildContent(smallContent(60, 3), otherScene, other);
    const int16_t* samples = song.pcm;
    const Track* tracks = song.tracks;
    const int32_t sampleCount = song.sampleCount;
    const int32_t otherCount = other.sampleCount;

    std::swap(song, other);
    EXPECT_EQ(other.pcm.get(), samples);
    EXPECT_EQ(other.tracks, tracks);
    EXPECT_EQ(other.sampleCount, sampleCount);
    EXPECT_EQ(song.sampleCount, otherCount);

    Song takenSong(std::move(other));
    EXPECT_EQ(takenSong.pcm.get(), samples);
    EXPECT_EQ(other.pcm.get(), nullptr);
    EXPECT_EQ(other.tracks, nullptr);
    EXPECT_EQ(other.trackCount, 0);

    const BspNode* nodes = scene.nodes;
    const Image* image = scene.renderImage;
    const uint32_t nodeCount = scene.nodeCount;
    const uint32_t otherNodes = otherScene.nodeCount;
    std::swap(scene, otherScene);
    EXPECT_EQ(otherScene.nodes, nodes);
    EXPECT_EQ(otherScene.renderImage, image);
    EXPECT_EQ(otherScene.nodeCount, nodeCount);
    EXPECT_EQ(scene.nodeCount, otherNodes);
    Scene takenScene(std::move(otherScene));
    EXPECT_EQ(takenScene.nodes, nodes);
    EXPECT_EQ(takenScene.renderImage, image);
    EXPECT_EQ(otherScene.nodes, nullptr);
    EXPECT_EQ(otherScene.renderImage, nullptr);
    EXPECT_EQ(otherScene.triangleCount, 0u);
}

}  // namespace
