// The player on the scripted clock: seeks land where a show started there
// begins, keys merge, pause holds picture and clock, the on-screen line
// comes and goes, and headless runs draw none.
#include "driver/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/builtin_shows.h"
#include "assets/content_blob.h"
#include "bsp/prepare_geometry.h"
#include "driver/startup.h"
#include "driver/cell_picture.h"
#include "driver/exposure_replay.h"
#include "driver/seek.h"
#include "driver/warm_up.h"
#include "bsp/triangle.h"
#include "post/image.h"
#include "show_fixture.h"

namespace {

using Cells = std::vector<ConsoleCell>;

constexpr uint32_t FLIGHT_MS = 40000;
constexpr uint32_t PASS_MS = 40;

bool sameCells(const Cells& a, const Cells& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ConsoleCell& x, const ConsoleCell& y) {
        return x.character == y.character && x.attributes == y.attributes;
    });
}

// Every picture written, with the tick it was written at.
struct CapturingConsole : RecordingConsole {
    const ScriptedPlatform* clock = nullptr;
    std::vector<Cells> pictures;
    std::vector<uint32_t> ticks;
    void writeCells(ConsoleHandle buffer, const ConsoleCell* written, int columns, int rows) override
    {
        RecordingConsole::writeCells(buffer, written, columns, rows);
        pictures.push_back(cells);
        ticks.push_back(clock->now);
    }
};

enum class Content { Wall, Shipped, Second };

// The test wall (whose picture has samples no ray writes, so it is only
// good for what does not compare fresh pictures), or the shipped scene
// without its song.
struct PlayerRig {
    Scene scene;
    Song song;
    CapturingConsole console;
    ScriptedPlatform platform;
    CountingAudio audio;
    ShowState state;
    PassHook hook;
    ShowContext context{scene, song, sharedTestDisplay(), console, platform, audio};
    std::vector<float> passTimes;  // the animation clock of every pass rendered

    explicit PlayerRig(Content content = Content::Wall)
    {
        if (content == Content::Shipped) {
            loadContent(CONTENT_BLOB, CONTENT_BLOB_SIZE, scene, song);
        } else if (content == Content::Second) {
            const BuiltinShow* second = findBuiltinShow("orrery");
            loadContent(second->data, second->size, scene, song);
        } else {
            buildWallScene(scene, uint32_t(float(FLIGHT_MS) * TICKS_TO_PATH_UNITS));
        }
        prepareGeometry(scene);
        song.pcm = SongSamples(new int16_t[4]{});
        song.sampleCount = 4;
        console.clock = &platform;
        console.screen = {80, 50, CELL_PIXEL_WIDTH, CELL_PIXEL_HEIGHT};
        context.threads = 1;
        context.playerKeys = true;
        hook.onPhase = [this](PassPhase phase) {
            if (phase != PassPhase::Present)
                return;
            passTimes.push_back(state.clock.pathTime);
            platform.now += PASS_MS;
        };
    }
    // Keys handed over at the given takes (one take a pass); Escape after `takes` takes.
    void script(std::vector<std::pair<uint32_t, std::vector<PlayerKey>>> keys, uint32_t takes)
    {
        platform.keyScript = [keys](uint32_t take) {
            for (const auto& [at, pressed] : keys)
                if (at == take)
                    return pressed;
            return std::vector<PlayerKey>{};
        };
        platform.escapeScript = [this, takes](uint32_t) { return platform.keyTakes >= takes; };
    }
    void run() { runShow(context, state, &hook); }
};

Cells withoutBottomRow(Cells cells)
{
    cells.resize(cells.size() - 80);
    return cells;
}

std::string bottomRow(const Cells& cells)
{
    std::string row;
    for (size_t i = cells.size() - 80; i < cells.size(); ++i)
        row += char(cells[i].character);
    return row;
}

// The first picture of a show started at fromMs as --from starts one
// without a replay: the exposure settled on that picture; at 0 the designed start.
Cells firstPictureFrom(uint32_t fromMs)
{
    PlayerRig rig(Content::Shipped);
    rig.context.playerKeys = false;
    const WarmUp warm = warmUp(rig.scene, rig.song, sharedTestDisplay(), rig.platform, rig.context.picture, 1, fromMs,
                               0.0);
    EXPECT_EQ(warm.replayed, fromMs == 0) << "a show from the start needs no replay";
    rig.context.span.fromMs = fromMs;
    rig.context.warm = warm.warm;
    rig.platform.now = fromMs;  // as a headless run's clock reads show time
    rig.platform.escapeScript = [&rig](uint32_t) { return !rig.passTimes.empty(); };
    rig.run();
    return rig.console.pictures.at(0);
}

// A case's name as a test's: letters and digits, the rest underscores.
std::string testName(std::string name)
{
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// Where the key 7 lands: seven tenths of the show's length.
constexpr uint32_t SEVEN_TENTHS = UINT32_MAX;

struct SeekCase {
    const char* name;
    std::vector<PlayerKey> keys;
    uint32_t passBeforeKeys;  // the keys arrive before this pass, at show time pass x 40 ms
    uint32_t landsAtMs;
};

const SeekCase SEEK_CASES[] = {
    {"right", {PlayerKey::Forward}, 3, 5120},
    {"up", {PlayerKey::LongForward}, 2, 30080},
    {"left clamps at the start", {PlayerKey::Back}, 4, 0},
    {"digit", {PlayerKey(uint8_t(PlayerKey::Tenth0) + 7)}, 1, SEVEN_TENTHS},
    {"a burst of arrows merges", {PlayerKey::Forward, PlayerKey::Forward, PlayerKey::Forward, PlayerKey::Back}, 5,
     10200},
    {"home after arrows", {PlayerKey::LongForward, PlayerKey::Start, PlayerKey::Forward}, 2, 5000},
};

class Seek : public testing::TestWithParam<SeekCase> {};

TEST_P(Seek, FirstPictureThereIsTheOneAShowStartedThereBeginsWith)
{
    const SeekCase& c = GetParam();
    PlayerRig rig(Content::Shipped);
    rig.script({{c.passBeforeKeys, c.keys}}, c.passBeforeKeys + 2);
    rig.run();
    const uint32_t flight = flightMilliseconds(rig.scene);
    const uint32_t landsAt = c.landsAtMs == SEVEN_TENTHS ? uint32_t(uint64_t(flight) * 7 / 10) : c.landsAtMs;
    EXPECT_EQ(rig.state.player.seeks, 1u) << "one seek for all the keys of a pass";
    ASSERT_GT(rig.passTimes.size(), c.passBeforeKeys);
    EXPECT_EQ(rig.passTimes[c.passBeforeKeys], pathTimeAt(landsAt));
    const Cells& seeked = rig.console.pictures.at(c.passBeforeKeys);
    const Cells fresh = firstPictureFrom(landsAt);
    EXPECT_TRUE(sameCells(withoutBottomRow(seeked), withoutBottomRow(fresh))) << "the picture differs from --from's";
    EXPECT_EQ(bottomRow(seeked).substr(0, 17), " >  " + minutesAndSeconds(landsAt) + " / " + minutesAndSeconds(flight) + "  ");
}

INSTANTIATE_TEST_SUITE_P(Player, Seek, testing::ValuesIn(SEEK_CASES),
                         [](const testing::TestParamInfo<SeekCase>& info) { return testName(info.param.name); });

// What a pass leaves for the next, bit for bit: the cells, the exposure,
// the fixed steps' phase, the lights with their cached blockers, and the
// render and final images' floats.
struct PassRecord {
    uint32_t showMs = 0;
    Cells cells;
    float exposure = 0.0f, brightness = 0.0f;
    uint32_t nextStepMs = 0;
    std::vector<float> lights;             // positions
    std::vector<ptrdiff_t> blockers;       // triangle indices, -1 for none
    uint64_t renderHash = 0, outputHash = 0;
};

uint64_t floatsHash(const Image& image)
{
    uint64_t hash = 14695981039346656037ull;
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.pixels);
    for (size_t i = 0; i < size_t(image.pixelCount()) * 4 * sizeof(float); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

PassRecord recordPass(const PlayerRig& rig, uint32_t showMs)
{
    PassRecord r;
    r.showMs = showMs;
    r.exposure = rig.state.exposure.factor;
    r.brightness = rig.state.exposure.brightness;
    r.nextStepMs = rig.state.clock.nextStepTick - rig.state.clock.startTick;
    for (uint32_t i = 0; i < rig.scene.lightCount; ++i) {
        const Light& light = rig.scene.lights[i];
        r.lights.insert(r.lights.end(), {light.position.x, light.position.y, light.position.z});
        r.blockers.push_back(light.cachedOccluder ? light.cachedOccluder - rig.scene.triangles : -1);
    }
    r.renderHash = floatsHash(*rig.scene.renderImage);
    r.outputHash = floatsHash(rig.state.post.outputImage);
    return r;
}

// The bottom row aside, which carries the on-screen line after a key.
bool samePass(const PassRecord& a, const PassRecord& b)
{
    return sameCells(withoutBottomRow(a.cells), withoutBottomRow(b.cells)) && a.exposure == b.exposure &&
           a.brightness == b.brightness && a.nextStepMs == b.nextStepMs && a.lights == b.lights &&
           a.blockers == b.blockers && a.renderHash == b.renderHash && a.outputHash == b.outputHash;
}

// Every pass of a run of the shipped show, capped at framesPerSecond on the
// scripted clock (0: uncapped, 40 ms a pass), with the given keys and
// Escape after `takes` takes; with playerKeys false, a headless run.
std::vector<PassRecord> recordRun(Content content, uint32_t framesPerSecond, bool playerKeys,
                                  const std::vector<std::pair<uint32_t, std::vector<PlayerKey>>>& keys, uint32_t takes,
                                  uint32_t* replayTakes = nullptr)
{
    auto rig = std::make_unique<PlayerRig>(content);
    PlayerRig& r = *rig;
    std::vector<PassRecord> passes;
    r.context.maxFramesPerSecond = framesPerSecond;
    r.context.playerKeys = playerKeys;
    r.script(keys, takes);
    if (!playerKeys)
        r.platform.escapeScript = [&passes, takes](uint32_t) { return passes.size() >= takes; };
    r.hook.onPhase = [&r, &passes, framesPerSecond](PassPhase phase) {
        if (phase != PassPhase::Present)
            return;
        passes.push_back(recordPass(r, showTimeAt(r.state.clock, r.platform.now)));
        passes.back().cells = r.console.cells;
        if (framesPerSecond == 0)
            r.platform.now += PASS_MS;  // uncapped: no pause, so no replay
    };
    r.run();
    if (replayTakes)
        *replayTakes = r.state.player.replayTakes;
    return passes;
}

struct ExactCase {
    const char* name;
    Content content;
    std::vector<std::pair<uint32_t, std::vector<PlayerKey>>> keys;
    uint32_t lastLandsAtMs;
};

const ExactCase EXACT_CASES[] = {
    {"ahead of the replay", Content::Shipped, {{3, {PlayerKey::Forward}}}, 5120},
    {"back behind it, from a checkpoint", Content::Shipped, {{3, {PlayerKey::Forward}}, {60, {PlayerKey::Back}}}, 2400},
    {"a light on a path, and samples no ray reaches", Content::Second,
     {{3, {PlayerKey::Forward}}, {60, {PlayerKey::Back}}}, 2400},
};

class ExactAfterSeek : public testing::TestWithParam<ExactCase> {};

// A show capped at 25 frames a second on the scripted clock: the replay
// takes the cap's pauses, and the passes fall where a headless run's do, so
// that each compares with the pass of a run from the start (--snapshot's).
TEST_P(ExactAfterSeek, OnceTheReplayHasThePassTheShowIsTheOneWatchedFromTheStart)
{
    constexpr uint32_t PASSES_AFTER_TAKING = 12;
    const ExactCase& c = GetParam();
    const uint32_t takenAtMs = c.lastLandsAtMs + REPLAY_LEAD_MS;
    const uint32_t takes = c.keys.back().first + REPLAY_LEAD_MS / PASS_MS + PASSES_AFTER_TAKING;

    uint32_t cappedTakes = 0, uncappedTakes = 0;
    const std::vector<PassRecord> capped = recordRun(c.content, 25, true, c.keys, takes, &cappedTakes);
    const std::vector<PassRecord> uncapped = recordRun(c.content, 0, true, c.keys, takes, &uncappedTakes);
    ASSERT_EQ(capped.size(), uncapped.size());
    EXPECT_EQ(cappedTakes, uint32_t(c.keys.size()));
    EXPECT_EQ(uncappedTakes, 0u);

    const std::vector<PassRecord> watched = recordRun(c.content, 0, false, {}, capped.back().showMs / PASS_MS + 1);
    uint32_t compared = 0, settledDiffers = 0;
    for (size_t pass = c.keys.back().first; pass < capped.size(); ++pass) {
        ASSERT_EQ(capped[pass].showMs, uncapped[pass].showMs);
        if (capped[pass].showMs < takenAtMs)
            continue;
        const PassRecord& reference = watched.at(capped[pass].showMs / PASS_MS);
        ASSERT_EQ(reference.showMs, capped[pass].showMs);
        EXPECT_TRUE(samePass(capped[pass], reference)) << "pass " << pass << " at " << capped[pass].showMs << " ms";
        settledDiffers += !samePass(uncapped[pass], reference);
        ++compared;
    }
    EXPECT_EQ(compared, PASSES_AFTER_TAKING);
    EXPECT_EQ(settledDiffers, compared) << "a settled exposure leaves the same passes: this case proves nothing";
}

INSTANTIATE_TEST_SUITE_P(Player, ExactAfterSeek, testing::ValuesIn(EXACT_CASES),
                         [](const testing::TestParamInfo<ExactCase>& info) { return testName(info.param.name); });

// Paused at take 3 for K takes: each paused take sleeps PAUSED_LOOK_MS.
TEST(Player, PauseHoldsPictureClockAndMusicThenGoesOnWhereItStood)
{
    constexpr uint32_t PAUSED_TAKES = 100;  // 2 s of 20 ms looks
    PlayerRig rig;
    rig.script({{3, {PlayerKey::PlayPause}}, {3 + PAUSED_TAKES, {PlayerKey::PlayPause}}}, 3 + PAUSED_TAKES + 2);
    rig.run();

    // Rendered: passes at 0, 40 and 80 ms; then, resumed, at 120 ms as if no time had passed.
    ASSERT_EQ(rig.passTimes.size(), 5u);
    EXPECT_EQ(rig.passTimes[3], pathTimeAt(120));
    EXPECT_EQ(rig.passTimes[4], pathTimeAt(160));
    EXPECT_EQ(rig.audio.holds, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.audio.plays, 1) << "the device goes on from its own place, not from a new one";
    EXPECT_TRUE(rig.console.titles.size() >= 2 &&
                rig.console.titles[rig.console.titles.size() - 2].find("paused") != std::string::npos &&
                rig.console.titles.back().find("paused") == std::string::npos);

    // While paused: the held picture with the line, the same 1 s apart, then without the line.
    const Cells& held = rig.console.pictures.at(2);
    const size_t firstPaused = 3, afterPaused = rig.console.pictures.size() - 2;
    const uint32_t pausedAt = rig.console.ticks.at(firstPaused);
    ASSERT_EQ(rig.console.ticks.at(afterPaused - 1), pausedAt + (PAUSED_TAKES - 1) * PAUSED_LOOK_MS);
    size_t lineGone = afterPaused;
    for (size_t i = firstPaused; i < afterPaused; ++i) {
        EXPECT_TRUE(sameCells(withoutBottomRow(rig.console.pictures[i]), withoutBottomRow(held))) << "picture " << i;
        if (lineGone == afterPaused && sameCells(rig.console.pictures[i], held))
            lineGone = i;
    }
    size_t secondLater = firstPaused;
    while (rig.console.ticks[secondLater] < pausedAt + 1000)
        ++secondLater;
    EXPECT_TRUE(sameCells(rig.console.pictures[secondLater], rig.console.pictures[firstPaused]));
    EXPECT_EQ(bottomRow(rig.console.pictures[firstPaused]).substr(0, 15), " || 0:00 / 0:40");
    ASSERT_LT(lineGone, afterPaused) << "the line never went";
    EXPECT_EQ(rig.console.ticks[lineGone], pausedAt + ON_SCREEN_LINE_MS) << "the line stayed its time, no longer";
    for (size_t i = lineGone; i < afterPaused; ++i)
        EXPECT_TRUE(sameCells(rig.console.pictures[i], held)) << "picture " << i;
}

TEST(Player, WithoutPlayerKeysNoKeyIsTakenAndNoLineDrawn)
{
    PlayerRig rig;
    rig.context.playerKeys = false;
    rig.script({{1, {PlayerKey::Forward, PlayerKey::PlayPause}}}, 4);
    rig.platform.escapeScript = [&rig](uint32_t) { return rig.passTimes.size() >= 4; };
    rig.run();
    EXPECT_EQ(rig.platform.keyTakes, 0u);
    EXPECT_EQ(rig.state.player.seeks, 0u);
    ASSERT_EQ(rig.passTimes.size(), 4u);
    EXPECT_EQ(rig.passTimes[1], pathTimeAt(40));
}

TEST(Player, ChapterKeysGoToTheNeighbouringStartsAndTheLineNamesTheChapter)
{
    const Chapters chapters = {{"Intro", 0.0f}, {"The tunnel", 60.0f}, {"Outro", 150.0f}};
    struct Case {
        PlayerKey key;
        uint32_t fromMs, toMs;
    };
    const Case cases[] = {
        {PlayerKey::NextChapter, 10000, 60000},     {PlayerKey::NextChapter, 60000, 150000},
        {PlayerKey::NextChapter, 170000, 170000},   {PlayerKey::PreviousChapter, 77000, 60000},
        {PlayerKey::PreviousChapter, 60500, 0},     {PlayerKey::PreviousChapter, 1000, 0},
        {PlayerKey::LongForward, 170000, 187999},   {PlayerKey::Tenth0, 77000, 0},
    };
    for (const Case& c : cases) {
        const KeyEffect effect = mergeKeys(&c.key, 1, c.fromMs, 188000, chapters);
        EXPECT_TRUE(effect.seeks);
        EXPECT_EQ(effect.targetMs, c.toMs) << "key " << int(c.key) << " from " << c.fromMs;
    }
    EXPECT_EQ(playerLine(true, false, 77000, 188000, chapters), "|| 1:17 / 3:08  The tunnel");
    EXPECT_EQ(playerLine(false, true, 5000, 188000, {}), ">  0:05 / 3:08  (muted)");
    const PlayerKey twice[] = {PlayerKey::PlayPause, PlayerKey::Mute, PlayerKey::PlayPause};
    const KeyEffect toggles = mergeKeys(twice, 3, 0, 188000, chapters);
    EXPECT_FALSE(toggles.seeks);
    EXPECT_FALSE(toggles.togglesPause) << "two presses in one pass cancel";
    EXPECT_TRUE(toggles.togglesMute);
}

}  // namespace
