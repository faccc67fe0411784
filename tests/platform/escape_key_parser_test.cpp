// The Escape key against the sequences of other keys, whole and split over reads.
#include "platform/escape_key_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct EscapeCase {
    const char* name;
    std::vector<std::string> reads;  // one entry per read of the keyboard
    bool pressedWithinReads;  // reported by the reads themselves
    bool pressedAfterWait;  // reported once no more bytes come
};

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
    for (const std::string& read : c.reads)
        pressed = feedKeyboardBytes(parser, reinterpret_cast<const uint8_t*>(read.data()), read.size()) || pressed;
    EXPECT_EQ(pressed, c.pressedWithinReads);
    const bool afterWait = finishPendingEscape(parser) || pressed;
    EXPECT_EQ(afterWait, c.pressedAfterWait);
    // The wait resolves the press once; the parser is ready for new keys.
    EXPECT_FALSE(escapePending(parser));
    EXPECT_FALSE(finishPendingEscape(parser));
}

INSTANTIATE_TEST_SUITE_P(Reads, EscapeKeyParserTest, testing::ValuesIn(ESCAPE_CASES),
                         [](const testing::TestParamInfo<EscapeCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(EscapeKeyParser, PendingOnlyWhileAnEscapeMayStillStartASequence)
{
    EscapeKeyParser parser;
    const uint8_t escape = 0x1B;
    const uint8_t bracket = '[';
    const uint8_t final = 'A';
    feedKeyboardBytes(parser, &escape, 1);
    EXPECT_TRUE(escapePending(parser));
    feedKeyboardBytes(parser, &bracket, 1);
    EXPECT_FALSE(escapePending(parser));
    feedKeyboardBytes(parser, &final, 1);
    EXPECT_FALSE(escapePending(parser));
}

}  // namespace
