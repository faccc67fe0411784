// Frame encoding for the terminal back end.
#include "platform/terminal_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Per cell at most: a cursor move, one SGR sequence and a three-byte glyph.
constexpr size_t MAX_MOVE_BYTES = 16;
constexpr size_t MAX_CELL_BYTES = MAX_MOVE_BYTES + MAX_SGR_BYTES + 3;
constexpr char CLEAR_SCREEN[] = "\x1b[0m\x1b[2J";
constexpr char BEGIN_SYNCHRONIZED[] = "\x1b[?2026h";
constexpr char END_SYNCHRONIZED[] = "\x1b[?2026l";
// A cursor forward costs at most 6 bytes and every cell at least one, so a
// longer gap of unchanged cells is written again only when the colours
// around it make that cheaper, which gaps of this length already catch.
constexpr int MAX_REWRITTEN_GAP = 8;

size_t copy(char* out, const char* text, size_t length)
{
    std::memcpy(out, text, length);
    return length;
}

// CUP to a 0-based position.
size_t writeCursorPosition(char* out, int row, int column)
{
    size_t n = 0;
    out[n++] = '\x1b';
    out[n++] = '[';
    n += writeNumber(out + n, row + 1);
    out[n++] = ';';
    n += writeNumber(out + n, column + 1);
    out[n++] = 'H';
    return n;
}

// CUF: shorter than CUP for a jump within the row.
size_t writeCursorForward(char* out, int distance)
{
    size_t n = 0;
    out[n++] = '\x1b';
    out[n++] = '[';
    if (distance != 1)
        n += writeNumber(out + n, distance);
    out[n++] = 'C';
    return n;
}

bool sameCell(const TerminalCell& a, const TerminalCell& b)
{
    return a.character == b.character && a.colours.foreground == b.colours.foreground &&
           a.colours.background == b.colours.background;
}

TerminalCell terminalCell(const ConsoleCell& cell)
{
    return {attributeColours(cell.attributes), cell.character};
}

TerminalCell terminalCell(const ColourCell& cell)
{
    return {{cell.upper | DIRECT_COLOUR, cell.lower | DIRECT_COLOUR}, UPPER_HALF_BLOCK};
}

void prepare(FrameEncoder& encoder, int columns, int rows)
{
    if (encoder.columns != columns || encoder.rows != rows) {
        encoder.columns = columns;
        encoder.rows = rows;
        encoder.shown.assign(static_cast<size_t>(columns) * rows, TerminalCell{{0, 0}, 0});
        encoder.redrawAll = true;
    }
    const size_t worstCase = sizeof CLEAR_SCREEN + sizeof BEGIN_SYNCHRONIZED + sizeof END_SYNCHRONIZED +
                             static_cast<size_t>(columns) * rows * MAX_CELL_BYTES;
    if (encoder.bytes.size() < worstCase)
        encoder.bytes.resize(worstCase);
}

}  // namespace

size_t writeGlyph(char* out, uint8_t character)
{
    if (character >= 0xB0 && character <= 0xB2) {
        // U+2591 LIGHT SHADE, U+2592 MEDIUM SHADE, U+2593 DARK SHADE.
        out[0] = '\xE2';
        out[1] = '\x96';
        out[2] = static_cast<char>(0x91 + (character - 0xB0));
        return 3;
    }
    if (character == UPPER_HALF_BLOCK) {
        // U+2580 UPPER HALF BLOCK.
        out[0] = '\xE2';
        out[1] = '\x96';
        out[2] = '\x80';
        return 3;
    }
    out[0] = (character >= 0x20 && character < 0x7F) ? static_cast<char>(character) : '?';
    return 1;
}

namespace {

// Bytes of one cell written in the colours `colours`, which it leaves in force.
// One way to draw a cell: a UTF-8 glyph and the colours it needs in force.
struct CellForm {
    const char* glyph;
    size_t glyphLength;
    CellColours colours;
};

// Writes a cell in the colours `colours`, which it leaves in force. An
// upper half block looks the same as a lower half block in swapped colours,
// and one of a single colour as a full block in that foreground over any
// background: of these, the form that names the fewest colours is written.
size_t writeCell(char* out, ColourMode mode, CellColours& colours, const TerminalCell& cell)
{
    if (cell.character != UPPER_HALF_BLOCK) {
        const size_t n = writeColourSgr(out, mode, colours, cell.colours);
        colours = cell.colours;
        return n + writeGlyph(out + n, cell.character);
    }
    const uint32_t upper = cell.colours.foreground, lower = cell.colours.background;
    const CellForm forms[] = {
        {"\xE2\x96\x80", 3, {upper, lower}},              // U+2580 UPPER HALF BLOCK
        {"\xE2\x96\x84", 3, {lower, upper}},              // U+2584 LOWER HALF BLOCK
        {"\xE2\x96\x88", 3, {upper, colours.background}},  // U+2588 FULL BLOCK
    };
    const size_t formCount = upper == lower ? 3 : 2;
    size_t best = 0, bestLength = SIZE_MAX;
    char scratch[MAX_SGR_BYTES];
    for (size_t i = 0; i < formCount; ++i) {
        const size_t length = writeColourSgr(scratch, mode, colours, forms[i].colours);
        if (length < bestLength) {
            best = i;
            bestLength = length;
        }
    }
    const size_t n = writeColourSgr(out, mode, colours, forms[best].colours);
    colours = forms[best].colours;
    std::memcpy(out + n, forms[best].glyph, forms[best].glyphLength);
    return n + forms[best].glyphLength;
}

size_t cellBytes(ColourMode mode, CellColours& colours, const TerminalCell& cell)
{
    char scratch[MAX_SGR_BYTES + 3];
    return writeCell(scratch, mode, colours, cell);
}

// Whether writing the unchanged cells from..to-1 of a row again, then the
// cell `next`, takes fewer bytes than a cursor forward over them.
bool rewriteIsShorter(const FrameEncoder& encoder, size_t from, size_t to, CellColours colours,
                      const TerminalCell& next)
{
    char scratch[MAX_MOVE_BYTES];
    CellColours moved = colours;
    const size_t move = writeCursorForward(scratch, int(to - from)) + cellBytes(encoder.colourMode, moved, next);
    size_t rewrite = 0;
    for (size_t i = from; i < to && rewrite < move; ++i)
        rewrite += cellBytes(encoder.colourMode, colours, encoder.shown[i]);
    return rewrite + cellBytes(encoder.colourMode, colours, next) < move;
}

template <typename Cell>
size_t encodeCells(FrameEncoder& encoder, const Cell* cells, int columns, int rows, const FramePlacement& placement)
{
    prepare(encoder, columns, rows);
    const int visibleColumns = std::clamp(placement.visibleColumns, 0, columns);
    const int visibleRows = std::clamp(placement.visibleRows, 0, rows);
    char* out = encoder.bytes.data();
    size_t n = 0;
    if (encoder.synchronizedOutput)
        n += copy(out + n, BEGIN_SYNCHRONIZED, sizeof BEGIN_SYNCHRONIZED - 1);
    const size_t start = n;
    const bool redrawAll = encoder.redrawAll;
    if (redrawAll) {
        n += copy(out + n, CLEAR_SCREEN, sizeof CLEAR_SCREEN - 1);
        encoder.colours = {UNKNOWN_COLOUR, UNKNOWN_COLOUR};
    }
    // Between frames nothing else names a colour: what the last frame left
    // in force still is.
    CellColours colours = encoder.colours;
    for (int row = 0; row < visibleRows; ++row) {
        int cursorColumn = -1;  // not on this row yet
        const size_t rowStart = static_cast<size_t>(row) * columns;
        for (int column = 0; column < visibleColumns; ++column) {
            const size_t index = rowStart + column;
            const TerminalCell cell = terminalCell(cells[index]);
            if (!redrawAll && sameCell(cell, encoder.shown[index]))
                continue;
            if (cursorColumn < 0) {
                n += writeCursorPosition(out + n, placement.row + row, placement.column + column);
            } else if (cursorColumn != column) {
                const size_t gapStart = rowStart + cursorColumn;
                if (column - cursorColumn <= MAX_REWRITTEN_GAP &&
                    rewriteIsShorter(encoder, gapStart, index, colours, cell)) {
                    for (size_t i = gapStart; i < index; ++i)
                        n += writeCell(out + n, encoder.colourMode, colours, encoder.shown[i]);
                } else {
                    n += writeCursorForward(out + n, column - cursorColumn);
                }
            }
            n += writeCell(out + n, encoder.colourMode, colours, cell);
            encoder.shown[index] = cell;
            // With autowrap off the cursor stays on the last column; the row
            // ends there anyway, so the next cell is reached by a CUP.
            cursorColumn = column + 1;
        }
    }
    encoder.colours = colours;
    encoder.redrawAll = false;
    if (n == start)
        n = 0;  // nothing changed: nothing to synchronize either
    else if (encoder.synchronizedOutput)
        n += copy(out + n, END_SYNCHRONIZED, sizeof END_SYNCHRONIZED - 1);
    encoder.length = n;
    return n;
}

}  // namespace

size_t encodeFrame(FrameEncoder& encoder, const ConsoleCell* cells, int columns, int rows,
                   const FramePlacement& placement)
{
    return encodeCells(encoder, cells, columns, rows, placement);
}

size_t encodeFrame(FrameEncoder& encoder, const ColourCell* cells, int columns, int rows,
                   const FramePlacement& placement)
{
    return encodeCells(encoder, cells, columns, rows, placement);
}
