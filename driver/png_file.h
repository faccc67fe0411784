// Writes an RGB picture as a PNG file. Throws std::runtime_error
// with a one-line message naming the file when it cannot be written.
#pragma once

#include <string>

#include "driver/cell_picture.h"

void writePng(const std::string& path, const RgbPicture& picture);
