/*
 * Reads little-endian values from a byte range, each through one bounds check that throws before
 * the cursor moves.
 */
#include "content/content_reader.h"

#include <cstring>

static const uint8_t* take(ContentReader& reader, uint32_t byteCount)
{
    // Testing the size first keeps the subtraction from wrapping, and comparing this way avoids a
    // cursor sum that could overflow.
    if (reader.size < byteCount || reader.cursor > reader.size - byteCount)
        throw ContentError("content ends early: " + std::to_string(byteCount) + "-byte value at offset " +
                           std::to_string(reader.cursor) + " of " + std::to_string(reader.size));
    const uint8_t* bytes = reader.data + reader.cursor;
    reader.cursor += byteCount;
    return bytes;
}

uint8_t ContentReader::readU8() { return take(*this, 1)[0]; }

uint16_t ContentReader::readU16()
{
    const uint8_t* b = take(*this, 2);
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t ContentReader::readU32()
{
    const uint8_t* b = take(*this, 4);
    // Assembled by shifts, so the result does not depend on the machine's byte order.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float ContentReader::readF32()
{
    uint32_t bits = readU32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
