// The score language: per track an instrument of partials, an envelope and
// lines of notes like "c2/4 e2/8 +f2/16 p/4 |", with bar checks, repeats and
// named patterns; compiled into a SongSpec.
#pragma once

#include <string>
#include <vector>

#include "music/song_writer.h"

struct CompiledSong {
    SongSpec records;
    std::vector<std::string> trackNames;
    std::vector<uint32_t> barCounts;  // whole bars per track
    std::vector<std::string> envelopeSources;  // per track: "score.txt:3" of its envelope, or of its header
    std::vector<std::string> warnings;  // "score.txt:12: ...": compiled all the same
};

// Throws AuthoringError ("file:line: what") on a malformed line, a bar that
// does not sum to a whole note, or anything the song format cannot hold.
CompiledSong compileScore(const std::string& file, const std::string& text);
