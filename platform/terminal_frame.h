// Turns a grid of cells into the bytes of one terminal frame: cursor moves,
// colour changes and UTF-8 glyphs, only for cells that changed, in as few
// bytes as the terminal's state allows.
#pragma once

#include "platform/console.h"
#include "platform/terminal_colours.h"

#include <cstddef>
#include <vector>

// A cell as the terminal is told it: a code page 437 character in two colours.
struct TerminalCell {
    CellColours colours;
    uint8_t character;
};

struct FrameEncoder {
    ColourMode colourMode = ColourMode::Sixteen;
    int columns = 0;  // size of the grid in `shown`
    int rows = 0;
    bool redrawAll = true;  // the terminal's content is unknown (first frame, resize)
    // Frames go between CSI ? 2026 h and CSI ? 2026 l, for terminals that
    // then show each one whole (synchronized output).
    bool synchronizedOutput = false;
    // The colours in force on the terminal after the last frame.
    CellColours colours = {UNKNOWN_COLOUR, UNKNOWN_COLOUR};
    std::vector<TerminalCell> shown;  // what the terminal shows, columns * rows
    std::vector<char> bytes;  // the last encoded frame, grown to the worst case once
    size_t length = 0;  // bytes used in `bytes`
};

// Which part of a columns x rows grid the terminal shows, and where: the
// top-left visibleColumns x visibleRows cells, drawn from screen cell
// (column, row) on.
struct FramePlacement {
    int visibleColumns = 0;
    int visibleRows = 0;
    int column = 0;
    int row = 0;
};

// Encodes the placed part of a columns x rows grid into encoder.bytes and
// returns the byte count. Cells equal to what the terminal already shows are
// skipped unless a full redraw is due, which also clears the screen first.
// A run of changed cells starts with the shorter cursor move, or, where a
// gap of unchanged cells is short, with those cells written again when that
// takes fewer bytes; colours already in force are not named again. Never
// emits a line feed, so nothing scrolls. A frame with no change is empty,
// even with synchronized output.
size_t encodeFrame(FrameEncoder& encoder, const ConsoleCell* cells, int columns, int rows,
                   const FramePlacement& placement);
// The same for half cells in 24-bit colour.
size_t encodeFrame(FrameEncoder& encoder, const ColourCell* cells, int columns, int rows,
                   const FramePlacement& placement);

// The UTF-8 form of a code page 437 character: the space, the three shade
// blocks and the upper half block, printable ASCII as is, anything else as
// '?'. Returns the byte count (1-3).
size_t writeGlyph(char* out, uint8_t character);
