// Chapter names on the command line: parsed apart from seconds, turned into
// the chapters' times once the show is known, listed by --chapters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/chapter_times.h"
#include "driver/command_line.h"

namespace {

// The shipped show's chapters as floats hold them, and its flight.
const ShowChapters SHOW = {{{"Start hall", 0.0f},
                            {"Colonnade", 15.36f},
                            {"Orbit room", 46.08f},
                            {"Tunnel", 76.8f},
                            {"City", 107.52f},
                            {"Temple", 138.24f},
                            {"Farewell", 161.28f}},
                           182.4};

// Puts a program name in front, since the parser expects an argv whose first entry is not an
// option. The vector is taken by value, so the insertion leaves the caller's table of cases as it
// was.
bool parse(std::vector<const char*> arguments, CommandLine& options, std::string& error)
{
    arguments.insert(arguments.begin(), "shadeshow");
    return parseCommandLine(int(arguments.size()), arguments.data(), options, error);
}

// A time left out of a case stays at -1.0, which is also what the options must hold when no such
// time was given. The error need only be a part of the real message.
struct TimesCase {
    std::vector<const char*> arguments;
    const char* error;  // empty: resolved to the times below
    double from = -1.0, loopStart = -1.0, loopEnd = -1.0, to = -1.0;
    std::vector<double> snapshots = {};
};

// Names match in any letter case and may be shortened while only one chapter fits: 'temp' is
// Temple, but 'C' could be two. A single chapter after --loop runs to the start of the next one,
// so Tunnel gives 76.8 to 107.52, and the last chapter runs to the end of the flight at 182.4.
// Snapshot lists mix names and seconds and come out sorted: 100,City,1,col becomes 1, 15.36, 100,
// 107.52. A snapshot exactly at --from is accepted, an earlier one refused.
const TimesCase timesCases[] = {
    {{"--from", "Tunnel"}, "", 76.8},
    {{"--from", "orbit ROOM"}, "", 46.08},
    {{"--from", "temp"}, "", 138.24},
    {{"--from", "46"}, "", 46.0},
    {{"--from", "Tunnel", "--snapshot", "76.8,80", "--out", "shots"}, "", 76.8, -1.0, -1.0, -1.0, {76.8, 80.0}},
    {{"--snapshot", "tunnel", "--out", "shots"}, "", -1.0, -1.0, -1.0, -1.0, {76.8}},
    {{"--snapshot", "100,City,1,col", "--out", "shots"}, "", -1.0, -1.0, -1.0, -1.0, {1.0, 15.36, 100.0, 107.52}},
    {{"--from", "Tunnel", "--snapshot", "Tunnel,City", "--out", "shots"}, "", 76.8, -1.0, -1.0, -1.0, {76.8, 107.52}},
    {{"--from", "80", "--snapshot", "90,Tunnel", "--out", "shots"},
     "--snapshot times cannot come before --from 80"},
    {{"--from", "City", "--snapshot", "Orbit room,200", "--out", "shots"},
     "--snapshot times cannot come before --from 'City' (107.52 s)"},
    {{"--snapshot", "10,tunel", "--out", "shots"},
     "--snapshot: 'tunel' is no chapter of this show, whose chapters are Start hall, Colonnade"},
    {{"--loop", "Tunnel"}, "", -1.0, 76.8, 107.52},
    {{"--loop", "Farewell"}, "", -1.0, 161.28, 182.4},
    {{"--loop", "colonnade,60"}, "", -1.0, 15.36, 60.0},
    {{"--loop", "10,Orbit room"}, "", -1.0, 10.0, 46.08},
    {{"--loop", "Tunnel", "--from", "100"}, "", 100.0, 76.8, 107.52},
    {{"--video", "clip.mkv", "--from", "City", "--to", "Temple"}, "", 107.52, -1.0, -1.0, 138.24},
    {{"--video", "clip.mkv", "--to", "Start hall"}, "--to 'Start hall' (0 s) must come after the start of the show"},
    {{"--video", "clip.mkv", "--from", "Temple", "--to", "City"},
     "--to 'City' (107.52 s) must come after the start at --from 'Temple' (138.24 s)"},
    {{"--loop", "Tunnel", "--from", "City"}, "--from 'City' (107.52 s) lies outside --loop 'Tunnel' (76.8 s)"},
    {{"--loop", "Tunnel,100", "--from", "City"}, "--from 'City' (107.52 s) lies outside --loop 'Tunnel' (76.8 s),100"},
    {{"--loop", "City,Tunnel"}, "--loop 'City' (107.52 s),'Tunnel' (76.8 s): the stretch must end after it starts"},
    {{"--from", "tunel"},
     "--from: 'tunel' is no chapter of this show, whose chapters are Start hall, Colonnade, Orbit room, Tunnel, City, "
     "Temple, Farewell"},
    {{"--loop", "Tunnel,C"}, "--loop: 'C' is no chapter of this show"},  // Colonnade or City
    {{"--video", "clip.mkv", "--to", "Fin"}, "--to: 'Fin' is no chapter"},
};

TEST(ChapterTimes, NamesOnTheCommandLineBecomeTheirChaptersTimes)
{
    for (const TimesCase& c : timesCases) {
        // Turned into strings because a vector of char pointers would be printed with their
        // addresses.
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.arguments.begin(), c.arguments.end())));
        CommandLine options;
        std::string error;
        // Parsing has to succeed for the failing cases too: their faults show only against the
        // show's chapters, so the error must come from resolveChapterTimes.
        ASSERT_TRUE(parse(c.arguments, options, error)) << error;
        const bool resolved = resolveChapterTimes(options, SHOW, error);
        if (*c.error != '\0') {
            EXPECT_FALSE(resolved);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(resolved) << error;
        // Compared exactly, although SHOW holds floats: 76.8f widened to double is about
        // 76.800003, so resolving has to give back the decimal 76.8. Otherwise --from Tunnel with
        // a snapshot at 76.8 would be refused as coming before the start.
        EXPECT_EQ(options.fromSeconds, c.from);
        EXPECT_EQ(options.loopStartSeconds, c.loopStart);
        EXPECT_EQ(options.loopEndSeconds, c.loopEnd);
        EXPECT_EQ(options.toSeconds, c.to);
        EXPECT_EQ(options.snapshotSeconds, c.snapshots);
    }
}

// With no names to list, the message has to differ from the one for a misspelt chapter, and here
// it is compared whole. In '5,Tunnel' only the name is at fault, and the message quotes it alone.
TEST(ChapterTimes, AShowWithoutChaptersSaysSo)
{
    const struct {
        std::vector<const char*> arguments;
        const char* error;
    } cases[] = {
        {{"--from", "Tunnel"}, "--from: 'Tunnel' is no time in seconds, and this show names no chapters"},
        {{"--snapshot", "5,Tunnel", "--out", "shots"},
         "--snapshot: 'Tunnel' is no time in seconds, and this show names no chapters"},
    };
    for (const auto& c : cases) {
        CommandLine options;
        std::string error;
        ASSERT_TRUE(parse(c.arguments, options, error)) << error;
        EXPECT_FALSE(resolveChapterTimes(options, ShowChapters{{}, 30.0}, error));
        EXPECT_EQ(error, c.error);
    }
}

// The refusals here need no knowledge of the show: a negative number, an empty piece between
// commas, a loop given as a single number, or options that do not go together. What might be a
// chapter's name is stored as text for resolveChapterTimes to look up.
TEST(ChapterTimes, TheParserKeepsNamesApartAndRefusesWhatCanBeNeither)
{
    const struct {
        std::vector<const char*> arguments;
        const char* error;
    } cases[] = {
        {{"--from", "-5"}, "--from needs a show time in seconds, e.g. 46 or 46.5, or a chapter's name, not '-5'"},
        {{"--loop", "60"}, "--loop needs two show times A,B in seconds or chapter names"},
        {{"--loop", "Tunnel,"}, "not 'Tunnel,'"},
        {{"--chapters", "--wav", "song.wav"}, "cannot be combined"},
        {{"--chapters", "--from", "Tunnel"}, "--from is used with the show in a terminal"},
        {{"--snapshot", "10,-5", "--out", "shots"},
         "--snapshot needs show times in seconds or chapter names separated by commas, e.g. 10,Tunnel,20.5, not "
         "'10,-5'"},
        {{"--snapshot", ",Tunnel", "--out", "shots"}, "not ',Tunnel'"},
        {{"--snapshot", "Tunnel,,City", "--out", "shots"}, "not 'Tunnel,,City'"},
    };
    for (const auto& c : cases) {
        CommandLine options;
        std::string error;
        // Prints the second argument, so a case needs at least two.
        EXPECT_FALSE(parse(c.arguments, options, error)) << c.arguments[1];
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    CommandLine options;
    std::string error;
    // Colonnade starts before this loop does, yet parsing succeeds, because the parser has no
    // chapter times to compare.
    ASSERT_TRUE(parse({"--loop", "Orbit room,Tunnel", "--from", "Colonnade"}, options, error)) << error;
    EXPECT_EQ(options.loopStartChapter, "Orbit room");
    EXPECT_EQ(options.loopEndChapter, "Tunnel");
    EXPECT_EQ(options.fromChapter, "Colonnade");
    EXPECT_LT(options.fromSeconds, 0.0) << "the order waits for the chapters' times";
    // 5 and 20 before --from's 46.08 are found out of order only with the chapters' times.
    ASSERT_TRUE(parse({"--snapshot", "20,Tunnel,5", "--from", "Orbit room", "--out", "shots"}, options, error))
        << error;
    // The list 20,Tunnel,5 is split: the numbers are sorted at once, and the name waits in a list
    // of its own.
    EXPECT_EQ(options.snapshotSeconds, (std::vector<double>{5.0, 20.0}));
    EXPECT_EQ(options.snapshotChapters, std::vector<std::string>{"Tunnel"});
    ASSERT_TRUE(parse({"--chapters", "--content", "show.bin"}, options, error));
    EXPECT_EQ(options.mode, RunMode::Chapters);
}

// Minutes and seconds are cut off, not rounded: City at 107.52 s is listed as 1:47, though the
// nearest second would be 1:48. The column beside it keeps the fraction, and the closing line
// gives the end of the flight.
TEST(ChapterTimes, TheListingGivesMinutesSecondsAndNames)
{
    EXPECT_EQ(chapterListing(SHOW, "the built-in show"),
              "Chapters of the built-in show:\n"
              "  0:00         0 s  Start hall\n"
              "  0:15     15.36 s  Colonnade\n"
              "  0:46     46.08 s  Orbit room\n"
              "  1:16      76.8 s  Tunnel\n"
              "  1:47    107.52 s  City\n"
              "  2:18    138.24 s  Temple\n"
              "  2:41    161.28 s  Farewell\n"
              "  3:02     182.4 s  the camera's flight ends; the picture fades out\n");
    // Without chapters the listing is this one line, and the flight's end at 4.2 s is left out.
    EXPECT_EQ(chapterListing({{}, 4.2}, "show.bin"), "show.bin names no chapters\n");
}

}  // namespace
