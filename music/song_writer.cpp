// Writes a SongSpec as the little-endian song stream.
#include "music/song_writer.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// The count field is 16 bits, but players walk a note list with a signed
// 16-bit index, so longer lists are refused.
constexpr size_t MAX_NOTES = 32767;

void putU8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

void putU16(std::vector<uint8_t>& out, uint16_t value)
{
    // Low byte first: 0x1234 is stored as 34 12.
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void putF32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number, so 1.0f, 0x3F800000, is stored as
    // 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(bits >> shift));
}

void checkSong(const SongSpec& song)
{
    // The track and partial counts are single bytes in the stream; without these limits 256 would
    // be written as 0 and the reader would lose its place.
    if (song.tracks.size() > 255)
        throw std::invalid_argument("song: " + std::to_string(song.tracks.size()) + " tracks, at most 255");
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        const TrackSpec& track = song.tracks[t];
        std::string name = "song track " + std::to_string(t);
        if (track.partials.size() > 255)
            throw std::invalid_argument(name + ": " + std::to_string(track.partials.size()) +
                                        " partials, at most 255");
        if (track.notes.size() > MAX_NOTES)
            throw std::invalid_argument(name + ": " + std::to_string(track.notes.size()) +
                                        " notes, at most 32767");
        // A note lasts the whole note divided by its divisor, and loadSong rejects 0 as well.
        for (size_t n = 0; n < track.notes.size(); ++n)
            if (track.notes[n].divisor == 0)
                throw std::invalid_argument(name + ", note " + std::to_string(n) + ": divisor 0");
    }
}

}  // namespace

void writeSong(std::vector<uint8_t>& out, const SongSpec& song)
{
    // Everything is checked before the first byte is appended, which is what leaves out untouched
    // on a throw and lets the casts below keep their values.
    checkSong(song);
    const uint8_t trackCount = uint8_t(song.tracks.size());
    putU8(out, trackCount);
    // The stream has no offsets or markers, so the order of these loops must match loadSong: all
    // instruments, all headers, the whole note, then all note lists. One track with 2 partials and
    // 3 notes takes 1 + 14 + 8 + 5 + 15 = 43 bytes.
    for (const TrackSpec& track : song.tracks) {
        putU8(out, track.instrumentId);
        putU8(out, uint8_t(track.partials.size()));
        for (const PartialSpec& partial : track.partials) {
            putF32(out, partial.multiple);
            // Phase goes before amplitude, as readInstrument expects; both are single bytes, so a
            // swap would load without an error.
            putU8(out, partial.phase);
            putU8(out, partial.amplitude);
        }
    }
    for (const TrackSpec& track : song.tracks) {
        putU8(out, track.id);
        putU8(out, track.startLevel);
        putU16(out, track.attack);
        putU16(out, track.hold);
        putU16(out, track.release);
    }
    putF32(out, song.wholeNote);
    putU8(out, trackCount);  // skipped by the loader; the shipped song holds the list count here
    for (const TrackSpec& track : song.tracks) {
        putU8(out, track.id);  // skipped by the loader
        putU16(out, uint16_t(track.notes.size()));
        for (const NoteSpec& note : track.notes) {
            putU8(out, note.accidental);
            putU8(out, note.letter);
            putU8(out, note.octave);
            putU8(out, note.divisor);
        }
    }
}
