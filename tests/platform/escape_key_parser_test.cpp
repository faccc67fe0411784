// The Escape key against the sequences of other keys, whole and split over reads.
#include "platform/escape_key_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds keyboard bytes to an EscapeKeyParser read by read and checks whether Escape was pressed
// and which player keys were queued. An ESC byte may be the key itself or the start of a sequence,
// so at the end of a read it stays pending until more bytes come or finishPendingEscape settles
// it. The parser carries that state from one feedKeyboardBytes call to the next, and the keys wait
// in parser.keys until takeKeys removes them.
struct EscapeCase {
    const char* name;
    std::vector<std::string> reads;  // one entry per read of the keyboard
    bool pressedWithinReads;  // reported by the reads themselves
    // Includes a press the reads already reported, so a row with true before it needs true here
    // too.
    bool pressedAfterWait;  // reported once no more bytes come
};

// A second ESC shows that the first began no sequence, so "two escapes" reports a press within the
// reads. When adding rows, note that a hex escape takes in every hex digit after it: a digit or a
// letter from a to f right after \x1b would become part of that number.
const EscapeCase ESCAPE_CASES[] = {
    {"lone escape", {"\x1b"}, false, true},
    {"cursor up", {"\x1b[A"}, false, false},
    {"application cursor key", {"\x1bOA"}, false, false},
    {"F1 as SS3", {"\x1bOP"}, false, false},
    {"F5 with parameters", {"\x1b[15~"}, false, false},
    {"ctrl cursor right", {"\x1b[1;5C"}, false, false},
    {"alt x", {"\x1bx"}, false, false},
    {"two escapes", {"\x1b\x1b"}, true, true},
    {"escape then cursor up", {"\x1b\x1b[A"}, true, true},
    {"plain typing", {"hello"}, false, false},
    {"escape after text", {"ab\x1b"}, false, true},
    {"escape after a sequence", {"\x1b[A\x1b"}, false, true},
    {"split after ESC", {"\x1b", "[A"}, false, false},
    {"split inside parameters", {"\x1b[1;", "5C"}, false, false},
    {"split SS3", {"\x1bO", "P"}, false, false},
    {"sequence split then escape", {"\x1b[1;5", "C", "\x1b"}, false, true},
    {"escape, nothing, then a letter", {"\x1b", "", "q"}, false, false},
    {"sequence cut by escape", {"\x1b[12\x1b"}, false, true},
    {"empty reads", {"", ""}, false, false},
};

class EscapeKeyParserTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeKeyParserTest, ReportsOnlyTheEscapeKey)
{
    const EscapeCase& c = GetParam();
    EscapeKeyParser parser;
    bool pressed = false;
    // The call stands left of || so that it runs for every read; with pressed first, the reads
    // after a press would never reach the parser.
    for (const std::string& read : c.reads)
        pressed = feedKeyboardBytes(parser, reinterpret_cast<const uint8_t*>(read.data()), read.size()) || pressed;
    EXPECT_EQ(pressed, c.pressedWithinReads);
    // Called first for the same reason: it must settle a pending ESC even when the reads already
    // reported a press, as with two escapes.
    const bool afterWait = finishPendingEscape(parser) || pressed;
    EXPECT_EQ(afterWait, c.pressedAfterWait);
    // The wait resolves the press once; the parser is ready for new keys.
    EXPECT_FALSE(escapePending(parser));
    EXPECT_FALSE(finishPendingEscape(parser));
}

INSTANTIATE_TEST_SUITE_P(Reads, EscapeKeyParserTest, testing::ValuesIn(ESCAPE_CASES),
                         [](const testing::TestParamInfo<EscapeCase>& info) {
                             // GoogleTest wants letters, digits and underscores in these names,
                             // and no duplicates, so rows must still differ after the replacement:
                             // "alt x" becomes alt_x.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

struct PlayerKeyCase {
    const char* name;
    std::vector<std::string> reads;
    // In the order typed; an Escape or a q adds no entry.
    std::vector<PlayerKey> keys;
    bool escape;  // within the reads or once the wait ends
};

// Relies on the digit keys having consecutive values from Tenth0 on, so tenth(5) is Tenth0 + 5;
// digit must lie between 0 and 9.
PlayerKey tenth(int digit) { return PlayerKey(uint8_t(PlayerKey::Tenth0) + digit); }

const PlayerKeyCase PLAYER_KEY_CASES[] = {
    {"space and k", {" k"}, {PlayerKey::PlayPause, PlayerKey::PlayPause}, false},
    {"arrows", {"\x1b[D\x1b[C\x1b[B\x1b[A"},
     {PlayerKey::Back, PlayerKey::Forward, PlayerKey::LongBack, PlayerKey::LongForward}, false},
    {"application cursor arrows", {"\x1bOD\x1bOA"}, {PlayerKey::Back, PlayerKey::LongForward}, false},
    {"arrows with modifiers", {"\x1b[1;5C\x1b[1;2D"}, {PlayerKey::Forward, PlayerKey::Back}, false},
    {"home in its four forms", {"\x1b[H\x1bOH\x1b[1~\x1b[7~"},
     {PlayerKey::Start, PlayerKey::Start, PlayerKey::Start, PlayerKey::Start}, false},
    {"page keys and brackets", {"\x1b[5~\x1b[6~[]"},
     {PlayerKey::PreviousChapter, PlayerKey::NextChapter, PlayerKey::PreviousChapter, PlayerKey::NextChapter}, false},
    {"digits", {"0", "59"}, {tenth(0), tenth(5), tenth(9)}, false},
    {"mute and help", {"m?"}, {PlayerKey::Mute, PlayerKey::Help}, false},
    {"arrow split over reads", {"\x1b", "[", "C"}, {PlayerKey::Forward}, false},
    {"q ends the show", {"q"}, {}, true},
    {"alt q and alt space are no keys", {"\x1bq\x1b "}, {}, false},
    {"function and end keys are no player keys", {"\x1b[15~\x1bOP\x1b[F\x1b[3~"}, {}, false},
    {"a held arrow repeats", {"\x1b[C\x1b[C\x1b[C"}, {PlayerKey::Forward, PlayerKey::Forward, PlayerKey::Forward},
     false},
    {"escape after a key", {"m\x1b"}, {PlayerKey::Mute}, true},
};

class PlayerKeyParse : public testing::TestWithParam<PlayerKeyCase> {};

TEST_P(PlayerKeyParse, BytesBecomeTheseKeys)
{
    const PlayerKeyCase& c = GetParam();
    EscapeKeyParser parser;
    bool escape = false;
    for (const std::string& read : c.reads)
        escape = feedKeyboardBytes(parser, reinterpret_cast<const uint8_t*>(read.data()), read.size()) || escape;
    escape = finishPendingEscape(parser) || escape;
    EXPECT_EQ(escape, c.escape);
    PlayerKey keys[PLAYER_KEY_QUEUE];
    // The buffer has room for a full queue, so one call empties it and the next must return 0.
    const uint32_t count = takeKeys(parser.keys, keys, PLAYER_KEY_QUEUE);
    EXPECT_EQ(std::vector<PlayerKey>(keys, keys + count), c.keys);
    EXPECT_EQ(takeKeys(parser.keys, keys, PLAYER_KEY_QUEUE), 0u) << "taken keys are gone";
}

INSTANTIATE_TEST_SUITE_P(Reads, PlayerKeyParse, testing::ValuesIn(PLAYER_KEY_CASES),
                         [](const testing::TestParamInfo<PlayerKeyCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(EscapeKeyParser, KeysBeyondTheQueueAreDropped)
{
    EscapeKeyParser parser;
    // Five more than fit, with one key for each bracket. The 4 taken below and the
    // PLAYER_KEY_QUEUE - 4 left behind add up to exactly one full queue.
    const std::string held(PLAYER_KEY_QUEUE + 5, ']');
    feedKeyboardBytes(parser, reinterpret_cast<const uint8_t*>(held.data()), held.size());
    PlayerKey keys[4];
    EXPECT_EQ(takeKeys(parser.keys, keys, 4), 4u);
    EXPECT_EQ(parser.keys.count, PLAYER_KEY_QUEUE - 4) << "the oldest are taken first, the rest kept";
}

TEST(EscapeKeyParser, PendingOnlyWhileAnEscapeMayStillStartASequence)
{
    EscapeKeyParser parser;
    const uint8_t escape = 0x1B;
    const uint8_t bracket = '[';
    const uint8_t final = 'A';
    feedKeyboardBytes(parser, &escape, 1);
    EXPECT_TRUE(escapePending(parser));
    // After the bracket the ESC can only be the start of a sequence, so it stops being pending
    // although the final byte has not come yet.
    feedKeyboardBytes(parser, &bracket, 1);
    EXPECT_FALSE(escapePending(parser));
    feedKeyboardBytes(parser, &final, 1);
    EXPECT_FALSE(escapePending(parser));
}

}  // namespace
