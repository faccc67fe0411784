// Known answers of the synthesiser: pitches, note starts, envelope, limits,
// wrapping, song length, and the fast rendering against the sequential one.
#include "music/synthesiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/floating_point_mode.h"
#include "song_fixture.h"

namespace {

// Renders both ways, requires identical bytes and returns the samples.
std::vector<int16_t> render(Song& song)
{
    std::unique_ptr<int16_t[]> fast(synthesiseSong(song));
    const int32_t fastCount = song.sampleCount;
    std::unique_ptr<int16_t[]> plain(synthesiseSongSequential(song));
    EXPECT_EQ(fastCount, song.sampleCount);
    EXPECT_EQ(std::memcmp(fast.get(), plain.get(), size_t(song.sampleCount) * 2), 0) << "fast differs";
    return std::vector<int16_t>(plain.get(), plain.get() + song.sampleCount);
}

struct PitchCase {
    Note note;
    float hz;
    float tolerance;
};

TEST(NoteFrequency, LettersOctavesAndAccidentals)
{
    const PitchCase cases[] = {
        {{0, 'c', 0, 1}, 261.63f, 0},
        {{0, 'h', 2, 1}, 493.88f * 4, 0},
        {{0, 'a', 3, 1}, 3520.0f, 0},
        {{'+', 'a', 0, 1}, 466.16f, 0.01f},
        {{'-', 'c', 1, 1}, 493.9f, 0.01f},
        {{'#', 'g', 0, 1}, 392.0f, 0},  // only + and - shift
        {{0, 'b', 0, 1}, 0, 0},
        {{0, 'C', 0, 1}, 0, 0},
        {{0, 'A', 1, 1}, 0, 0},
        {{0, 'v', 2, 1}, 0, 0},
        {{'+', 'p', 3, 1}, 0, 0},
    };
    for (const PitchCase& c : cases)
        EXPECT_NEAR(noteFrequency(c.note), c.hz, c.tolerance) << char(c.note.accidental) << c.note.letter;
}

TEST(NoteStart, ElapsedTimeToValueIndex)
{
    const std::pair<float, uint32_t> cases[] = {{0, 0}, {1000, 88200}, {125, 11025}, {250, 22050}};
    for (auto [elapsed, index] : cases)
        EXPECT_EQ(noteStartIndex(elapsed), index) << elapsed;
}

// A rest sounds each partial as the constant sin(start phase), shaped by the
// envelope: one attack-free millisecond of hold is 45 frames.
Instrument constantInstrument(std::vector<Partial>& partials)
{
    return Instrument{0, uint8_t(partials.size()), partials.data()};
}

TEST(SynthesiseNote, OddStartMovesToTheLeftSample)
{
    std::vector<Partial> partials{{1.0f, 63, 16}};
    Instrument instrument = constantInstrument(partials);
    Track track{0, 1, 0, 63, 0, 1, 0};
    Song song;
    song.instruments = &instrument;
    const Note rest{0, 'p', 0, 1};
    for (uint32_t start : {11025u, 11024u, 88200u}) {
        std::vector<int16_t> buffer(start + 200, 0);
        synthesiseNote(buffer.data(), uint32_t(buffer.size()), start, song, rest, track);
        const uint32_t left = start & ~1u;
        EXPECT_EQ(buffer[left - 1], 0) << start;
        EXPECT_EQ(buffer[left], 32747) << start;
        EXPECT_EQ(buffer[left + 1], 32747) << start;
    }
    song.instruments = nullptr;  // not the song's to release
}

TEST(SynthesiseNote, WritesNoFrameBeyondTheCount)
{
    std::vector<Partial> partials{{1.0f, 63, 16}};
    Instrument instrument = constantInstrument(partials);
    Track track{0, 1, 0, 63, 0, 1, 0};  // 45 frames
    Song song;
    song.instruments = &instrument;
    const Note rest{0, 'p', 0, 1};
    struct Case {
        uint32_t sampleCount, start, firstWritten, endWritten;
    };
    const Case cases[] = {{21, 0, 0, 20}, {40, 30, 30, 40}, {40, 40, 0, 0}, {40, 1000, 0, 0}, {200, 10, 10, 100}};
    for (const Case& c : cases) {
        std::vector<int16_t> buffer(300, 7);
        synthesiseNote(buffer.data(), c.sampleCount, c.start, song, rest, track);
        for (uint32_t i = 0; i < buffer.size(); ++i) {
            const bool written = i >= c.firstWritten && i < c.endWritten;
            ASSERT_EQ(buffer[i], written ? 7 + 32747 : 7) << "value " << i << " count " << c.sampleCount;
        }
    }
    song.instruments = nullptr;
}

struct ConstantCase {
    const char* name;
    std::vector<PartialSpec> partials;
    uint8_t startLevel;
    int16_t value;  // every frame of the 1 ms hold, both channels
};

class RestConstant : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(RestConstant, HoldsOneValueForTheHold)
{
    const ConstantCase& c = GetParam();
    Song song;
    loadSpec(SongSpec{1.0f, {trackOf(c.partials, {{0, 'v', 0, 1}}, c.startLevel, 0, 1, 0)}}, song);
    const std::vector<int16_t> pcm = render(song);
    ASSERT_EQ(pcm.size(), 88u * 2);  // 1 ms of note plus 1 ms of envelope
    for (size_t i = 0; i < pcm.size(); ++i)
        ASSERT_EQ(pcm[i], i < 90 ? c.value : 0) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestConstant,
    ::testing::Values(
        ConstantCase{"PhaseZeroIsSilent", {{1.0f, 0, 63}}, 63, 0},
        ConstantCase{"QuarterCycle", {{1.0f, 16, 63}}, 63, 32747},
        ConstantCase{"ThreeQuarters", {{3.0f, 48, 63}}, 63, -32666},
        ConstantCase{"EighthCycle", {{1.0f, 8, 63}}, 63, 23450},
        ConstantCase{"AttackZeroFromLevelZero", {{1.0f, 16, 63}}, 0, 0},
        ConstantCase{"NoPartials", {}, 63, 0},
        ConstantCase{"LimitedHigh", {{1.0f, 16, 255}}, 63, 32767},
        ConstantCase{"LimitedLow", {{1.0f, 48, 255}}, 63, -32767},
        // Each partial is limited alone; their sum wraps around in 16 bits.
        ConstantCase{"TwoInPhaseWrap", {{1.0f, 16, 63}, {2.0f, 16, 63}}, 63, int16_t(65494 - 65536)},
        ConstantCase{"TwoLimitedWrap", {{1.0f, 16, 255}, {1.0f, 16, 255}}, 63, -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Synthesiser, LastNoteIsCutAtTheEndOfTheBuffer)
{
    // 2 + 2/255 + 1 ms make 132 frames; the second note starts at frame 88
    // and its 45 frames of a 1 ms hold would end one frame past the buffer.
    Song song;
    loadSpec(SongSpec{2.0f, {trackOf({{1.0f, 16, 63}}, {{0, 'v', 0, 1}, {0, 'p', 0, 255}}, 63, 0, 1, 0)}}, song);
    const std::vector<int16_t> pcm = render(song);
    ASSERT_EQ(pcm.size(), 132u * 2);
    for (size_t frame = 0; frame < 132; ++frame)
        EXPECT_EQ(pcm[2 * frame + 1], frame < 45 || frame >= 88 ? 32747 : 0) << frame;
}

TEST(Envelope, OvershootCarriesFromPhaseToPhase)
{
    // 1 ms each: 45 attack frames leave 0.02 ms over, so the hold and the
    // release get 44 frames each (45 each if each phase restarted at 0).
    Song song;
    loadSpec(SongSpec{10.0f, {trackOf({{1.0f, 16, 63}}, {{0, 'v', 0, 1}}, 63, 1, 1, 1)}}, song);
    const std::vector<int16_t> pcm = render(song);
    size_t sounding = 0;
    for (size_t i = 0; i < pcm.size(); i += 2) {
        EXPECT_EQ(pcm[i], pcm[i + 1]);
        sounding += pcm[i] != 0;
    }
    EXPECT_EQ(sounding, 133u);
    EXPECT_EQ(pcm[2 * 88], 32747);  // the attack, from full level, stays full
    EXPECT_EQ(pcm[2 * 89], 32747);  // first release frame, still at the hold level
    EXPECT_LT(pcm[2 * 132], 1000);  // the release falls to nearly nothing
    EXPECT_GT(pcm[2 * 132], 0);
    for (size_t frame = 90; frame < 133; ++frame)
        EXPECT_LT(pcm[2 * frame], pcm[2 * frame - 2]);
}

TEST(Envelope, AttackRisesFromTheStartLevel)
{
    Song song;
    loadSpec(SongSpec{10.0f, {trackOf({{1.0f, 16, 63}}, {{0, 'v', 0, 1}}, 0, 2, 1, 0)}}, song);
    const std::vector<int16_t> pcm = render(song);
    EXPECT_EQ(pcm[0], 0);
    for (size_t frame = 1; frame < 89; ++frame)  // 2 ms: 89 attack frames
        EXPECT_GT(pcm[2 * frame], pcm[2 * frame - 2]) << frame;
    EXPECT_NEAR(pcm[2 * 89], 32747, 20);  // the hold, at the level the attack reached
    EXPECT_EQ(pcm[2 * 89], pcm[2 * 130]);
}

TEST(Synthesiser, PitchedNoteIsASineAtItsFrequency)
{
    Song song;
    loadSpec(SongSpec{100.0f, {trackOf({{2.0f, 0, 63}}, {{'+', 'a', 0, 1}}, 63, 0, 100, 0)}}, song);
    const std::vector<int16_t> pcm = render(song);
    const double hz = 2 * 440.0 * std::pow(2.0, 1.0 / 12);
    // Truncation and the single-precision phase step drift a few units in 0.1 s.
    for (size_t frame = 0; frame < 4400; ++frame)
        ASSERT_NEAR(pcm[2 * frame], 32758 * std::sin(2 * M_PI * hz * double(frame) / 44100), 4.0) << frame;
}

struct LengthCase {
    const char* name;
    float wholeNote;
    std::vector<TrackSpec> tracks;
    double lengthMs;
    int32_t frames;
};

class SongLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SongLength, LongestTrackPlusItsEnvelope)
{
    const LengthCase& c = GetParam();
    Song song;
    loadSpec(SongSpec{c.wholeNote, c.tracks}, song);
    EXPECT_EQ(measureSong(song), uint32_t(c.frames));
    EXPECT_NEAR(song.lengthMs, c.lengthMs, 1e-6);
    EXPECT_EQ(song.sampleCount, 2 * c.frames);
}

std::vector<NoteSpec> wholeNotes(int count, uint8_t lastDivisor)
{
    std::vector<NoteSpec> notes(size_t(count), NoteSpec{0, 'c', 0, 1});
    notes.push_back({0, 'p', 0, lastDivisor});
    return notes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SongLength,
    ::testing::Values(
        // 3000 ms times 44.1 as a float is 132,299.995 frames.
        LengthCase{"LongerEnvelopeWins", 1000.0f,
                   {trackOf({}, {{0, 'c', 0, 1}, {0, 'd', 0, 2}, {0, 'e', 0, 4}}, 0, 10, 20, 30),
                    trackOf({}, {{0, 'c', 0, 1}}, 0, 0, 0, 2000)},
                   3000, 132299},
        LengthCase{"EmptyTrackCountsItsEnvelope", 1000.0f,
                   {trackOf({}, {}, 0, 30, 30, 40), trackOf({}, {{0, 'c', 0, 16}}, 0, 0, 0, 0)}, 100, 4409},
        LengthCase{"NoTracks", 1000.0f, {}, 0, 0},
        LengthCase{"ShippedLength", 1999.9998779296875f, {trackOf({}, wholeNotes(95, 8), 0, 70, 80, 2000)},
                   192399.98838806152, 8484839}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SongLength, RefusesWhatCannotBeRendered)
{
    Song song;
    loadSpec(SongSpec{1000.0f, {trackOf({}, {{0, 'c', 0, 1}}, 0, 0, 0, 0)}}, song);
    song.notes[0][0].divisor = 0;
    EXPECT_THROW(measureSong(song), std::invalid_argument);
    song.notes[0][0].divisor = 1;
    song.wholeNote = -1.0f;
    EXPECT_THROW(measureSong(song), std::invalid_argument);
    song.wholeNote = 3e38f;  // 2^30 frames is the most a 32-bit value count holds
    EXPECT_THROW(measureSong(song), std::length_error);
    EXPECT_EQ(song.sampleCount, 0);
}

TEST(Synthesiser, FastRenderingIsByteIdenticalOnEveryFeature)
{
    Song song;
    loadSpec(everyFeature(), song);
    const std::vector<int16_t> pcm = render(song);
    EXPECT_GT(song.lengthMs, 6000);
    size_t sounding = 0;
    for (int16_t value : pcm)
        sounding += value != 0;
    EXPECT_GT(sounding, pcm.size() / 2);
}

// The song is made in the mode a program starts in, whatever mode the thread
// that asks for it runs in (a show's thread, a reload, a test after a show);
// the caller's mode is given back.
TEST(Synthesiser, TheSongDoesNotDependOnTheCallersFloatingPointMode)
{
    Song song;
    loadSpec(everyFeature(), song);
    const std::vector<int16_t> asStarted = render(song);
    const FloatingPointControl before = readFloatingPointControl();
    setShowFloatingPointMode();
    const FloatingPointControl showMode = readFloatingPointControl();
    const std::vector<int16_t> fromAShow = render(song);
    const FloatingPointControl after = readFloatingPointControl();
    writeFloatingPointControl(before);
    EXPECT_TRUE(fromAShow == asStarted);
    EXPECT_TRUE(after == showMode);
}

}  // namespace
