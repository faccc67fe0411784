// Checks of the show as a whole, where the scene and the score meet: the
// lights against the camera's eye, the music's length and tempo against the
// flight, and the loudness of the synthesised mix.
#pragma once

#include <string>
#include <vector>

#include "tools/authoring/scene_source.h"
#include "tools/authoring/score_source.h"

// Where a path stands, straight from key to key, at times that only grow:
// each call moves on from the key the last one reached.
struct PathWalk {
    const PathSpec& path;
    size_t key = 0;
    uint32_t keyTime = 0;  // of `key`

    Vec3 at(uint32_t time);
};

// Path time units in a millisecond of the show.
inline constexpr double PATH_UNITS_PER_MS = 2.25;
// The picture fades out for this long after the eye's last key; the music plays on.
inline constexpr double FADE_OUT_MS = 2000;
// The show's end cuts a release short, the ordinary way to stop; an envelope
// ringing this long past it makes the song (and every recording) far longer
// than the show for a tail nobody hears.
inline constexpr double RING_SLACK_MS = 10000;
// A light's glowing sphere (radius 3) nearer than this fills the screen.
inline constexpr double LIGHT_CLEARANCE = 15;
// The music may last at most this long: its unwrapped mix is held in memory.
inline constexpr double LONGEST_SONG_MS = 600000;
// The mix check renders every partial of every pitch apart: at most about
// ten seconds of work (the shipped song needs 90 million samples, 0.1 s).
inline constexpr double HEAVIEST_SONG = 1.5e9;
// Peaks above this leave too little headroom below the 16-bit limit.
inline constexpr int32_t HEADROOM_LEVEL = 30000;
inline constexpr int32_t SAMPLE_LIMIT = 32767;

// Path time units of a path's last key.
uint32_t pathEnd(const PathSpec& path);

// "scene.txt:439: light 'blue': ..." for each light that comes nearer than
// LIGHT_CLEARANCE to the eye, at the first key step where it does.
std::vector<std::string> lightWarnings(const CompiledScene& scene);

// Warnings when the music ends more than a bar before the camera's flight or
// more than a bar after the fade-out that follows it, or when a whole note is
// not as long as a bar of the scene.
std::vector<std::string> timingWarnings(const CompiledScene& scene, const CompiledSong& song,
                                        const std::string& scoreFile);

// Synthesises the song stored at `song` in the blob; throws AuthoringError
// when its mix would wrap (reaches SAMPLE_LIMIT) or the music is too long to
// check, and adds a warning when it passes HEADROOM_LEVEL. Returns the peak.
int32_t checkMix(const std::vector<uint8_t>& blob, size_t song, const CompiledSong& compiled,
                 const std::string& scoreFile, std::vector<std::string>& warnings);
