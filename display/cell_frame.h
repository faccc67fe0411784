// The picture as character cells, at whatever size it is shown: the packed
// colours of its samples and the cells made of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/console.h"

// How samples become cells: one sample per cell as a shade glyph over a
// colour pair, or two samples per cell stacked in an upper half block.
enum class CellMode { Shade, Half };

struct CellFrame {
    CellMode mode = CellMode::Shade;
    bool directColour = false;  // half cells in their exact 24-bit colours, else the nearest of 16
    uint32_t columns = 0;       // character cells
    uint32_t rows = 0;
    std::vector<uint32_t> packed;          // 0x00RRGGBB per sample, row by row, columns x sampleRows
    std::vector<ConsoleCell> cells;        // shade cells, and half cells in 16 colours
    std::vector<ColourCell> colourCells;   // half cells in 24-bit colour
};

// Samples per column: one per cell row in shade cells, two in half cells.
constexpr uint32_t samplesPerCell(CellMode mode) { return mode == CellMode::Half ? 2 : 1; }

inline uint32_t sampleRows(const CellFrame& frame) { return frame.rows * samplesPerCell(frame.mode); }

// Sizes the frame's buffers for columns x rows cells; they keep their
// storage while the size and mode stay the same.
void resizeCellFrame(CellFrame& frame, CellMode mode, bool directColour, uint32_t columns, uint32_t rows);
