/*
 * Turns the --size and --cells texts into a PictureRequest, and that request plus the screen's
 * measurements into a PictureLayout. The two parsers fill separate fields of the same request and
 * answer a bad text with false and a reason, so they can run in either order. choosePicture
 * settles the size in cells first, then derives the sample grid, the view's aspect and the
 * brightness scale from it. Nothing is kept between calls.
 */
#include "driver/picture_layout.h"

#include <algorithm>
#include <cstdlib>

#include "display/text_display.h"

namespace {

// Cells are about twice as tall as wide in most terminal fonts.
constexpr float DEFAULT_CELL_ASPECT = 2.0f;

// Half cells at 80 x 50 do not count: they get an aspect worked out like other sizes.
bool isDesigned(uint32_t columns, uint32_t rows, CellMode cells)
{
    return columns == DISPLAY_COLUMNS && rows == DISPLAY_ROWS && cells == CellMode::Shade;
}

// Cell height over cell width on the screen.
float cellAspect(const ScreenSize& screen)
{
    // Both sizes must be positive, which also rules out a division by zero. Cells of 8 x 16 pixels
    // give 2.0.
    if (screen.cellWidth > 0 && screen.cellHeight > 0)
        return float(screen.cellHeight) / float(screen.cellWidth);
    return DEFAULT_CELL_ASPECT;
}

bool parseCount(const std::string& text, uint32_t& value)
{
    // The digit test refuses the signs and spaces strtoul would accept, and six digits at most
    // keep the value under a million, so it cannot overflow. On failure value is left as it was.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = uint32_t(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

}  // namespace

PictureLayout choosePicture(const PictureRequest& request, const ScreenSize& screen)
{
    PictureLayout layout;
    layout.cells = request.cells;
    const bool known = screen.columns > 0 && screen.rows > 0;
    const uint32_t screenColumns = known ? uint32_t(screen.columns) : 0;
    const uint32_t screenRows = known ? uint32_t(screen.rows) : 0;
    SizeMode mode = request.size;
    if (mode == SizeMode::Auto)
        mode = screenColumns == DISPLAY_COLUMNS && screenRows == DISPLAY_ROWS ? SizeMode::Fixed : SizeMode::Fit;
    // This stands for Auto on a screen of exactly the designed size and for Fit on an unknown one;
    // the Fit branch below overwrites it when it applies.
    if (request.size == SizeMode::Auto || !known) {
        layout.columns = DISPLAY_COLUMNS;
        layout.rows = DISPLAY_ROWS;
    }
    // Tests the request, not mode: an Auto that resolved to Fixed must keep the designed size
    // rather than take the request's columns and rows.
    if (request.size == SizeMode::Fixed) {
        layout.columns = request.columns;
        layout.rows = request.rows;
        layout.cropped = known && (screenColumns < layout.columns || screenRows < layout.rows);
    } else if (mode == SizeMode::Fit && known) {
        // Judged on the raw screen size, before the clamp hides it. A 15 x 200 screen is too small
        // and gets a 20 x 150 picture.
        layout.tooSmall = screenColumns < MIN_PICTURE_COLUMNS || screenRows < MIN_PICTURE_ROWS;
        layout.columns = std::clamp(screenColumns, MIN_PICTURE_COLUMNS, MAX_PICTURE_COLUMNS);
        layout.rows = std::clamp(screenRows, MIN_PICTURE_ROWS, MAX_PICTURE_ROWS);
    }
    layout.sampleColumns = layout.columns;
    layout.sampleRows = layout.rows * samplesPerCell(layout.cells);
    if (!isDesigned(layout.columns, layout.rows, layout.cells))
        layout.viewAspect = float(layout.columns) / (float(layout.rows) * cellAspect(screen));
    // The measure sums every pixel but divides by width + height, so it grows
    // with the picture: a picture of the same average would otherwise be
    // exposed darker the larger it is.
    const double width = layout.sampleColumns, height = layout.sampleRows;
    // With 160 x 100 samples this is 4000 * 260 / (130 * 16000) = 0.5.
    layout.brightnessScale = float(double(DISPLAY_COLUMNS * DISPLAY_ROWS) * (width + height) /
                                   (double(DISPLAY_COLUMNS + DISPLAY_ROWS) * width * height));
    return layout;
}

bool parsePictureSize(const std::string& text, PictureRequest& request, std::string& error)
{
    if (text == "auto" || text == "fit") {
        request.size = text == "auto" ? SizeMode::Auto : SizeMode::Fit;
        return true;
    }
    const size_t x = text.find('x');
    uint32_t columns = 0, rows = 0;
    // Splitting at the first x makes "80x" fail on its empty second part and "80x50x2" on the x
    // left in it.
    if (x == std::string::npos || !parseCount(text.substr(0, x), columns) || !parseCount(text.substr(x + 1), rows)) {
        error = "--size must be auto, fit or COLUMNSxROWS (e.g. 120x40), not '" + text + "'";
        return false;
    }
    // Checked before request is touched, so a refused size leaves the earlier one standing.
    if (columns < MIN_PICTURE_COLUMNS || columns > MAX_PICTURE_COLUMNS || rows < MIN_PICTURE_ROWS ||
        rows > MAX_PICTURE_ROWS) {
        error = "--size " + text + " is outside 20x10 to 400x150";
        return false;
    }
    request.size = SizeMode::Fixed;
    request.columns = columns;
    request.rows = rows;
    return true;
}

bool parseCellMode(const std::string& text, PictureRequest& request, std::string& error)
{
    if (text != "shade" && text != "half") {
        error = "--cells must be shade or half, not '" + text + "'";
        return false;
    }
    request.cells = text == "half" ? CellMode::Half : CellMode::Shade;
    return true;
}
