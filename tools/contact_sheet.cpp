// Tiles snapshot pictures into one contact sheet:
//   contact_sheet OUTPUT COLUMNS SHRINK INPUT...
// Every input is shrunk by the whole factor SHRINK (each output pixel the
// mean of a SHRINK x SHRINK block) and placed row by row, COLUMNS per row,
// with a 4-pixel black gap. All inputs must have the same size.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/png_file.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

constexpr uint32_t GAP = 4;

// Asks the decoder for three channels whatever the file holds, so the size of the copy below
// depends only on width and height. A file that cannot be decoded ends in an exception naming its
// path.
RgbPicture readPng(const std::string& path)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (!pixels)
        throw std::runtime_error(path + ": " + stbi_failure_reason());
    RgbPicture picture;
    picture.width = uint32_t(width);
    picture.height = uint32_t(height);
    // The decoder owns its buffer, so the pixels are copied out before it is freed. Widening to
    // size_t comes first to keep the product out of int arithmetic.
    picture.rgb.assign(pixels, pixels + size_t(width) * height * 3);
    stbi_image_free(pixels);
    return picture;
}

// Left and top are sheet pixels and are not checked here: the caller must have sized the sheet for
// the whole shrunken tile. Division drops leftover edge pixels, so a width of 1023 shrunk by 4
// gives 255 and ignores the last three columns.
void place(RgbPicture& sheet, const RgbPicture& tile, uint32_t shrink, uint32_t left, uint32_t top)
{
    const uint32_t width = tile.width / shrink, height = tile.height / shrink;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t channel = 0; channel < 3; ++channel) {
                uint32_t sum = 0;
                // With a tile 8 wide and shrink 2, output pixel (1, 1) averages columns 2 to 3 of
                // rows 2 to 3, starting at pixel 2 * 8 + 2 = 18. The mean is cut, not rounded: 10,
                // 20, 30 and 41 sum to 101 and give 25.
                for (uint32_t j = 0; j < shrink; ++j)
                    for (uint32_t i = 0; i < shrink; ++i)
                        sum += tile.rgb[((size_t(y) * shrink + j) * tile.width + x * shrink + i) * 3 + channel];
                sheet.rgb[((size_t(top) + y) * sheet.width + left + x) * 3 + channel] = uint8_t(sum / (shrink * shrink));
            }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: contact_sheet OUTPUT COLUMNS SHRINK INPUT...\n");
        return 2;
    }
    try {
        const uint32_t columns = uint32_t(std::strtoul(argv[2], nullptr, 10));
        const uint32_t shrink = uint32_t(std::strtoul(argv[3], nullptr, 10));
        // Text without a leading number is read as 0, so this also refuses words, and it keeps the
        // divisions below from dividing by zero.
        if (columns == 0 || shrink == 0)
            throw std::runtime_error("COLUMNS and SHRINK must be at least 1");
        std::vector<RgbPicture> tiles;
        for (int i = 4; i < argc; ++i) {
            tiles.push_back(readPng(argv[i]));
            if (tiles.back().width != tiles.front().width || tiles.back().height != tiles.front().height)
                throw std::runtime_error(std::string(argv[i]) + ": not the size of the first picture");
        }
        const uint32_t tileWidth = tiles.front().width / shrink, tileHeight = tiles.front().height / shrink;
        // Rounds up so that a part-filled last row gets its space: 7 tiles in 3 columns need (7 +
        // 2) / 3 = 3 rows.
        const uint32_t rows = uint32_t((tiles.size() + columns - 1) / columns);
        RgbPicture sheet;
        // Each tile brings a gap after it and the last one is taken off again: 3 columns of 100
        // pixels make 3 * 104 - 4 = 308.
        sheet.width = columns * (tileWidth + GAP) - GAP;
        sheet.height = rows * (tileHeight + GAP) - GAP;
        // Zero is black, so the gaps and the unused places of the last row need no drawing.
        sheet.rgb.assign(size_t(sheet.width) * sheet.height * 3, 0);
        for (size_t i = 0; i < tiles.size(); ++i)
            place(sheet, tiles[i], shrink, uint32_t(i % columns) * (tileWidth + GAP),
                  uint32_t(i / columns) * (tileHeight + GAP));
        writePng(argv[1], sheet);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "contact_sheet: %s\n", error.what());
        return 1;
    }
    return 0;
}
