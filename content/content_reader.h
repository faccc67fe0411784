// A cursor into the content blob with little-endian reads. Unlike a bare
// cursor it knows the blob's size: reading past the end throws ContentError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Malformed content: the message names the record and the offending value.
struct ContentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ContentReader {
    uint32_t cursor = 0;  // offset of the next unread byte
    const uint8_t* data = nullptr;
    uint32_t size = 0;

    ContentReader() = default;
    ContentReader(const uint8_t* bytes, uint32_t byteCount) : data(bytes), size(byteCount) {}

    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    float readF32();
};
