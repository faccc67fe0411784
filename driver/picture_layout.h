// How big the picture is and how it is shaped: from what the command line
// asks (auto, fit or a fixed size; shade or half cells) and the screen the
// show is on.
#pragma once

#include <cstdint>
#include <string>

#include "display/cell_frame.h"
#include "platform/console.h"

enum class SizeMode { Auto, Fit, Fixed };

// The smallest and largest pictures, in cells.
constexpr uint32_t MIN_PICTURE_COLUMNS = 20;
constexpr uint32_t MIN_PICTURE_ROWS = 10;
constexpr uint32_t MAX_PICTURE_COLUMNS = 400;
constexpr uint32_t MAX_PICTURE_ROWS = 150;

struct PictureRequest {
    SizeMode size = SizeMode::Auto;
    uint32_t columns = 80;  // cells, for SizeMode::Fixed
    uint32_t rows = 50;
    CellMode cells = CellMode::Shade;
};

struct PictureLayout {
    uint32_t columns = 0;  // cells
    uint32_t rows = 0;
    CellMode cells = CellMode::Shade;
    uint32_t sampleColumns = 0;  // the render size
    uint32_t sampleRows = 0;
    float viewAspect = 1.0f;  // horizontal over vertical half-extent of the view
    // Brings the brightness measure of this size to the designed picture's
    // scale (exactly 1 there), so every size is exposed alike.
    float brightnessScale = 1.0f;
    bool tooSmall = false;    // the screen cannot hold the smallest picture: ask for room instead
    bool cropped = false;     // a fixed-size picture larger than the screen shows its top-left part
    bool operator==(const PictureLayout&) const = default;
};

// The picture for a screen (whose size may be unknown, all zeros):
// - fixed: the size asked for;
// - fit: the screen's whole grid, at most 400 x 150; a screen under 20 x 10
//   is too small and the picture stays 20 x 10 behind the request for room;
// - auto: the designed 80 x 50 on a screen of exactly 80 x 50, else fit.
// A screen of unknown size gets 80 x 50 unless a size was asked for. The
// designed 80 x 50 shade picture keeps its square view; every other picture
// is shaped as it appears on the screen, from the cell's pixel size (cells
// twice as tall as wide when unknown), so a sphere looks round.
PictureLayout choosePicture(const PictureRequest& request, const ScreenSize& screen);

// Reads "auto", "fit" or "COLSxROWS" (within the limits above) into request;
// false with a one-line reason in error otherwise.
bool parsePictureSize(const std::string& text, PictureRequest& request, std::string& error);
// Reads "shade" or "half".
bool parseCellMode(const std::string& text, PictureRequest& request, std::string& error);
