// Small songs for the music tests, written as a stream and loaded back.
#pragma once

#include <random>
#include <string>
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

// A few seconds with every feature: accidentals, letters without pitch,
// rests with a phase, attack 0, start levels, overlapping notes, several
// partials, limited and wrapping values, an empty track, a pitch beyond float
// range, divisors that do not divide evenly.
inline SongSpec everyFeature()
{
    std::mt19937 random(2024);
    auto pick = [&](const std::string& from) { return uint8_t(from[random() % from.size()]); };
    auto notes = [&](int count) {
        std::vector<NoteSpec> list;
        for (int n = 0; n < count; ++n)
            list.push_back({pick(std::string("\0+-", 3)), pick("cdefgahbvpC"), uint8_t(random() % 4),
                            pick(std::string("\x01\x02\x03\x04\x08\x10\x06", 7))});
        return list;
    };
    SongSpec spec{500.0f, {}};
    spec.tracks.push_back(trackOf({{1.0f, 0, 40}, {2.01f, 16, 30}, {0.5f, 5, 63}}, notes(40), 0, 30, 50, 300));
    spec.tracks.push_back(trackOf({{1.0f, 16, 50}, {3.0f, 16, 20}}, notes(50), 63, 0, 40, 80));
    spec.tracks.push_back(trackOf({{1.0f, 16, 255}, {1.5f, 48, 255}, {0.25f, 63, 200}}, notes(30), 20, 10, 0, 1500));
    spec.tracks.push_back(trackOf({{1.0f, 0, 63}}, {}, 0, 100, 100, 6000));
    spec.tracks[1].notes[7] = {'+', 'c', 200, 4};  // the pitch overflows to infinity
    return spec;
}
