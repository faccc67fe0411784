// The chapter section: an optional part of the content blob after its end
// byte, where a loader that knows nothing of chapters never looks, so that
// blobs with and without it load alike in old and new programs.
//
//   0x00 (the blob's end byte)  "CHAP"  count (u8)
//   count x { start (u32, path time units: 2.25 a millisecond)  name bytes  0x00 }
//
// and nothing after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/chapters.h"
#include "content/content_reader.h"

inline constexpr char CHAPTER_SECTION_TAG[4] = {'C', 'H', 'A', 'P'};
inline constexpr double CHAPTER_UNITS_PER_SECOND = 2250.0;

struct ChapterSpec {
    std::string name;
    uint32_t startUnits = 0;  // path time units
};

// Reads what follows the song: nothing, or the end byte alone, is a show
// without chapters; otherwise the end byte and a well-formed section whose
// chapters start in order before `flightUnits` (the camera's last key), with
// distinct names. Throws ContentError ("chapters: ...") on anything else.
void readChapterSection(ContentReader& reader, uint32_t flightUnits, Chapters& chapters);

// Appends the section after a blob that already ends with its end byte;
// appends nothing for no chapters. Throws std::invalid_argument for chapters
// the loader would refuse (but for their place in the flight, which the
// writer does not know).
void writeChapterSection(std::vector<uint8_t>& out, const std::vector<ChapterSpec>& chapters);
