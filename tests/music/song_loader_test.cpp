// Loading the song stream: the records it fills and the streams it refuses.
#include "music/song_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "song_fixture.h"

namespace {

// The song that the tests below share. Its values sit at the edges: a whole note one float step
// below 2000, a release of 0xFFFF, an octave of 255, and a middle track with neither partials nor
// notes. Tracks 1 and 2 repeat the track id 4 and the instrument id 7. The offsets used further
// down depend on this exact content, so a partial or note added here moves them.
SongSpec threeTracks()
{
    return SongSpec{
        1999.9998779296875f,
        {TrackSpec{9, 63, 70, 80, 2000, 200, {{5.0f, 0x0F, 0x01}, {0.25f, 0, 63}},
                   {{'+', 'a', 0, 1}, {0, 'p', 3, 16}, {'-', 'c', 255, 2}}},
         TrackSpec{4, 0, 0, 1, 0xFFFF, 7, {}, {}},
         TrackSpec{4, 12, 1, 2, 3, 7, {{1.5f, 63, 63}}, {{0, 'v', 0, 4}}}}};
}

TEST(SongLoader, FillsTheRecordsAndStopsAtTheEndOfTheSong)
{
    std::vector<uint8_t> bytes = songBytes(threeTracks());
    const size_t songSize = bytes.size();
    bytes.push_back(0);  // what follows the song is not read
    ContentReader reader(bytes.data(), uint32_t(bytes.size()));
    Song song;
    loadSong(reader, song);
    // The cursor rests on the extra byte, one short of the buffer's end.
    EXPECT_EQ(reader.cursor, songSize);

    // Fatal, because the checks below index up to track 2.
    ASSERT_EQ(song.trackCount, 3);
    // Compared exactly: a value that went through rounding to whole milliseconds or to text with
    // few digits would differ.
    EXPECT_EQ(song.wholeNote, 1999.9998779296875f);
    EXPECT_EQ(song.sampleCount, 0);
    EXPECT_EQ(song.pcm, nullptr);

    const Track& first = song.tracks[0];
    EXPECT_EQ(first.id, 9);
    EXPECT_EQ(first.startLevel, 63);
    EXPECT_EQ(first.attack, 70);
    EXPECT_EQ(first.hold, 80);
    EXPECT_EQ(first.release, 2000);
    EXPECT_EQ(first.noteCount, 3);
    EXPECT_EQ(song.tracks[1].release, 0xFFFF);

    // The partial bytes come phase first.
    const Instrument& instrument = song.instruments[0];
    // The instrument keeps its own id from the stream, 200, although it is found at index 0.
    EXPECT_EQ(instrument.id, 200);
    ASSERT_EQ(instrument.partialCount, 2);
    EXPECT_EQ(instrument.partials[0].multiple, 5.0f);
    EXPECT_EQ(instrument.partials[0].phase, 15.0f);
    EXPECT_EQ(instrument.partials[0].amplitude, 1.0f);
    EXPECT_EQ(instrument.partials[1].multiple, 0.25f);
    EXPECT_EQ(instrument.partials[1].amplitude, 63.0f);

    const Note& last = song.notes[0][2];
    EXPECT_EQ(last.accidental, '-');
    EXPECT_EQ(last.letter, 'c');
    EXPECT_EQ(last.octave, 255);
    EXPECT_EQ(last.divisor, 2);
    EXPECT_EQ(song.notes[0][1].divisor, 16);
    EXPECT_EQ(song.notes[2][0].letter, 'v');
}

TEST(SongLoader, EmptyTrackAndInstrumentWithoutPartials)
{
    Song song;
    loadSpec(threeTracks(), song);
    EXPECT_EQ(song.tracks[1].noteCount, 0);
    // A track without notes still gets a list that is not null; noteCount alone says that it is
    // empty.
    EXPECT_NE(song.notes[1], nullptr);
    EXPECT_EQ(song.instruments[1].partialCount, 0);
}

// Tracks 1 and 2 carry the same ids, so a lookup by id could give both the same instrument; the
// index must be the track's own.
TEST(SongLoader, EveryTrackPlaysTheInstrumentOfItsOwnIndex)
{
    Song song;
    loadSpec(threeTracks(), song);  // ids 9, 4, 4 and instrument ids 200, 7, 7
    for (int32_t i = 0; i < song.trackCount; ++i)
        EXPECT_EQ(song.tracks[i].instrumentIndex, i);
}

// Returns the message of the ContentError that loading throws, or an empty string when the song
// loads. Any other exception passes through and fails the test.
std::string loadError(const std::vector<uint8_t>& bytes)
{
    ContentReader reader(bytes.data(), uint32_t(bytes.size()));
    Song song;  // released half-read when loading throws
    try {
        loadSong(reader, song);
    } catch (const ContentError& error) {
        return error.what();
    }
    return "";
}

// Offsets into the stream of threeTracks(): where a cut lands decides the message.
struct Cut {
    // Bytes kept from the front of the stream, so the first missing byte is at this offset.
    size_t length;
    const char* message;
};

// The message names the record being read when the bytes run out. A cut at 64 keeps three of the
// four bytes of the note at 61, so note 1 is named; a cut at 57 keeps the whole list header and
// none of note 0.
TEST(SongLoader, NamesWhereTheBlobEndsEarly)
{
    // 1 count, instruments at 1 (2+12 bytes), 15 (2) and 17 (2+6); headers
    // at 25, 33, 41; whole note at 49; one byte; lists at 54 (3 bytes, notes
    // at 57, 61, 65), 69 (3) and 72 (3, note at 75).
    const Cut cuts[] = {
        {0, "song: content ends early"},
        {1, "song instrument 0: content ends early"},
        {9, "song instrument 0: content ends early"},
        {15, "song instrument 1: content ends early"},
        {17, "song instrument 2: content ends early"},
        {25, "song track 0: content ends early"},
        {41, "song track 2: content ends early"},
        {49, "song: content ends early"},
        {53, "song: content ends early"},
        {54, "song track 0: content ends early"},
        {56, "song track 0: content ends early"},
        {57, "song track 0, note 0: content ends early"},
        {64, "song track 0, note 1: content ends early"},
        {68, "song track 0, note 2: content ends early"},
        {69, "song track 1: content ends early"},
        {75, "song track 2, note 0: content ends early"},
        {78, "song track 2, note 0: content ends early"},
    };
    const std::vector<uint8_t> bytes = songBytes(threeTracks());
    // Guards the offsets in the table: if the stream's layout or the song changes, this stops the
    // test before the cuts are compared with messages that no longer fit. It also keeps each cut
    // within the vector.
    ASSERT_EQ(bytes.size(), 79u);
    EXPECT_EQ(loadError(bytes), "");
    for (const Cut& cut : cuts)
        EXPECT_EQ(loadError(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut.length))), cut.message)
            << "cut at " << cut.length;
    // Every shorter blob is refused, never read past its end.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_NE(loadError(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length))), "") << length;
}

// One value to overwrite in an otherwise valid stream, and the exact message that loading must
// then give.
struct BadValue {
    const char* name;
    size_t offset;  // byte or float to overwrite in threeTracks()'s stream
    float value;
    // True replaces the four bytes of a float, false a single byte converted from value.
    bool isFloat;
    const char* message;
};

class SongLoaderRefuses : public ::testing::TestWithParam<BadValue> {};

TEST_P(SongLoaderRefuses, BadValue)
{
    std::vector<uint8_t> bytes = songBytes(threeTracks());
    const BadValue& bad = GetParam();
    // Copied bytewise because offset 49 is not a multiple of four, so the float cannot be stored
    // through a float pointer.
    if (bad.isFloat)
        std::memcpy(&bytes[bad.offset], &bad.value, 4);
    else
        bytes[bad.offset] = uint8_t(bad.value);
    EXPECT_EQ(loadError(bytes), bad.message);
}

// A divisor is the last of a note's four bytes: the first note starts at 57, so its divisor is at
// 57 + 3 = 60, and the note at 75 has its own at 78. The whole note's float starts at 49.
INSTANTIATE_TEST_SUITE_P(
    Cases, SongLoaderRefuses,
    ::testing::Values(BadValue{"FirstNoteDivisor", 60, 0, false, "song track 0, note 0: divisor 0"},
                      BadValue{"LaterTrackDivisor", 78, 0, false, "song track 2, note 0: divisor 0"},
                      BadValue{"NegativeWholeNote", 49, -1.0f, true, "song: whole note of -1.000000 ms"},
                      BadValue{"EndlessWholeNote", 49, INFINITY, true, "song: whole note of inf ms"},
                      BadValue{"NanWholeNote", 49, NAN, true, "song: whole note of nan ms"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
