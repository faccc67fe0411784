// The content blob compiled into the program: the scene, then the song.
#pragma once

#include <cstdint>

extern const uint8_t CONTENT_BLOB[];      // CONTENT_BLOB_SIZE bytes (plus a padding zero)
extern const uint32_t CONTENT_BLOB_SIZE;
