// The song writer's byte layout and the songs it refuses.
#include "music/song_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Pins the bytes writeSong appends for a song, and the songs it throws on. The stream holds the
// track count, an instrument for each track, the 8-byte track headers, the whole note as a float,
// a skipped byte and a note list for each track. Multi-byte numbers go low byte first, so 0x0102
// becomes 02 01. A refused song must leave the output empty.
TEST(SongWriter, LaysOutTheStreamByteForByte)
{
    SongSpec song{1999.9998779296875f,
                  {{7, 63, 0x0102, 0x0304, 0x0506, 9, {{5.0f, 0x0F, 0x01}}, {{'+', 'a', 2, 4}, {0, 'p', 0, 16}}},
                   {8, 0, 0, 0, 0, 3, {}, {}}}};
    std::vector<uint8_t> out{0xEE};  // appends, never overwrites
    writeSong(out, song);
    // The sixth track field, 9, turns up as the instrument id and not in the track header. Each
    // note list repeats its track's first field, here 7, before a two-byte count.
    const std::vector<uint8_t> expected{
        0xEE,
        2,                                   // trackCount
        9, 1, 0x00, 0x00, 0xA0, 0x40, 0x0F, 0x01,  // instrument 0: id, one partial 5.0f, phase, amplitude
        3, 0,                                // instrument 1: no partials
        7, 63, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05,  // track header 0
        8, 0, 0, 0, 0, 0, 0, 0,              // track header 1
        0xFF, 0xFF, 0xF9, 0x44,              // wholeNote, the float just below 2000
        2,                                   // skipped byte: list count
        7, 2, 0, '+', 'a', 2, 4, 0, 'p', 0, 16,  // note list 0
        8, 0, 0,                             // note list 1, empty
    };
    EXPECT_EQ(out, expected);
}

struct RefusedSong {
    const char* name;
    SongSpec song;
    const char* message;
};

// count must be at least 1, because back() on an empty vector is undefined. Only the last note
// gets divisor, so withNotes(6, 0) is refused at note 5 of track 1, both counted from 0.
SongSpec withNotes(size_t count, uint8_t divisor)
{
    TrackSpec quiet{0, 0, 0, 0, 0, 0, {}, {}};
    TrackSpec busy{1, 0, 0, 0, 0, 0, {}, std::vector<NoteSpec>(count, NoteSpec{0, 'c', 0, 4})};
    busy.notes.back().divisor = divisor;
    return SongSpec{2000.0f, {quiet, busy}};
}

class SongWriterRefuses : public ::testing::TestWithParam<RefusedSong> {};

TEST_P(SongWriterRefuses, ThrowsNamingTheCulpritAndWritesNothing)
{
    std::vector<uint8_t> out;
    try {
        writeSong(out, GetParam().song);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
    EXPECT_TRUE(out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SongWriterRefuses,
    ::testing::Values(
        RefusedSong{"tracks", SongSpec{2000.0f, std::vector<TrackSpec>(256, TrackSpec{})},
                    "song: 256 tracks, at most 255"},
        RefusedSong{"partials",
                    SongSpec{2000.0f, {TrackSpec{0, 0, 0, 0, 0, 0, std::vector<PartialSpec>(256), {}}}},
                    "song track 0: 256 partials, at most 255"},
        RefusedSong{"notes", withNotes(32768, 4), "song track 1: 32768 notes, at most 32767"},
        RefusedSong{"divisor", withNotes(6, 0), "song track 1, note 5: divisor 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SongWriter, AcceptsTheLargestLists)
{
    std::vector<uint8_t> out;
    SongSpec song = withNotes(32767, 1);
    song.tracks[0].partials.resize(255);
    writeSong(out, song);
    // In order: track count, two instruments, two headers, whole note, list count, two 3-byte list
    // heads and the notes, 132,630 bytes together.
    EXPECT_EQ(out.size(), 1u + 2 + 255 * 6 + 2 + 16 + 4 + 1 + 3 + 3 + 32767 * 4);
}

}  // namespace
