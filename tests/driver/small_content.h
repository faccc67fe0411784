// A small content blob for whole-program tests: a wall before the camera,
// one light, eye and target paths of a chosen length, a short song.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The eye path's last key lies at showSteps x 240 path units
// (showSteps x 106.7 ms); the song is one track of `notes` quarter notes of 250 ms.
std::vector<uint8_t> smallContent(uint8_t showSteps, uint8_t notes);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);
