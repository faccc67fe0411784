// Whether a light adds anything to the pictures: a light inside a shape or
// outside every room lights only what the camera never sees.
#pragma once

#include <string>
#include <vector>

#include "tools/authoring/scene_source.h"

// Warnings for the lights that the camera's eye sees neither directly nor on
// a surface they light, anywhere along the flight.
std::vector<std::string> unseenLightWarnings(const CompiledScene& scene);
