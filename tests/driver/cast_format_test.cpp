// The asciicast v2 lines: JSON that any parser reads back to the same bytes,
// times in whole milliseconds whatever the floating-point mode.
#include <gtest/gtest.h>

#include "driver/cast_format.h"

namespace {

struct OutputCase {
    uint32_t milliseconds;
    std::string bytes;
    std::string line;
};

TEST(CastFormat, OutputEventsEscapeWhatJsonStringsCannotHold)
{
    const OutputCase cases[] = {
        {0, "", "[0.000, \"o\", \"\"]\n"},
        {40, "\x1b[2J", "[0.040, \"o\", \"\\u001b[2J\"]\n"},
        {1005, "a\"b\\c", "[1.005, \"o\", \"a\\\"b\\\\c\"]\n"},
        {184440, "\x1b]2;T\a\x7f\n\r\t", "[184.440, \"o\", \"\\u001b]2;T\\u0007\\u007f\\u000a\\u000d\\u0009\"]\n"},
        // UTF-8 glyphs as they are: JSON allows them raw.
        {999, "\xe2\x96\x91\xe2\x96\x80", "[0.999, \"o\", \"\xe2\x96\x91\xe2\x96\x80\"]\n"},
        {4294967295u, "/", "[4294967.295, \"o\", \"/\"]\n"},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out = "before\n";
        appendCastOutput(out, c.milliseconds, c.bytes);
        EXPECT_EQ(out, "before\n" + c.line);
    }
}

TEST(CastFormat, HeaderHoldsSizeAndEscapedTitle)
{
    EXPECT_EQ(castHeader(80, 50, "shadeshow"), "{\"version\": 2, \"width\": 80, \"height\": 50, \"title\": \"shadeshow\"}\n");
    EXPECT_EQ(castHeader(400, 150, "a \"b\"\x1b"),
              "{\"version\": 2, \"width\": 400, \"height\": 150, \"title\": \"a \\\"b\\\"\\u001b\"}\n");
}

}  // namespace
