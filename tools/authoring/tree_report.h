// What building the tree of a compiled show costs the program at start-up:
// the rule that made it, its work and its shape.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds the tree of the blob's scene as the program does (on two threads,
// the dots dropped) and describes it in one line.
std::string describeTree(const std::vector<uint8_t>& blob);
