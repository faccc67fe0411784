// Glyph palette, colour distance, nearest search and the lookup table.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "display/glyph_palette.h"
#include "display_fixture.h"

namespace {

// Checks the palette, the colour distance and the lookup table against values worked by hand, then
// compares two builds of the table with each other. A table index holds five bits per channel, and
// its entry is the code of the nearest palette entry, the lowest index winning a tie. The plain
// search is thus the reference for the fast build. Tests that change a palette take their own
// display from displayWithPalette, because the shared one is read by the others.
struct Rgb {
    int32_t red, green, blue;
};

// The low nibble of the attribute is the foreground and the high nibble the background. For 0x16
// the light shade has blue 128 * 171 / 256 = 85 from the background, and red and green 128 * 85 /
// 256 = 42 from the foreground.
struct AttributeCase {
    uint32_t attribute;
    Rgb space, light, medium, dark;
};

// Worked by hand from the console colours and the 171/128/86 background weights.
const AttributeCase attributeCases[] = {
    {0x07, {0, 0, 0}, {63, 63, 63}, {96, 96, 96}, {127, 127, 127}},
    {0x08, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {0x0F, {0, 0, 0}, {85, 85, 85}, {128, 128, 128}, {170, 170, 170}},
    {0x70, {192, 192, 192}, {128, 128, 128}, {96, 96, 96}, {64, 64, 64}},
    {0xF0, {256, 256, 256}, {171, 171, 171}, {128, 128, 128}, {86, 86, 86}},
    {0x16, {0, 0, 128}, {42, 42, 85}, {64, 64, 64}, {85, 85, 43}},
    {0x88, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
};

void expectEntry(const GlyphEntry& e, int32_t code, const Rgb& rgb)
{
    EXPECT_EQ(e.code, code);
    EXPECT_EQ(e.red, rgb.red);
    EXPECT_EQ(e.green, rgb.green);
    EXPECT_EQ(e.blue, rgb.blue);
}

TEST(GlyphPalette, EveryAttributeHasSpaceThenThreeShadesInOrder)
{
    const TextDisplay& d = sharedDisplay();
    // Four entries for each of 256 attributes; asserted first because the loop indexes that far.
    ASSERT_EQ(d.paletteCount, 1024u);
    const uint32_t characters[4] = {0x20, 0xB0, 0xB1, 0xB2};
    for (uint32_t i = 0; i < 1024; ++i) {
        // Entry i has attribute i / 4 and shade i % 4: entry 93 is attribute 0x17 with character
        // 0xB0.
        ASSERT_EQ(d.palette[i].code, glyphCode(characters[i % 4], i / 4)) << "entry " << i;
        // Full intensity is 256 here, not 255, so the upper bound includes it.
        for (int32_t channel : {d.palette[i].red, d.palette[i].green, d.palette[i].blue}) {
            ASSERT_GE(channel, 0);
            ASSERT_LE(channel, 256);
        }
    }
}

TEST(GlyphPalette, AttributeColours)
{
    const TextDisplay& d = sharedDisplay();
    for (const AttributeCase& c : attributeCases) {
        SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << c.attribute);
        const GlyphEntry* e = d.palette + 4 * c.attribute;
        expectEntry(e[0], glyphCode(0x20, c.attribute), c.space);
        expectEntry(e[1], glyphCode(0xB0, c.attribute), c.light);
        expectEntry(e[2], glyphCode(0xB1, c.attribute), c.medium);
        expectEntry(e[3], glyphCode(0xB2, c.attribute), c.dark);
    }
}

// A second build must reset the count; appending to the first would give 2048 entries.
TEST(GlyphPalette, RebuildingStartsFromAnEmptyPalette)
{
    auto d = displayWithPalette();
    buildPalette(*d);
    EXPECT_EQ(d->paletteCount, 1024u);
}

// The distance is the sum of the squared differences of three components, each truncated per
// colour before subtracting. Blue 256 has Y 291 and red 256 has Y 765, which gives the 474 below;
// truncating the difference instead would give 473.
struct DistanceCase {
    Rgb a, b;
    uint32_t distance;
};

// Y = (29900 r + 58700 g + 11400 b) / 10000 and so on, each quotient truncated
// toward zero: (1, 0, 0) has Cb -1, not -2, so its distance from black is 30.
const DistanceCase distanceCases[] = {
    {{0, 0, 0}, {0, 0, 0}, 0},
    {{1, 0, 0}, {0, 0, 0}, 4 + 1 + 25},
    {{0, 1, 0}, {0, 0, 0}, 25 + 9 + 16},
    {{0, 0, 1}, {0, 0, 0}, 1 + 25 + 0},
    {{256, 256, 256}, {0, 0, 0}, 2560u * 2560u},
    {{0, 0, 256}, {256, 0, 0}, 474u * 474u + 1711u * 1711u + 1488u * 1488u},
    {{100, 150, 200}, {100, 150, 200}, 0},
};

TEST(ColourDistance, TruncatesEachComponentTowardZero)
{
    for (const DistanceCase& c : distanceCases) {
        SCOPED_TRACE(testing::Message() << c.a.red << "," << c.a.green << "," << c.a.blue << " to " << c.b.red
                                        << "," << c.b.green << "," << c.b.blue);
        EXPECT_EQ(colourDistance(c.a.red, c.a.green, c.a.blue, c.b.red, c.b.green, c.b.blue), c.distance);
        EXPECT_EQ(colourDistance(c.b.red, c.b.green, c.b.blue, c.a.red, c.a.green, c.a.blue), c.distance);
    }
}

// The index holds red, green and blue from the top down, five bits each: 0x4210 is 16, 16, 16 and
// stands for (128, 128, 128).
struct LutCase {
    uint32_t index;
    int32_t code;
};

// Not every case is an exact match: 0x7FFF expands to 248 per channel, and the white entry at 256
// is merely the nearest.
const LutCase lutCases[] = {
    {0x0000, glyphCode(0x20, 0x00)},  // black: entry 0, not a later black entry
    {0x7FFF, glyphCode(0x20, 0xF0)},  // first entry showing (256, 256, 256)
    {0x4210, glyphCode(0xB1, 0x0F)},  // (128, 128, 128), an exact match
    {0x2108, glyphCode(0xB1, 0x16)},  // (64, 64, 64), yellow on blue
    {0x6318, glyphCode(0x20, 0x70)},  // (192, 192, 192)
    {0x7C00, glyphCode(0x20, 0xC0)},
    {0x03E0, glyphCode(0x20, 0xA0)},
    {0x001F, glyphCode(0x20, 0x90)},
};

TEST(LookupTable, KnownColours)
{
    const TextDisplay& d = sharedDisplay();
    for (const LutCase& c : lutCases) {
        SCOPED_TRACE(testing::Message() << "index 0x" << std::hex << c.index);
        EXPECT_EQ(d.lut[c.index], c.code);
        // The direct search must agree with the stored table entry for the same colour.
        EXPECT_EQ(nearestGlyph(d, lutIndexColour(c.index)), c.code);
    }
}

TEST(LookupTable, IndexColourKeepsLowBitsZero)
{
    EXPECT_EQ(lutIndexColour(0x7FFF), packColour(248, 248, 248));
    EXPECT_EQ(lutIndexColour(0x7C00), packColour(248, 0, 0));
    EXPECT_EQ(lutIndexColour(0x03E0), packColour(0, 248, 0));
    EXPECT_EQ(lutIndexColour(0x001F), packColour(0, 0, 248));
    // Each channel is 1 here, and 1 shifted up by three bits is 8.
    EXPECT_EQ(lutIndexColour(0x0421), packColour(8, 8, 8));
}

TEST(LookupTable, NearestGlyphKeepsTheLowestIndexOnTies)
{
    // Three entries, the last two equally near to grey 100 and nearer than the first.
    auto d = displayWithPalette();
    // Limits the search to the three entries set below, though the rest of the built palette is
    // still in the array.
    d->paletteCount = 3;
    d->palette[0] = {7, 0, 0, 0};
    d->palette[1] = {8, 90, 90, 90};
    d->palette[2] = {9, 110, 110, 110};
    EXPECT_EQ(nearestGlyph(*d, packColour(100, 100, 100)), 8);
    // An exact match at a higher index must still beat the nearer-than-black entry before it, so
    // the tie rule may not simply keep the first good one.
    d->palette[2] = {9, 100, 100, 100};
    EXPECT_EQ(nearestGlyph(*d, packColour(100, 100, 100)), 9);
}

TEST(LookupTable, FastBuildEqualsPlainSearchForEveryIndex)
{
    auto plain = displayWithPalette();
    buildLookupTable(*plain);
    const TextDisplay& fast = sharedDisplay();  // built by initTextDisplay, the start-up path
    int mismatches = 0;
    for (uint32_t i = 0; i < LUT_SIZE; ++i) {
        // Every mismatch is counted, but only the first ten are printed.
        if (fast.lut[i] != plain->lut[i] && ++mismatches <= 10)
            ADD_FAILURE() << "index 0x" << std::hex << i << ": fast 0x" << fast.lut[i] << ", plain 0x"
                          << plain->lut[i];
    }
    EXPECT_EQ(mismatches, 0);
}

// Small palettes with many repeated and equally distant colours, in random
// order, stress the fast build's duplicate removal and tie-breaks.
TEST(LookupTable, FastBuildEqualsPlainSearchOnCrowdedPalettes)
{
    std::mt19937 random(12345);
    // Five levels per channel allow 125 colours, so a palette of 200 must contain repeats.
    std::uniform_int_distribution<int32_t> level(0, 4);
    for (uint32_t count : {1u, 2u, 48u, 48u, 200u}) {
        auto plain = displayWithPalette();
        plain->paletteCount = count;
        // Codes are i + 1, so each differs even where colours repeat, and picking the wrong one of
        // two equal entries shows. None is 0, the value of an unfilled table entry.
        for (uint32_t i = 0; i < count; ++i)
            plain->palette[i] = {int32_t(i + 1), level(random) * 64, level(random) * 64, level(random) * 64};
        auto fast = std::make_unique<TextDisplay>();
        // Copied before either build, so both start from the same palette and a zero table.
        std::memcpy(fast.get(), plain.get(), sizeof(TextDisplay));
        buildLookupTable(*plain);
        buildLookupTableFast(*fast);
        ASSERT_EQ(std::memcmp(plain->lut, fast->lut, sizeof plain->lut), 0) << count << " entries";
    }
}

}  // namespace
