// Turns a grid of console cells into the bytes of one terminal frame:
// cursor moves, colour changes and UTF-8 glyphs, only for cells that changed.
#pragma once

#include "platform/console.h"
#include "platform/terminal_colours.h"

#include <cstddef>
#include <vector>

struct FrameEncoder {
    ColourMode colourMode = ColourMode::Sixteen;
    int columns = 0;  // size of the grid in `shown`
    int rows = 0;
    bool redrawAll = true;  // the terminal's content is unknown (first frame, resize)
    std::vector<ConsoleCell> shown;  // what the terminal shows, columns * rows
    std::vector<char> bytes;  // the last encoded frame, grown to the worst case once
    size_t length = 0;  // bytes used in `bytes`
};

// Encodes the top-left visibleColumns x visibleRows part of a columns x rows
// grid into encoder.bytes and returns the byte count. Cells equal to what the
// terminal already shows are skipped unless a full redraw is due, which also
// clears the screen first. Never emits a line feed, so nothing scrolls.
size_t encodeFrame(FrameEncoder& encoder, const ConsoleCell* cells, int columns, int rows,
                   int visibleColumns, int visibleRows);

// The UTF-8 form of a code page 437 character: the space and the three shade
// blocks, printable ASCII as is, anything else as '?'. Returns the byte count (1-3).
size_t writeGlyph(char* out, uint8_t character);
