// Console set-up and the per-frame conversion of an image into console cells.
#include "display/presenter.h"

#include <algorithm>
#include <cstdlib>

#include "display/nearest_colour.h"
#include "post/image.h"

void makeTemporaryTitle(uint32_t seed, char (&title)[TEMPORARY_TITLE_LENGTH + 1])
{
    std::srand(seed);
    // The mask leaves bits 0, 4 and 5, hence eight letters: with all three set, 0x41 + 0x31 =
    // 0x72, an r.
    for (int i = 0; i < TEMPORARY_TITLE_LENGTH; ++i) title[i] = char(0x41 + (std::rand() & 0x31));
    title[TEMPORARY_TITLE_LENGTH] = '\0';
}

void setUpConsole(TextDisplay& display, Console& console, ShowPlatform& platform, const char* title, int columns,
                  int rows)
{
    display.console = console.createScreenBuffer();
    console.setActiveScreenBuffer(display.console);
    console.setScreenBufferSize(display.console, columns, rows);
    // Mode 0: no processed output and no wrapping, so every cell is written as is.
    console.setMode(display.console, 0);
    // The window is found by its title, so the temporary one must be set before the search and the
    // lasting one only after it.
    char temporaryTitle[TEMPORARY_TITLE_LENGTH + 1];
    makeTemporaryTitle(platform.tickCount(), temporaryTitle);
    console.setTitle(temporaryTitle);
    display.window = console.findWindow(temporaryTitle);
    console.setTitle(title);
    console.showMaximised(display.window);
    console.setCursorInfo(display.console, 1, false);
}

uint32_t quantiseChannel(float channel)
{
    // Dimming by 1 % first means 1.0 packs to 252; only about 1.0101 reaches 255.
    const float v = channel * 0.99f;
    // Tested before the scaling, so that huge values and infinity never reach the integer
    // conversion, which is undefined for them.
    if (v >= 1.0f) return 255;
    // Negative values, and NaN, whose conversion to an integer is undefined.
    if (!(v >= 0.0f)) return 0;
    // Truncates: 0.5 is dimmed to 0.495, scaled to about 126.2 and packed as 126.
    return uint32_t(v * 255.0f);
}

// Needs a frame already sized by resizeCellFrame: the rows written are bounded by frame.rows and
// the mode, not by the length of packed.
void packImage(CellFrame& frame, const Image& image)
{
    const uint32_t rows = sampleRows(frame);
    const uint32_t coveredColumns = std::min(image.width, frame.columns);
    const uint32_t coveredRows = image.pixels ? std::min(image.height, rows) : 0;
    // Clears the last picture too, wherever the loops below do not reach.
    std::fill(frame.packed.begin(), frame.packed.end(), 0u);
    for (uint32_t r = 0; r < coveredRows; ++r) {
        uint32_t* out = frame.packed.data() + size_t(r) * frame.columns;
        for (uint32_t c = 0; c < coveredColumns; ++c) {
            const float* p = image.pixel(c, r);
            out[c] = (quantiseChannel(p[0]) << 16) | (quantiseChannel(p[1]) << 8) | quantiseChannel(p[2]);
        }
    }
}

ConsoleCell cellForColour(const TextDisplay& display, uint32_t packed)
{
    // The character sits above the low 16 bits and the attribute in the lowest byte: 0xB1001F
    // yields character 0xB1 with attribute 0x1F.
    const int32_t code = display.lut[lutIndex(packed)];
    return {uint8_t((code >> 16) & 0xFF), uint16_t(code & 0xFF)};
}

namespace {

void makeShadeCells(const TextDisplay& display, CellFrame& frame)
{
    for (size_t i = 0; i < frame.cells.size(); ++i) frame.cells[i] = cellForColour(display, frame.packed[i]);
}

// Cell row r takes sample rows 2r (upper half) and 2r + 1 (lower half).
void makeHalfCells(CellFrame& frame)
{
    const uint32_t columns = frame.columns;
    for (uint32_t r = 0; r < frame.rows; ++r) {
        // With 80 columns, cell row 3 reads samples from 480 and from 560 and fills cells from
        // 240.
        const uint32_t* upper = frame.packed.data() + size_t(2 * r) * columns;
        const uint32_t* lower = upper + columns;
        const size_t first = size_t(r) * columns;
        if (frame.directColour) {
            for (uint32_t c = 0; c < columns; ++c) frame.colourCells[first + c] = {upper[c], lower[c]};
        } else {
            for (uint32_t c = 0; c < columns; ++c) {
                // The foreground nibble paints the upper half and the background nibble shows
                // below it: nearest colours 4 above and 1 below give 0x14.
                const uint16_t attribute =
                    uint16_t(nearestConsoleColour(upper[c]) | (nearestConsoleColour(lower[c]) << 4));
                frame.cells[first + c] = {UPPER_HALF_BLOCK, attribute};
            }
        }
    }
}

}  // namespace

void makeCells(const TextDisplay& display, CellFrame& frame)
{
    if (frame.mode == CellMode::Shade)
        makeShadeCells(display, frame);
    else
        makeHalfCells(frame);
}

void writeFrame(const TextDisplay& display, const CellFrame& frame, Console& console)
{
    const int columns = int(frame.columns), rows = int(frame.rows);
    // This test must agree with the one in resizeCellFrame, because the vector not chosen there is
    // empty.
    if (frame.mode == CellMode::Half && frame.directColour)
        console.writeColourCells(display.console, frame.colourCells.data(), columns, rows);
    else
        console.writeCells(display.console, frame.cells.data(), columns, rows);
}

void present(const TextDisplay& display, CellFrame& frame, Console& console)
{
    makeCells(display, frame);
    writeFrame(display, frame, console);
}
