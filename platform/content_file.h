// Reading a content file whole, with the checks every reader makes: the
// show's start-up, --watch's reload and the authoring tools refuse the same
// files with the same one-line messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The blob's offsets are 32-bit and a size must fit a signed one.
constexpr uint64_t CONTENT_FILE_MAX_BYTES = 0x7FFFFFFF;

// The file's bytes; throws std::runtime_error with a one-line message naming
// the path when it is a folder, cannot be read, is empty or is too large
// (judged before reading, so a huge file is not read in first).
std::vector<uint8_t> readContentFile(const std::string& path);
