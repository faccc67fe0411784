// Small songs for the music tests, written as a stream and loaded back.
#pragma once

#include <vector>

#include "content/content_reader.h"
#include "music/song.h"
#include "music/song_loader.h"
#include "music/song_writer.h"

inline std::vector<uint8_t> songBytes(const SongSpec& spec)
{
    std::vector<uint8_t> bytes;
    writeSong(bytes, spec);
    return bytes;
}

inline void loadSpec(const SongSpec& spec, Song& song)
{
    const std::vector<uint8_t> bytes = songBytes(spec);
    ContentReader reader(bytes.data(), uint32_t(bytes.size()));
    loadSong(reader, song);
}

// A track whose notes all sound one envelope of the given partials.
inline TrackSpec trackOf(std::vector<PartialSpec> partials, std::vector<NoteSpec> notes, uint8_t startLevel,
                         uint16_t attack, uint16_t hold, uint16_t release)
{
    return TrackSpec{0, startLevel, attack, hold, release, 0, std::move(partials), std::move(notes)};
}
