// Colour mode choice and the SGR sequences for every console colour nibble.
#include "platform/terminal_colours.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Compares the escape bytes for colour changes, and the choice of colour mode, with tables of
// expected results. This helper turns a previous and a new attribute into colours and returns the
// bytes that lead from one to the other; a negative previous attribute stands for unknown colours,
// so both halves must be named. The nibble table serves the sixteen-colour and the true-colour
// test alike, with each nibble tried once as foreground and once as background against black.
std::string sgr(ColourMode mode, int previous, uint8_t attribute)
{
    char out[MAX_SGR_BYTES];
    const CellColours before = previous < 0 ? CellColours{UNKNOWN_COLOUR, UNKNOWN_COLOUR}
                                            : attributeColours(uint32_t(previous));
    // The bytes carry no terminator, so the returned length bounds the string. Both arguments are
    // evaluated before the string is built, so `out` is filled by then.
    return std::string(out, writeColourSgr(out, mode, before, attributeColours(attribute)));
}

// Console bits: blue 1, green 2, red 4, intensity 8.
struct NibbleColours {
    const char* sixteenForeground;
    const char* sixteenBackground;
    const char* rgb;  // as it appears in 38;2;... / 48;2;...
};

// Indexed by the nibble. SGR counts red as 1 and blue as 4, the reverse of the console bits, so
// nibble 1 becomes 34 and nibble 4 becomes 31. Intensity moves 30-37 to 90-97, and a background is
// its foreground code plus ten.
const NibbleColours NIBBLES[16] = {
    {"30", "40", "0;0;0"},        // black
    {"34", "44", "0;0;128"},      // blue
    {"32", "42", "0;128;0"},      // green
    {"36", "46", "0;128;128"},    // cyan
    {"31", "41", "128;0;0"},      // red
    {"35", "45", "128;0;128"},    // magenta
    {"33", "43", "128;128;0"},    // brown
    {"37", "47", "192;192;192"},  // light grey
    {"90", "100", "0;0;0"},       // intensity alone is black in the palette
    {"94", "104", "0;0;255"},
    {"92", "102", "0;255;0"},
    {"96", "106", "0;255;255"},
    {"91", "101", "255;0;0"},
    {"95", "105", "255;0;255"},
    {"93", "103", "255;255;0"},
    {"97", "107", "255;255;255"},
};

TEST(TerminalColours, SixteenColourSgrForEveryNibble)
{
    for (uint8_t nibble = 0; nibble < 16; ++nibble) {
        SCOPED_TRACE(int(nibble));
        const NibbleColours& c = NIBBLES[nibble];
        EXPECT_EQ(sgr(ColourMode::Sixteen, -1, nibble), std::string("\x1b[") + c.sixteenForeground + ";40m");
        // The shift puts the nibble in the background half and leaves the foreground black: nibble
        // 12 gives attribute 0xC0 and the bytes "\x1b[30;101m".
        EXPECT_EQ(sgr(ColourMode::Sixteen, -1, static_cast<uint8_t>(nibble << 4)),
                  std::string("\x1b[30;") + c.sixteenBackground + "m");
    }
}

TEST(TerminalColours, TrueColourSgrUsesTheConsolePalette)
{
    for (uint8_t nibble = 0; nibble < 16; ++nibble) {
        SCOPED_TRACE(int(nibble));
        const NibbleColours& c = NIBBLES[nibble];
        // Nibble 8 gives the same bytes as nibble 0 here, while the sixteen-colour test tells them
        // apart as 90 and 30.
        EXPECT_EQ(sgr(ColourMode::TrueColour, -1, nibble),
                  std::string("\x1b[38;2;") + c.rgb + ";48;2;0;0;0m");
        EXPECT_EQ(sgr(ColourMode::TrueColour, -1, static_cast<uint8_t>(nibble << 4)),
                  std::string("\x1b[38;2;0;0;0;48;2;") + c.rgb + "m");
    }
}

TEST(TerminalColours, NamesOnlyTheHalvesThatChange)
{
    struct Case {
        ColourMode mode;
        int previous;
        uint8_t attribute;
        const char* expected;
    };
    // The high digit is the background, the low digit the foreground. From 0x1F to 0x2F only the
    // background goes from 1 to 2, so 42 is sent alone; from 0x1F to 0x70 both change and share
    // one sequence.
    const Case cases[] = {
        {ColourMode::Sixteen, 0x1F, 0x1F, ""},
        {ColourMode::Sixteen, 0x1F, 0x2F, "\x1b[42m"},
        {ColourMode::Sixteen, 0x1F, 0x1E, "\x1b[93m"},
        {ColourMode::Sixteen, 0x1F, 0x70, "\x1b[30;47m"},
        {ColourMode::TrueColour, 0x07, 0xC7, "\x1b[48;2;255;0;0m"},
        {ColourMode::TrueColour, 0xC7, 0xC8, "\x1b[38;2;0;0;0m"},
        {ColourMode::TrueColour, 0xC8, 0xC8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        EXPECT_EQ(sgr(c.mode, c.previous, c.attribute), c.expected);
    }
}

TEST(TerminalColours, LongestSequenceFits)
{
    // Unknown colours before and three digits in every channel make the longest palette case: 2 +
    // 16 + 1 + 16 + 1 = 36 bytes.
    EXPECT_LE(sgr(ColourMode::TrueColour, -1, 0xFF).size(), MAX_SGR_BYTES);
}

TEST(TerminalColours, ChoosesModeFromOptionAndColorterm)
{
    struct Case {
        const char* option;
        const char* colorTerm;
        // No value means the option was refused. Options match exactly, so "TRUECOLOR" and an
        // empty option are refused whatever COLORTERM says.
        std::optional<ColourMode> expected;
        bool insideScreen = false;
    };
    const Case cases[] = {
        {"auto", "truecolor", ColourMode::TrueColour},
        {"auto", "24bit", ColourMode::TrueColour},
        {"auto", nullptr, ColourMode::Sixteen},
        {"auto", "", ColourMode::Sixteen},
        {"auto", "yes", ColourMode::Sixteen},
        {"16", "truecolor", ColourMode::Sixteen},
        {"truecolor", nullptr, ColourMode::TrueColour},
        {"256", nullptr, std::nullopt},
        {"", "truecolor", std::nullopt},
        {"TRUECOLOR", nullptr, std::nullopt},
        // GNU screen passes COLORTERM on but not 24-bit colours: auto keeps
        // to 16 there, and only asking for truecolor gets it.
        {"auto", "truecolor", ColourMode::Sixteen, true},
        {"truecolor", nullptr, ColourMode::TrueColour, true},
    };
    for (const Case& c : cases) {
        // A null colorTerm is a case of its own and cannot be appended to a string, so the trace
        // names it "(unset)".
        SCOPED_TRACE(std::string(c.option) + " / " + (c.colorTerm ? c.colorTerm : "(unset)") +
                     (c.insideScreen ? " in screen" : ""));
        EXPECT_EQ(chooseColourMode(c.option, c.colorTerm, c.insideScreen), c.expected);
    }
}

TEST(ColourSgr, DirectColoursAreSentAsTheyAreAndOnlyWhenTheyChange)
{
    char out[MAX_SGR_BYTES];
    const CellColours unknown = {UNKNOWN_COLOUR, UNKNOWN_COLOUR};
    // The low 24 bits are red, green and blue: 0xFF8000 is sent as 255;128;0 and 0x000102 as
    // 0;1;2.
    const CellColours orange = {DIRECT_COLOUR | 0xFF8000u, DIRECT_COLOUR | 0x000102u};
    // Direct colours go out in the 38;2 and 48;2 forms even in sixteen-colour mode, so both modes
    // expect the same bytes.
    for (ColourMode mode : {ColourMode::Sixteen, ColourMode::TrueColour}) {
        EXPECT_EQ(std::string(out, writeColourSgr(out, mode, unknown, orange)), "\x1b[38;2;255;128;0;48;2;0;1;2m");
        EXPECT_EQ(writeColourSgr(out, mode, orange, orange), 0u);
        const CellColours newLower = {orange.foreground, DIRECT_COLOUR | 0x000103u};
        EXPECT_EQ(std::string(out, writeColourSgr(out, mode, orange, newLower)), "\x1b[48;2;0;1;3m");
        const CellColours whiteOnBlue = {DIRECT_COLOUR | 0xFFFFFFu, DIRECT_COLOUR | 0x0000FFu};
        EXPECT_LE(writeColourSgr(out, mode, unknown, whiteOnBlue), MAX_SGR_BYTES);
    }
}

}  // namespace
