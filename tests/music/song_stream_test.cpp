// The progressively made buffer against the sequential rendering: any start
// frame, any lead, notes across the filler's chunks, songs shorter than the lead.
#include "music/song_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <memory>

#include "music/synthesiser.h"
#include "song_fixture.h"

namespace {

// One note shorter than the default lead.
SongSpec shortSong()
{
    SongSpec spec{1000.0f, {}};
    spec.tracks.push_back(trackOf({{1.0f, 63, 0}, {2.0f, 20, 10}}, {{0, 'a', 0, 8}, {0, 'c', 1, 4}}, 10, 20, 30, 60));
    return spec;
}

// Notes of exactly a chunk (500 ms), so starts fall beside the chunk
// boundaries, with releases reaching over them.
SongSpec chunkNotes()
{
    SongSpec spec{1000.0f, {}};
    std::vector<NoteSpec> notes;
    for (int n = 0; n < 9; ++n)
        notes.push_back({0, uint8_t("cdefgah"[n % 7]), uint8_t(n % 2), 2});
    spec.tracks.push_back(trackOf({{1.0f, 40, 5}, {3.0f, 20, 9}}, notes, 0, 5, 490, 700));
    return spec;
}

SongSpec noTracks() { return SongSpec{500.0f, {}}; }

struct StreamCase {
    const char* name;
    SongSpec (*spec)();
    uint32_t startFrame;
    uint32_t leadFrames;
};

class ProgressiveSong : public testing::TestWithParam<StreamCase> {};

TEST_P(ProgressiveSong, MakesTheSequentialBytes)
{
    const StreamCase& c = GetParam();
    Song reference;
    loadSpec(c.spec(), reference);
    const std::unique_ptr<int16_t[]> expected(synthesiseSongSequential(reference));
    const uint32_t frames = uint32_t(reference.sampleCount / 2);

    Song song;
    loadSpec(c.spec(), song);
    SongStream stream;
    stream.begin(song, c.startFrame, c.leadFrames);
    const int16_t* pcm = song.pcm;
    ASSERT_EQ(song.sampleCount, reference.sampleCount);
    EXPECT_EQ(song.lengthMs, reference.lengthMs);

    // The lead is final before any filler runs.
    const uint32_t leadBegin = std::min(c.startFrame, frames);
    const uint32_t leadEnd = uint32_t(std::min<uint64_t>(uint64_t(leadBegin) + c.leadFrames, frames));
    ASSERT_TRUE(stream.waitUntilFinal(leadBegin, leadEnd));
    EXPECT_EQ(std::memcmp(pcm + 2 * leadBegin, expected.get() + 2 * leadBegin, 4 * size_t(leadEnd - leadBegin)), 0)
        << "lead differs";

    stream.fillRest();
    // A stretch read while the filler may still be writing elsewhere.
    const uint32_t middle = frames / 2;
    const uint32_t middleEnd = std::min(frames, middle + 1000);
    ASSERT_TRUE(stream.waitUntilFinal(middle, middleEnd));
    EXPECT_EQ(std::memcmp(pcm + 2 * middle, expected.get() + 2 * middle, 4 * size_t(middleEnd - middle)), 0)
        << "middle differs";

    ASSERT_TRUE(stream.waitUntilComplete());
    stream.stop();
    EXPECT_EQ(std::memcmp(pcm, expected.get(), size_t(song.sampleCount) * 2), 0);
}

INSTANTIATE_TEST_SUITE_P(
    StartsAndLeads, ProgressiveSong,
    testing::Values(StreamCase{"FromTheStart", everyFeature, 0, SongStream::LEAD_FRAMES},
                    StreamCase{"OddStartShortLead", everyFeature, 12345, 1001},
                    StreamCase{"NoLead", everyFeature, 70001, 0},
                    StreamCase{"StartNearTheEnd", everyFeature, 44100 * 7 + 3, SongStream::LEAD_FRAMES},
                    StreamCase{"StartPastTheEnd", everyFeature, 1u << 30, SongStream::LEAD_FRAMES},
                    StreamCase{"ChunkSizedNotes", chunkNotes, 3 * SongStream::CHUNK_FRAMES + 1, 999},
                    StreamCase{"ShorterThanTheLead", shortSong, 0, SongStream::LEAD_FRAMES},
                    StreamCase{"ShortSongOddStart", shortSong, 7, SongStream::LEAD_FRAMES},
                    StreamCase{"NoTracks", noTracks, 0, SongStream::LEAD_FRAMES}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(ProgressiveSong, StoppedEarlyKeepsTheLeadAndSaysWhatIsMissing)
{
    Song reference;
    loadSpec(everyFeature(), reference);
    const std::unique_ptr<int16_t[]> expected(synthesiseSongSequential(reference));

    Song song;
    loadSpec(everyFeature(), song);
    SongStream stream;
    stream.begin(song, 44100, 4410);
    const int16_t* pcm = song.pcm;
    stream.stop();  // before any filling: only the lead was made
    EXPECT_TRUE(stream.waitUntilFinal(44100, 44100 + 4410));
    EXPECT_FALSE(stream.waitUntilFinal(44100, 44100 + 4411));
    EXPECT_FALSE(stream.waitUntilFinal(44099, 44100 + 10));
    EXPECT_FALSE(stream.waitUntilComplete());
    EXPECT_EQ(std::memcmp(pcm + 88200, expected.get() + 88200, 4 * 4410), 0);
    // What an output that copies may take, in 16-bit values: the lead and no further.
    EXPECT_EQ(stream.finalEnd(88200, 200000), 88200u + 2 * 4410);
    EXPECT_EQ(stream.finalEnd(88200, 90000), 90000u);
    EXPECT_EQ(stream.finalEnd(88198, 90000), 88198u);
    EXPECT_EQ(stream.finalEnd(100000, 200000), 100000u);
}

TEST(ProgressiveSong, AWaiterMakesWhatNoFillerHasMade)
{
    Song reference;
    loadSpec(everyFeature(), reference);
    const std::unique_ptr<int16_t[]> expected(synthesiseSongSequential(reference));

    Song song;
    loadSpec(everyFeature(), song);
    SongStream stream;
    stream.begin(song, 100000, 3000);
    const int16_t* pcm = song.pcm;
    ASSERT_TRUE(stream.waitUntilComplete());  // no fillRest(): this thread makes it all
    EXPECT_EQ(std::memcmp(pcm, expected.get(), size_t(song.sampleCount) * 2), 0);
}

TEST(ProgressiveSong, RefusesWhatCannotBeRenderedBeforeAllocating)
{
    Song song;
    loadSpec(shortSong(), song);
    song.wholeNote = -1.0f;
    SongStream stream;
    EXPECT_THROW(stream.begin(song), std::invalid_argument);
    EXPECT_EQ(song.pcm, nullptr);
    EXPECT_TRUE(stream.waitUntilComplete());  // nothing to wait for: no song
}

TEST(ProgressiveSong, BegunInAnotherRoundingModeMakesTheSameBytes)
{
    Song reference;
    loadSpec(everyFeature(), reference);
    const std::unique_ptr<int16_t[]> expected(synthesiseSongSequential(reference));

    Song song;
    loadSpec(everyFeature(), song);
    SongStream stream;
    const int rounding = std::fegetround();
    std::fesetround(FE_TOWARDZERO);  // as the show's mode rounds, on the thread that begins the stream
    stream.begin(song, 1000, 2000);
    stream.fillRest();
    const bool complete = stream.waitUntilComplete();
    const int roundingAfter = std::fegetround();
    std::fesetround(rounding);
    const int16_t* pcm = song.pcm;
    ASSERT_TRUE(complete);
    EXPECT_EQ(roundingAfter, FE_TOWARDZERO) << "the caller's mode is its own again";
    EXPECT_EQ(std::memcmp(pcm, expected.get(), size_t(song.sampleCount) * 2), 0);
}

}  // namespace
