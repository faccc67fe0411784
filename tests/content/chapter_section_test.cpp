// The chapter section after the blob's end byte: written and read back, left
// out by old blobs, and refused in one line whenever it is malformed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/chapter_section.h"

namespace {

// Turns chapter lists into bytes and back, and checks the chapters that come out or the text of
// the refusal. Good sections come from writeChapterSection through afterSong, while malformed ones
// are mostly put together by section, which checks nothing. Both kinds go through read, and
// refusal wraps it to turn a ContentError into its message. The tests at the end use chapter lists
// in memory for lookup by time and by name, and for the time text. This constant is the flight
// length given to each read, and a chapter must start below it.
constexpr uint32_t FLIGHT_UNITS = 100000;  // 44.4 s

// The bytes after a song: its end byte, then the section of `chapters`.
std::vector<uint8_t> afterSong(const std::vector<ChapterSpec>& chapters)
{
    std::vector<uint8_t> bytes = {0};
    writeChapterSection(bytes, chapters);
    return bytes;
}

// The last start is one unit below the flight's end, the largest that is accepted.
const std::vector<ChapterSpec> THREE = {{"Start hall", 0}, {"The tunnel", 34560}, {"Farewell", 99999}};

Chapters read(const std::vector<uint8_t>& bytes)
{
    ContentReader reader(bytes.data(), uint32_t(bytes.size()));
    // A chapter is already in the list, so a reader that adds to it, or leaves it alone when there
    // is no section, gives a wrong result.
    Chapters chapters = {{"left from before", 1.0f}};
    readChapterSection(reader, FLIGHT_UNITS, chapters);
    // A successful read must use up the blob to its last byte.
    EXPECT_EQ(reader.cursor, reader.size);
    return chapters;
}

std::string refusal(const std::vector<uint8_t>& bytes)
{
    try {
        read(bytes);
    } catch (const ContentError& error) {
        return error.what();
    }
    // Empty means the bytes were accepted. An exception of another type is not caught here and
    // fails the test.
    return "";
}

void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first: 34560 is 0x8700 and becomes 00 87 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

// A section written by hand: the end byte, the tag, a count and raw chapters.
std::vector<uint8_t> section(uint8_t count, const std::vector<std::pair<uint32_t, std::string>>& chapters)
{
    // The count is written as given, whatever the number of chapters, so a section can claim 255
    // and hold one.
    std::vector<uint8_t> bytes = {0, 'C', 'H', 'A', 'P', count};
    for (const auto& [start, name] : chapters) {
        putU32(bytes, start);
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    return bytes;
}

TEST(ChapterSection, WrittenAndReadBackInOrderWithTheirStartsInSeconds)
{
    const Chapters chapters = read(afterSong(THREE));
    // Asserted, because the lines below read up to chapters[2].
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[1].name, "The tunnel");
    EXPECT_FLOAT_EQ(chapters[0].startSeconds, 0.0f);
    EXPECT_FLOAT_EQ(chapters[1].startSeconds, 15.36f);  // bar 8 of 4320 units
    // Path units become seconds at 2250 to the second, so this is about 44.44.
    EXPECT_FLOAT_EQ(chapters[2].startSeconds, 99999 / 2250.0f);
}

TEST(ChapterSection, ABlobThatEndsAtTheSongOrItsEndByteHasNone)
{
    // No byte at all, the end byte alone, and what the writer makes of an empty list.
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{0}, afterSong({})})
        EXPECT_TRUE(read(bytes).empty());
}

struct MalformedChapters {
    const char* name;
    std::vector<uint8_t> bytes;
    // A part of the expected message, looked for anywhere in it.
    const char* message;
};

std::vector<uint8_t> truncated(std::vector<uint8_t> bytes, size_t cut)
{
    // cut must not be larger than the size, or the subtraction wraps round to a huge length.
    bytes.resize(bytes.size() - cut);
    return bytes;
}

std::vector<uint8_t> withTrailingByte()
{
    std::vector<uint8_t> bytes = afterSong(THREE);
    // The count matches the chapters before it, so this byte belongs to none of them.
    bytes.push_back(7);
    return bytes;
}

// A chapter takes at least 6 bytes: 4 for the start, 1 of name and the zero byte. In
// start_cut_short 22 bytes lose 6, which leaves 10 after the count where two chapters need 12, so
// the count is refused. In empty_name 13 bytes follow the count, enough for two, so the name
// itself is reached and refused.
const MalformedChapters malformed[] = {
    {"junk_after_the_song", {0, 'J', 'U', 'N', 'K', 1}, "chapters: 6 bytes after the song, which are no chapter section"},
    {"end_byte_not_zero", {1, 'C', 'H', 'A', 'P', 0}, "which are no chapter section"},
    {"tag_cut_short", {0, 'C', 'H'}, "chapters: 3 bytes after the song, which are no chapter section"},
    {"no_count", {0, 'C', 'H', 'A', 'P'}, "which are no chapter section"},
    {"huge_count", section(255, {{0, "One"}}), "chapters: 255 chapters cannot fit in the 8 bytes left"},
    {"name_without_end", truncated(section(1, {{0, "Start hall"}}), 1),
     "chapter 0: its name has no end (a zero byte) before the blob ends"},
    {"name_too_long", section(1, {{0, std::string(41, 'a')}}),
     "chapter 0: its name has no end (a zero byte) within 40 bytes"},
    {"start_cut_short", truncated(section(2, {{0, "One"}, {9, "Two"}}), 6), "chapters: 2 chapters cannot fit"},
    {"empty_name", section(2, {{0, ""}, {9, "Two"}}), "chapter 0: 0 bytes, a name has 1-40"},
    {"control_byte_in_name", section(1, {{0, "Start\x1b[2J"}}), "chapter 0: it holds a control byte"},
    {"comma_in_name", section(1, {{0, "Here,there"}}), "chapter 0: it holds a comma"},
    {"number_as_name", section(1, {{0, "46"}}), "chapter 0: it is a number"},
    {"same_start", section(2, {{5, "One"}, {5, "Two"}}), "chapter 1 starts at 5 path units, not after the one before it (5)"},
    {"out_of_order", section(2, {{9, "One"}, {5, "Two"}}), "chapter 1 starts at 5 path units, not after"},
    {"same_name_but_for_case", section(2, {{0, "Tunnel"}, {9, "TUNNEL"}}), "chapter 1: the name 'TUNNEL' is taken"},
    {"at_the_flight_end", section(1, {{FLIGHT_UNITS, "Late"}}),
     "chapter 0 starts at 100000 path units, not before the camera's flight ends (100000)"},
    {"trailing_byte", withTrailingByte(), "chapters: 1 byte after the last chapter"},
};

TEST(ChapterSection, MalformedSectionsAreRefusedInOneLine)
{
    for (const MalformedChapters& c : malformed) {
        SCOPED_TRACE(c.name);
        const std::string message = refusal(c.bytes);
        // Had the bytes been accepted, message would be empty and this would fail too.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

TEST(ChapterSection, EveryTruncationOfAGoodSectionIsRefused)
{
    const std::vector<uint8_t> whole = afterSong(THREE);
    // Starts at 2 because 0 bytes and the end byte alone are good blobs without chapters.
    for (size_t size = 2; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_NE(refusal(std::vector<uint8_t>(whole.begin(), whole.begin() + long(size))), "");
    }
}

TEST(ChapterSection, TheWriterRefusesWhatTheLoaderWould)
{
    // The writer throws std::invalid_argument where the loader throws ContentError. Names that
    // differ in case alone count as equal, a number may have a fraction, and 256 chapters are one
    // more than the count byte holds.
    const std::vector<std::vector<ChapterSpec>> refused = {
        {{"One", 5}, {"Two", 5}}, {{"One", 0}, {"one", 9}}, {{"a,b", 0}}, {{"", 0}}, {{"12.5", 0}},
        std::vector<ChapterSpec>(256, {"x", 0})};
    for (const std::vector<ChapterSpec>& chapters : refused) {
        std::vector<uint8_t> out;
        EXPECT_THROW(writeChapterSection(out, chapters), std::invalid_argument) << chapters.front().name;
    }
}

const Chapters SHOW = {{"Start hall", 0.0f}, {"Colonnade", 15.36f}, {"Orbit room", 46.08f}, {"City", 107.52f}};

TEST(Chapters, TheChapterAShowTimeFallsIn)
{
    // The first chapter starts late, so there are times before it, which give -1. A start belongs
    // to its own chapter, and the last chapter has no end.
    const Chapters late = {{"Tunnel", 10.0f}, {"City", 20.0f}};
    const struct {
        double seconds;
        int index;
    } cases[] = {{0.0, -1}, {9.99, -1}, {10.0, 0}, {19.99, 0}, {20.0, 1}, {1e6, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(chapterAt(late, c.seconds), c.index) << c.seconds;
    EXPECT_EQ(chapterAt({}, 5.0), -1);
}

TEST(Chapters, FoundByNameIgnoringCaseOrByAPrefixOnlyOneChapterHas)
{
    // An empty name begins all four names, so it picks none, and a name longer than the chapter's
    // is no prefix of it.
    const struct {
        const char* name;
        const char* found;  // null: none
    } cases[] = {{"Colonnade", "Colonnade"}, {"orbit ROOM", "Orbit room"}, {"orb", "Orbit room"},
                 {"C", nullptr},  // Colonnade and City
                 {"Ci", "City"}, {"Orbit room 2", nullptr}, {"", nullptr}, {"Tunnel", nullptr}};
    for (const auto& c : cases) {
        const Chapter* chapter = findChapter(SHOW, c.name);
        // A missing chapter becomes the same text on both sides, so no null pointer is read.
        EXPECT_EQ(chapter ? chapter->name : "(none)", c.found ? c.found : "(none)") << c.name;
    }
}

TEST(Chapters, MinutesAndWholeSeconds)
{
    EXPECT_EQ(minutesAndSeconds(0.0), "0:00");
    // 76.8 s is 1 minute and 16.8 seconds; the fraction is cut, not rounded up to 17.
    EXPECT_EQ(minutesAndSeconds(76.8), "1:16");
    EXPECT_EQ(minutesAndSeconds(600.0), "10:00");
}

}  // namespace
