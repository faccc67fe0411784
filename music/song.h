// The loaded score: tracks with their envelopes, note lists and instruments.
#pragma once

#include <cstdint>
#include <memory>

struct Partial {
    float multiple;   // frequency as a multiple of the note's
    float amplitude;  // stored byte, 63 = full scale
    float phase;      // stored byte, starting phase in 63rds of a cycle
};

struct Instrument {
    uint8_t id;
    uint8_t partialCount;
    Partial* partials;  // owned
};

struct Track {
    uint8_t id;
    uint16_t noteCount;
    uint8_t instrumentIndex;  // always the track's own index
    uint8_t startLevel;       // envelope level at note start, in 63rds
    uint16_t attack;          // ms of linear rise to full level
    uint16_t hold;            // ms at the level the attack reached
    uint16_t release;         // ms of linear fall to silence
};

struct Note {
    uint8_t accidental;  // '+' a semitone up, '-' down, anything else none
    uint8_t letter;      // c d e f g a h; anything else (rests v, p) has no pitch
    uint16_t octave;     // 0 = the octave from c 261.63 Hz
    uint16_t divisor;    // lasts wholeNote / divisor ms
};

// The song's synthesised samples, owned: released with their song, handed
// on by a move, never copied. Reads as the pointer it holds, for the sound
// devices and encoders that take the buffer.
class SongSamples {
public:
    SongSamples() = default;
    explicit SongSamples(int16_t* owned) : owned_(owned) {}
    operator int16_t*() const { return owned_.get(); }
    int16_t* get() const { return owned_.get(); }

private:
    std::unique_ptr<int16_t[]> owned_;
};

struct Song {
    float wholeNote = 0;       // ms per whole note
    int32_t sampleCount = 0;   // 16-bit values in pcm (two per stereo frame)
    double lengthMs = 0;
    int32_t trackCount = 0;
    Track* tracks = nullptr;
    Note** notes = nullptr;            // one note array per track
    Instrument* instruments = nullptr; // instrument i belongs to track i
    SongSamples pcm;                   // two values per stereo frame; none until synthesised

    Song() = default;
    ~Song();
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;
    // A reload swaps whole songs: the arrays change hands, none is copied.
    Song(Song&& other) noexcept;
    Song& operator=(Song&& other) noexcept;
};
