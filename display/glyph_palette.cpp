// Builds the glyph palette and the 15-bit colour lookup table, plus a fast
// lookup-table build that reproduces the plain nearest search exactly.
#include "display/glyph_palette.h"

#include <algorithm>
#include <array>

#include "colour/console_colours.h"

namespace {

struct Ycc {
    int32_t y, cb, cr;
};

// BT.601 (JFIF) weights scaled by 10,000; integer division truncates toward zero.
Ycc toYcc(int32_t r, int32_t g, int32_t b)
{
    return {(29900 * r + 58700 * g + 11400 * b) / 10000,
            (50000 * b - 33126 * g - 16874 * r) / 10000,
            (50000 * r - 41869 * g - 8131 * b) / 10000};
}

uint32_t yccDistance(const Ycc& a, const Ycc& b)
{
    const int32_t dy = a.y - b.y, dcb = a.cb - b.cb, dcr = a.cr - b.cr;
    return uint32_t(dy * dy + dcb * dcb + dcr * dcr);
}

int32_t mix(int32_t background, int32_t foreground, uint32_t backgroundWeight)
{
    return int32_t((backgroundWeight * uint32_t(background) + (256 - backgroundWeight) * uint32_t(foreground)) >> 8);
}

GlyphEntry entry(uint32_t character, uint32_t attribute, const ConsoleColour& colour)
{
    return {int32_t((character << 16) | attribute), colour.red, colour.green, colour.blue};
}

GlyphEntry mixedEntry(uint32_t character, uint32_t attribute, const ConsoleColour& b, const ConsoleColour& f,
                      uint32_t backgroundWeight)
{
    return entry(character, attribute,
                 {mix(b.red, f.red, backgroundWeight), mix(b.green, f.green, backgroundWeight),
                  mix(b.blue, f.blue, backgroundWeight)});
}

// A palette colour as the fast search sees it: entries of equal Y/Cb/Cr are
// interchangeable for every query, so only the lowest-indexed one is kept.
struct Candidate {
    Ycc ycc;
    uint32_t index;
    int32_t code;
};

struct CandidateSet {
    std::array<Candidate, PALETTE_SIZE> items;
    uint32_t count;
};

// Unique colours in ascending luma, so a search can stop once the luma gap
// alone exceeds the best distance found.
void collectCandidates(const TextDisplay& display, CandidateSet& set)
{
    const uint32_t n = display.paletteCount;
    for (uint32_t i = 0; i < n; ++i) {
        const GlyphEntry& e = display.palette[i];
        set.items[i] = {toYcc(e.red, e.green, e.blue), i, e.code};
    }
    std::sort(set.items.begin(), set.items.begin() + n, [](const Candidate& a, const Candidate& b) {
        if (a.ycc.y != b.ycc.y) return a.ycc.y < b.ycc.y;
        if (a.ycc.cb != b.ycc.cb) return a.ycc.cb < b.ycc.cb;
        if (a.ycc.cr != b.ycc.cr) return a.ycc.cr < b.ycc.cr;
        return a.index < b.index;
    });
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Candidate& c = set.items[i];
        const bool duplicate = kept > 0 && set.items[kept - 1].ycc.y == c.ycc.y &&
                               set.items[kept - 1].ycc.cb == c.ycc.cb && set.items[kept - 1].ycc.cr == c.ycc.cr;
        if (!duplicate) set.items[kept++] = c;
    }
    set.count = kept;
}

struct Best {
    uint32_t distance;
    uint32_t index;
    int32_t code;
};

// Same winner as the plain scan: smallest distance, then lowest palette index.
void consider(const Candidate& c, const Ycc& query, Best& best)
{
    const uint32_t d = yccDistance(c.ycc, query);
    if (d < best.distance || (d == best.distance && c.index < best.index)) best = {d, c.index, c.code};
}

int32_t nearestCandidate(const CandidateSet& set, const Ycc& query)
{
    const Candidate* begin = set.items.data();
    const Candidate* end = begin + set.count;
    const Candidate* start =
        std::lower_bound(begin, end, query.y, [](const Candidate& c, int32_t y) { return c.ycc.y < y; });
    Best best{UINT32_MAX, UINT32_MAX, 0};
    for (const Candidate* c = start; c != end; ++c) {
        const int32_t dy = c->ycc.y - query.y;
        if (uint32_t(dy * dy) > best.distance) break;
        consider(*c, query, best);
    }
    for (const Candidate* c = start; c != begin;) {
        --c;
        const int32_t dy = c->ycc.y - query.y;
        if (uint32_t(dy * dy) > best.distance) break;
        consider(*c, query, best);
    }
    return best.code;
}

}  // namespace

void buildPalette(TextDisplay& display)
{
    display.paletteCount = 0;
    for (uint32_t a = 0; a < 256; ++a) {
        const ConsoleColour f = consoleColour(a & 0xF);
        const ConsoleColour b = consoleColour(a >> 4);
        GlyphEntry* out = display.palette + display.paletteCount;
        out[0] = entry(0x20, a, b);
        // Background weights 171, 128 and 86 of 256: the shade blocks cover
        // one third, one half and two thirds of the cell.
        out[1] = mixedEntry(0xB0, a, b, f, 171);
        out[2] = mixedEntry(0xB1, a, b, f, 128);
        out[3] = mixedEntry(0xB2, a, b, f, 86);
        display.paletteCount += 4;
    }
}

uint32_t colourDistance(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2)
{
    return yccDistance(toYcc(r1, g1, b1), toYcc(r2, g2, b2));
}

int32_t nearestGlyph(const TextDisplay& display, uint32_t packed)
{
    const int32_t r = int32_t((packed >> 16) & 0xFF), g = int32_t((packed >> 8) & 0xFF), b = int32_t(packed & 0xFF);
    const GlyphEntry* palette = display.palette;
    int32_t bestCode = palette[0].code;
    uint32_t bestDistance = colourDistance(r, g, b, palette[0].red, palette[0].green, palette[0].blue);
    for (uint32_t i = 1; i < display.paletteCount; ++i) {
        const uint32_t d = colourDistance(r, g, b, palette[i].red, palette[i].green, palette[i].blue);
        if (d < bestDistance) {
            bestDistance = d;
            bestCode = palette[i].code;
        }
    }
    return bestCode;
}

void buildLookupTable(TextDisplay& display)
{
    for (uint32_t i = 0; i < LUT_SIZE; ++i) display.lut[i] = nearestGlyph(display, lutIndexColour(i));
}

void buildLookupTableFast(TextDisplay& display)
{
    if (display.paletteCount == 0) {
        // The plain search still answers entry 0's code when nothing was built.
        std::fill(display.lut, display.lut + LUT_SIZE, display.palette[0].code);
        return;
    }
    static_assert(sizeof(CandidateSet) < 32 * 1024, "candidate set is meant for the stack");
    CandidateSet set;
    collectCandidates(display, set);
    for (uint32_t i = 0; i < LUT_SIZE; ++i) {
        const uint32_t p = lutIndexColour(i);
        const Ycc query = toYcc(int32_t((p >> 16) & 0xFF), int32_t((p >> 8) & 0xFF), int32_t(p & 0xFF));
        display.lut[i] = nearestCandidate(set, query);
    }
}
