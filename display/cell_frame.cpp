/*
 * Sizes a frame so that one of its two cell vectors holds every cell and the other is empty.
 */
#include "display/cell_frame.h"

void resizeCellFrame(CellFrame& frame, CellMode mode, bool directColour, uint32_t columns, uint32_t rows)
{
    frame.mode = mode;
    frame.directColour = directColour;
    frame.columns = columns;
    frame.rows = rows;
    // For example, 80 x 50 half cells make 4,000 cells and 8,000 samples.
    const size_t cellCount = size_t(columns) * rows;
    frame.packed.resize(cellCount * samplesPerCell(mode));
    const bool colourCells = mode == CellMode::Half && directColour;
    frame.cells.resize(colourCells ? 0 : cellCount);
    frame.colourCells.resize(colourCells ? cellCount : 0);
}
