// How console attributes become terminal colours: the terminal's own 16
// colours, or exactly the colours the glyph palette assumed (24-bit).
#pragma once

enum class ColourMode { Sixteen, TrueColour };
