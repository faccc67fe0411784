// Lights, lengths and loudness of the compiled show.
#include "tools/authoring/show_checks.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "content/content_reader.h"
#include "music/song_loader.h"
#include "music/synthesiser.h"
#include "tools/authoring/mix_check.h"
#include "tools/authoring/source_text.h"

namespace {

}  // namespace

// Checks what only the compiled scene and song together can show, and words the result for the
// author. PathWalk::at moves along a path key by key and blends between two keys; lightWarnings
// runs two such walks side by side, and pathEnd gives the flight's length that timingWarnings
// holds the music against. Those two return warnings and never stop the build. checkMix goes
// further: it decodes the song from the finished blob, renders it, and throws when the result
// cannot be used or would cost too much to check.
Vec3 PathWalk::at(uint32_t time)
{
    // One call may pass several keys. A key with a step of 0 is passed at once too, so the
    // division below never meets a zero length.
    while (key + 1 < path.positions.size() && time >= keyTime + path.steps[key] * 240u) {
        keyTime += path.steps[key] * 240u;
        ++key;
    }
    // Past the last key the path stands still there; a path of one key does so from the start.
    if (key + 1 == path.positions.size())
        return path.positions.back();
    // Within 0 to 1, 1 excluded, because the loop stopped before the next key; this needs a time
    // no earlier than in the last call, or the unsigned difference would wrap. With keyTime 480
    // and a step of 2, time 720 gives 240 / 480 = 0.5.
    const float share = float(time - keyTime) / float(path.steps[key] * 240u);
    return path.positions[key] + (path.positions[key + 1] - path.positions[key]) * share;
}

namespace {

std::string seconds(double ms)
{
    // Rounds to hundredths of a second: 12344 ms becomes 1234 hundredths, "12.34 s".
    std::ostringstream text;
    text << std::round(ms / 10) / 100 << " s";
    return text.str();
}

// "track 'bass' sounds", "tracks 'bass', 'lead' sound".
std::string tracksSounding(const CompiledSong& song, const std::vector<int32_t>& tracks)
{
    std::string list;
    for (int32_t t : tracks)
        list += (list.empty() ? "'" : ", '") + song.trackNames[size_t(t)] + "'";
    return tracks.size() == 1 ? "track " + list + " sounds" : "tracks " + list + " sound";
}

}  // namespace

uint32_t pathEnd(const PathSpec& path)
{
    uint32_t end = 0;
    // Steps of 4, 4 and 8 end at 16 * 240 = 3840.
    for (uint8_t step : path.steps)
        end += step * 240u;
    return end;
}

std::vector<std::string> lightWarnings(const CompiledScene& scene)
{
    std::vector<std::string> warnings;
    const SceneSpec& records = scene.records;
    const PathSpec& eye = records.paths[0];
    const uint32_t end = pathEnd(eye);
    for (size_t i = 0; i < records.lights.size(); ++i) {
        const LightSpec& light = records.lights[i];
        // A headlamp: the eye stays inside the glow's sphere, which it never enters.
        if (light.pathIndex == 0)
            continue;
        const bool still = light.pathIndex == LIGHT_STANDS_STILL;
        // A still light has no path, but PathWalk holds a reference that must bind to something:
        // the eye's path fills the place and is not read.
        PathWalk eyeWalk{eye}, lightWalk{still ? eye : records.paths[light.pathIndex]};
        // Keys fall on multiples of 240, so each key of both paths is among the times looked at,
        // the eye's last one included. A light whose path ends earlier waits at its last key.
        for (uint32_t time = 0; time <= end; time += 240) {
            const Vec3 at = still ? light.position : lightWalk.at(time);
            const Vec3 gap = eyeWalk.at(time) - at;
            const double distance = std::sqrt(double(dot(gap, gap)));
            if (distance < LIGHT_CLEARANCE) {
                // Rounded down, so that the distance never reads as the clearance it falls short of.
                auto units = [](double d) { return std::floor(d * 10) / 10; };
                // Distances are measured after scaling, while the author writes units before it,
                // hence the division. At scale 2 a gap of 14.99 reads as 7.4 units (14.9 after
                // scale 2), to be kept at 7.5 or more.
                std::ostringstream text;
                text << scene.lightSources[i] << ": " << units(distance / scene.scale) << " units";
                if (scene.scale != 1)
                    text << " (" << units(distance) << " after scale " << scene.scale << ")";
                text << " from the camera's eye at bar " << double(time) / (scene.stepsPerBar * 240) << " ("
                     << seconds(time / PATH_UNITS_PER_MS) << "); keep lights " << LIGHT_CLEARANCE / scene.scale
                     << " units or more away";
                if (scene.scale != 1)
                    text << " (" << LIGHT_CLEARANCE << " after scale: the glow's radius of 3 does not follow it)";
                text << ", or their glow fills the screen";
                warnings.push_back(text.str());
                // One warning for each light, at the first step that is too near.
                break;
            }
        }
    }
    return warnings;
}

std::vector<std::string> timingWarnings(const CompiledScene& scene, const CompiledSong& song,
                                        const std::string& scoreFile)
{
    std::vector<std::string> warnings;
    const double barUnits = scene.stepsPerBar * 240.0;
    const double barMs = barUnits / PATH_UNITS_PER_MS;
    const double wholeMs = song.records.wholeNote;
    // Half a millisecond of tolerance, since a bar need not come out whole: 16 steps are 3840
    // units or 1706.67 ms, and a whole note of 1707 ms passes.
    if (std::fabs(wholeMs - barMs) > 0.5) {
        std::ostringstream text;
        text << scoreFile << ": a whole note of " << wholeMs << " ms, but a bar of the scene lasts " << barMs
             << " ms (bar " << barUnits << "): the picture's cuts fall off the music's bar lines";
        warnings.push_back(text.str());
    }
    uint32_t musicBars = 0;
    for (uint32_t bars : song.barCounts)
        musicBars = std::max(musicBars, bars);
    const double musicMs = musicBars * wholeMs;
    const double flightUnits = pathEnd(scene.records.paths[0]);
    const double flightMs = flightUnits / PATH_UNITS_PER_MS;
    // The show plays on through its fade-out: music may ring out until then.
    const double bar = std::max(wholeMs, barMs);
    // With bars of 2000 ms and a flight of 120000 ms, music shorter than 118000 ms leaves silence
    // and music longer than 124000 ms is cut off; anything between gives a null pointer and no
    // warning.
    const char* problem = musicMs < flightMs - bar                        ? "its last bars are silent"
                          : musicMs > flightMs + FADE_OUT_MS + bar ? "the show's end cuts it off"
                                                                          : nullptr;
    if (problem) {
        std::ostringstream text;
        text << scoreFile << ": the music lasts " << musicBars << " bars (" << seconds(musicMs)
             << "), the camera's flight " << flightUnits / barUnits << " bars (" << seconds(flightMs)
             << ") and a 2 s fade-out: the flight sets the show's length and " << problem;
        warnings.push_back(text.str());
    }
    const double showEndMs = flightMs + FADE_OUT_MS + RING_SLACK_MS;
    for (size_t t = 0; t < song.records.tracks.size(); ++t) {
        const TrackSpec& track = song.records.tracks[t];
        double notesMs = 0;
        for (const NoteSpec& note : track.notes)
            notesMs += wholeMs / note.divisor;
        const double ringMs = double(track.attack) + track.hold + track.release;
        // Only tracks whose envelope is to blame: the notes end in time and the tail does not. For
        // a flight of 118000 ms the limit is 130000 ms; notes of 120000 ms with an envelope of
        // 12000 ms reach 132000 ms and are reported. A track whose notes alone pass the limit is
        // left out.
        if (notesMs <= showEndMs && notesMs + ringMs > showEndMs) {
            std::ostringstream text;
            text << song.envelopeSources[t] << ": track '" << song.trackNames[t] << "': its envelope (attack "
                 << track.attack << ", hold " << track.hold << ", release " << track.release
                 << " ms) rings on after its last note: the song lasts " << seconds(notesMs + ringMs)
                 << ", the show " << seconds(flightMs + FADE_OUT_MS);
            warnings.push_back(text.str());
        }
    }
    return warnings;
}

int32_t checkMix(const std::vector<uint8_t>& blob, size_t songAt, const CompiledSong& compiled,
                 const std::string& scoreFile, std::vector<std::string>& warnings)
{
    Song song;
    ContentReader reader(blob.data(), uint32_t(blob.size()));
    // Reads the song from the blob as the show will, not from `compiled`, which serves only for
    // names and bar numbers in the messages. The offset must be the one at which the song was
    // written.
    reader.cursor = uint32_t(songAt);
    loadSong(reader, song);
    try {
        measureSong(song);
    } catch (const std::length_error&) {
        throw AuthoringError(scoreFile + ": the music lasts hours, at most " + seconds(LONGEST_SONG_MS) +
                             " can be checked");
    }
    // Length and work are both checked before unwrappedMix is called, since that call is what
    // takes the memory and the time.
    if (song.lengthMs > LONGEST_SONG_MS)
        throw AuthoringError(scoreFile + ": the music lasts " + seconds(song.lengthMs) + ", at most " +
                             seconds(LONGEST_SONG_MS) + " can be checked");
    const double work = mixWork(song);
    if (work > HEAVIEST_SONG)
        throw AuthoringError(scoreFile + ": " + std::to_string(int64_t(work / 1e6)) +
                             " million samples to render (pitches x partials x envelope) are too many to check, at most " +
                             std::to_string(int64_t(HEAVIEST_SONG / 1e6)) +
                             " million: shorten the envelopes, or use fewer partials or pitches");
    const MixPeak peak = findMixPeak(song, unwrappedMix(song));
    if (peak.level < HEADROOM_LEVEL)
        return peak.level;
    // 44.1 frames make a millisecond. Frame 463050 is at 10500 ms, which with a whole note of 2000
    // ms is 5.25 bars in: bar 6, as this message counts bars from 1.
    const double ms = peak.frame / double(44.1);
    std::ostringstream where;
    where << "bar " << uint32_t(ms / compiled.records.wholeNote) + 1 << " (" << seconds(ms) << "), where "
          << tracksSounding(compiled, peak.tracks);
    // Levels from 30000 to 32766 end in the warning below; 32767 is already refused.
    if (peak.level >= SAMPLE_LIMIT)
        throw AuthoringError(scoreFile + ": the mix reaches " + std::to_string(peak.level) + " in " + where.str() +
                             "; 16-bit samples hold -" + std::to_string(SAMPLE_LIMIT) + " to " +
                             std::to_string(SAMPLE_LIMIT) + " and it would wrap around: lower the amplitudes");
    warnings.push_back(scoreFile + ": the mix peaks at " + std::to_string(peak.level) + " in " + where.str() +
                       "; above " + std::to_string(HEADROOM_LEVEL) + " little headroom is left");
    return peak.level;
}
