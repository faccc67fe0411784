// The cells painted for a video: the glyphs of the snapshots' atlas drawn at
// any cell size, into a picture padded by a pixel where a side must be even.
#pragma once

#include <cstdint>
#include <vector>

#include "colour/colour_mode.h"

struct ColourCell;
struct ConsoleCell;

struct VideoPicture {
    int columns = 0, rows = 0;
    int cellWidth = 0, cellHeight = 0;  // pixels
    uint32_t width = 0, height = 0;     // pixels, the padding included
    std::vector<uint8_t> glyphs;        // a mask of cellWidth x cellHeight per character, 255 for foreground
    std::vector<uint8_t> rgb;           // width x height pixels, 3 bytes each, row by row
};

// A picture of columns x rows cells of cellWidth x cellHeight pixels; with
// evenSides an odd side grows by a pixel that repeats its neighbour.
VideoPicture makeVideoPicture(int columns, int rows, int cellWidth, int cellHeight, bool evenSides);

void paintVideoCells(VideoPicture& picture, const ConsoleCell* cells, ColourMode mode);
void paintVideoColourCells(VideoPicture& picture, const ColourCell* cells);
