// Plain descriptions of a song and a writer that lays them out as the song
// stream the loader reads (tools and tests use it to make content).
#pragma once

#include <cstdint>
#include <vector>

struct PartialSpec {
    float multiple;
    uint8_t phase;      // in 63rds of a cycle
    uint8_t amplitude;  // 63 = full scale
};

struct NoteSpec {
    uint8_t accidental;  // '+', '-' or anything else for none
    uint8_t letter;
    uint8_t octave;
    uint8_t divisor;     // must not be 0
};

struct TrackSpec {
    uint8_t id;
    uint8_t startLevel;
    uint16_t attack, hold, release;
    uint8_t instrumentId;
    std::vector<PartialSpec> partials;
    std::vector<NoteSpec> notes;
};

struct SongSpec {
    float wholeNote;
    std::vector<TrackSpec> tracks;
};

// Appends the song stream to out. Throws std::invalid_argument, naming the
// track or note, for what the stream cannot hold: more than 255 tracks or
// partials, more than 32,767 notes in a track, a divisor of 0. Nothing is
// appended when it throws.
void writeSong(std::vector<uint8_t>& out, const SongSpec& song);
