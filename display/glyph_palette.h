// The glyph palette (what each glyph/attribute pair shows) and the lookup
// table from 15-bit colour to the nearest pair.
#pragma once

#include <cstdint>

#include "display/text_display.h"

// Appends the four glyph entries of every attribute 0..255 in order.
void buildPalette(TextDisplay& display);

// Squared distance in luma/colour-difference space; colours on the 0-256 scale.
uint32_t colourDistance(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2);

// Code of the palette entry nearest to a packed 0x00RRGGBB colour; ties go to
// the lowest palette index.
int32_t nearestGlyph(const TextDisplay& display, uint32_t packed);

// One nearestGlyph search per 15-bit colour: the reference build.
void buildLookupTable(TextDisplay& display);

// Same table as buildLookupTable, entry for entry, in a small fraction of the
// time; the one used at start-up.
void buildLookupTableFast(TextDisplay& display);

// The packed colour a lookup-table index stands for (low three bits of each
// channel zero).
constexpr uint32_t lutIndexColour(uint32_t index)
{
    return (((index >> 10) & 31) << 19) | (((index >> 5) & 31) << 11) | ((index & 31) << 3);
}
