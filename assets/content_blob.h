// The content blobs compiled into the program: the scene, then the song.
#pragma once

#include <cstdint>

// The first show, the one played unless another is asked for.
extern const uint8_t CONTENT_BLOB[];      // CONTENT_BLOB_SIZE bytes (plus a padding zero)
extern const uint32_t CONTENT_BLOB_SIZE;
// The second show, "orrery".
extern const uint8_t SECOND_BLOB[];       // SECOND_BLOB_SIZE bytes (plus a padding zero)
extern const uint32_t SECOND_BLOB_SIZE;
