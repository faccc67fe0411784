// Writes an RGB picture as a PNG file. Throws std::runtime_error
// with a one-line message naming the file when it cannot be written.
#pragma once

#include <string>

#include "driver/cell_picture.h"

void writePng(const std::string& path, const RgbPicture& picture);

// Both files, compressed side by side: the second on a helper thread where
// one can be had. Throws as writePng does, for the first file that failed.
void writePngPair(const std::string& firstPath, const RgbPicture& first, const std::string& secondPath,
                  const RgbPicture& second);
