// Song stream: instruments, track headers, the whole note, then note lists.
#include "music/song_loader.h"

#include <cmath>
#include <string>

namespace {

std::string trackName(int32_t track) { return "song track " + std::to_string(track); }

std::string noteName(int32_t track, uint32_t note)
{
    return trackName(track) + ", note " + std::to_string(note);
}

// Runs one read step; an early end of the blob becomes a message naming what
// was being read.
template <typename Step>
void reading(const std::string& what, Step step)
{
    try {
        step();
    } catch (const ContentError&) {
        throw ContentError(what + ": content ends early");
    }
}

void readTrackHeader(ContentReader& reader, Track& track)
{
    track.id = reader.readU8();
    track.startLevel = reader.readU8();
    track.attack = reader.readU16();
    track.hold = reader.readU16();
    track.release = reader.readU16();
}

Note readNote(ContentReader& reader, int32_t track, uint32_t index)
{
    Note note{};
    reading(noteName(track, index), [&] {
        note.accidental = reader.readU8();
        note.letter = reader.readU8();
        note.octave = reader.readU8();
        note.divisor = reader.readU8();
    });
    if (note.divisor == 0)
        throw ContentError(noteName(track, index) + ": divisor 0");
    return note;
}

void readNoteList(ContentReader& reader, Song& song, int32_t track)
{
    reading(trackName(track), [&] {
        reader.readU8();  // the track's id again; the list's position says whose it is
        song.tracks[track].noteCount = reader.readU16();
    });
    const uint32_t count = song.tracks[track].noteCount;
    song.notes[track] = new Note[count];
    for (uint32_t n = 0; n < count; ++n)
        song.notes[track][n] = readNote(reader, track, n);
}

}  // namespace

void readInstrument(ContentReader& reader, Instrument& instrument)
{
    instrument.id = reader.readU8();
    instrument.partialCount = reader.readU8();
    instrument.partials = new Partial[instrument.partialCount];
    for (uint32_t i = 0; i < instrument.partialCount; ++i) {
        Partial& partial = instrument.partials[i];
        partial.multiple = reader.readF32();
        partial.phase = reader.readU8();  // phase comes first in the stream
        partial.amplitude = reader.readU8();
    }
}

void loadSong(ContentReader& reader, Song& song)
{
    reading("song", [&] { song.trackCount = reader.readU8(); });
    const int32_t count = song.trackCount;
    // Value-initialised so that a song released half-read frees only what it got.
    song.tracks = new Track[count]();
    song.instruments = new Instrument[count]();
    song.notes = new Note*[count]();
    for (int32_t i = 0; i < count; ++i) {
        reading("song instrument " + std::to_string(i),
                [&] { readInstrument(reader, song.instruments[i]); });
        song.tracks[i].instrumentIndex = uint8_t(i);
    }
    for (int32_t i = 0; i < count; ++i)
        reading(trackName(i), [&] { readTrackHeader(reader, song.tracks[i]); });
    reading("song", [&] {
        song.wholeNote = reader.readF32();
        reader.readU8();  // the number of note lists, which trackCount already says
    });
    // A negative or endless whole note would place notes before the buffer or
    // make the song endless.
    if (!std::isfinite(song.wholeNote) || song.wholeNote < 0)
        throw ContentError("song: whole note of " + std::to_string(song.wholeNote) + " ms");
    for (int32_t i = 0; i < count; ++i)
        readNoteList(reader, song, i);
}
