// The content a measuring tool runs: a blob file named on its command line,
// or the program's embedded blob.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ContentBytes {
    std::vector<uint8_t> file;  // empty: the embedded content
    const uint8_t* data() const;
    uint32_t size() const;
};

// Reads `path` (the embedded content for an empty path) with the show's own
// checks; throws what the show would say of a file it refuses.
ContentBytes readContentBytes(const std::string& path);
