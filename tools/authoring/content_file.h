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

// Reads `path` (nothing for an empty path); false when it cannot be read.
bool readContentFile(const std::string& path, ContentBytes& content);
