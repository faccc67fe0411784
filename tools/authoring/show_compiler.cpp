// Compiles and checks the whole show.
#include "tools/authoring/show_compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "tools/authoring/light_reach.h"
#include "tools/authoring/segment_hits.h"
#include "tools/authoring/show_checks.h"
#include "tools/authoring/source_text.h"

namespace {

// Turns the two source texts into one checked blob and sums it up for the author. compileShow
// compiles scene and score, refuses a camera that meets its target or flies through a mesh, writes
// the blob part by part, and then gathers warnings, ending with the mix check on the written song.
// The find functions share one convention: an empty string means nothing was found, otherwise it
// is the finished message, and compileShow decides whether that is an error or a warning.
// describeShow only reads the result.
uint32_t triangleCount(const SceneSpec& scene)
{
    uint32_t count = 0;
    for (const MeshSpec& mesh : scene.meshes)
        count += uint32_t(mesh.indices.size() / 3);
    return count;
}

}  // namespace

std::string findCameraCollision(const CompiledScene& scene)
{
    const PathSpec& eye = scene.records.paths[0];
    for (size_t m = 0; m < scene.records.meshes.size(); ++m) {
        const MeshSpec& mesh = scene.records.meshes[m];
        // Marks the flight segments that can meet the mesh's box, so that the triangles below are
        // tested against those alone. The last entry stays false, as no segment starts at the last
        // key.
        std::vector<bool> near(eye.positions.size(), false);
        bool anyNear = false;
        for (size_t k = 0; k + 1 < eye.positions.size(); ++k) {
            near[k] = segmentNearMesh(eye.positions[k], eye.positions[k + 1], mesh);
            anyNear = anyNear || near[k];
        }
        if (!anyNear)
            continue;
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const Triangle tri = meshTriangle(mesh, i);
            // Counts the steps before key k, starting anew for each triangle. It must grow for
            // skipped segments too, or the message would name the wrong place: with steps 4 and 8
            // the second segment runs from 4 to 12.
            uint32_t step = 0;
            for (size_t k = 0; k + 1 < eye.positions.size(); ++k) {
                // segmentHit gives -1 for a miss, so a hit right at a key, at share 0, counts. The
                // first hit found is reported, in order of mesh and triangle, which need not be
                // the earliest in the flight.
                if (near[k] && segmentHit(eye.positions[k], eye.positions[k + 1] - eye.positions[k], tri) >= 0) {
                    std::ostringstream message;
                    message << "the camera's eye passes through mesh " << m << " (" << scene.meshSources[m]
                            << ") between key steps " << step << " and " << step + eye.steps[k] << " (bar "
                            << double(step) / scene.stepsPerBar << ")";
                    return message.str();
                }
                step += eye.steps[k];
            }
        }
    }
    return {};
}

// Eye and target nearer than this leave the camera without a direction.
constexpr double AIM_CLEARANCE = 0.1;

std::string findBlindCamera(const CompiledScene& scene)
{
    const PathSpec& eye = scene.records.paths[0];
    const uint32_t end = pathEnd(eye);
    // Path 0 is the eye and path 1 its target. The eye's length sets the end; a shorter target
    // path stays at its last key.
    PathWalk eyeWalk{eye}, targetWalk{scene.records.paths[1]};
    for (uint32_t time = 0; time <= end; time += 240) {
        const Vec3 gap = targetWalk.at(time) - eyeWalk.at(time);
        // Measured in units after scaling, like the positions in the records.
        if (std::sqrt(double(dot(gap, gap))) < AIM_CLEARANCE) {
            std::ostringstream message;
            message << scene.pathSources[1] << " (the camera's target) meets path '" << scene.pathNames[0]
                    << "' (its eye) at bar " << double(time) / (scene.stepsPerBar * 240)
                    << ": the camera looks nowhere and the picture is black; keep them " << AIM_CLEARANCE
                    << " units or more apart";
            return message.str();
        }
    }
    return {};
}

namespace {

// Eye keys tried for a shape around the eye.
constexpr size_t INSIDE_LOOKS = 64;

// Whether the point lies inside the closed mesh: a ray from it crosses the
// surface an odd number of times. Slanted, so as not to run along edges.
bool insideMesh(const MeshSpec& mesh, Vec3 point)
{
    // The count is only right when the far end lies outside the mesh, so the ray's length grows
    // with mesh.scale.
    const Vec3 far = point + Vec3{0.0123f, 1.0f, 0.0371f} * (4.0f * mesh.scale + 1.0f);
    // A ray that cannot reach the box crosses nothing, and zero crossings mean outside.
    if (!segmentNearMesh(point, far, mesh))
        return false;
    bool inside = false;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        inside = inside != (segmentHit(point, far - point, meshTriangle(mesh, i)) >= 0);
    return inside;
}

}  // namespace

std::string findEnclosingShape(const CompiledScene& scene)
{
    const std::vector<Vec3>& eye = scene.records.paths[0].positions;
    const size_t looks = std::min(eye.size(), INSIDE_LOOKS);
    for (size_t m = 0; m < scene.records.meshes.size(); ++m) {
        // Counting crossings has a meaning only for a closed surface.
        if (!scene.solidMeshes[m])
            continue;
        bool always = true;
        // Spreads the looks evenly from first key to last and stops at the first one outside. 200
        // keys get 64 looks, look 1 at key 199 / 63 = 3 and look 63 at key 199; up to 64 keys are
        // each tried. A single key is taken apart because looks - 1 would be a division by zero.
        for (size_t look = 0; look < looks && always; ++look)
            always = insideMesh(scene.records.meshes[m], eye[looks == 1 ? 0 : (eye.size() - 1) * look / (looks - 1)]);
        if (always)
            return scene.meshSources[m] + ": the camera's eye is inside it for the whole flight, and sees only its "
                                          "inside, a back: a flat picture; move the shape or path '" +
                   scene.pathNames[0] + "' so that the eye is outside it";
    }
    return {};
}

CompiledShow compileShow(const ShowSource& source)
{
    CompiledShow show;
    show.scene = compileScene(source.sceneFile, source.sceneText);
    show.song = compileScore(source.scoreFile, source.scoreText);
    // The message opens with the target path's own source, so no file name is put before it,
    // unlike the collision's below.
    const std::string blind = findBlindCamera(show.scene);
    if (!blind.empty())
        throw AuthoringError(blind);
    const std::string collision = findCameraCollision(show.scene);
    if (!collision.empty())
        throw AuthoringError(source.sceneFile + ": " + collision);
    try {
        writeScene(show.blob, show.scene.records);
    } catch (const std::invalid_argument& error) {
        // The writer names records by index; put the source beside it.
        std::string message = error.what();
        unsigned index = 0;
        // Only a message that starts with "mesh" and a number gets a source added, and only when
        // that number is a known mesh; others pass on unchanged.
        if (std::sscanf(message.c_str(), "mesh %u", &index) == 1 && index < show.scene.meshSources.size())
            message += " (" + show.scene.meshSources[index] + ")";
        throw AuthoringError(source.sceneFile + ": " + message);
    }
    // Taken after the scene is written and before the song is, this is where checkMix starts
    // reading. Anything written in between would have to come before this line.
    const size_t songAt = show.blob.size();
    try {
        writeSong(show.blob, show.song.records);
    } catch (const std::invalid_argument& error) {
        throw AuthoringError(source.scoreFile + ": " + error.what());
    }
    // The order in the blob is scene, song, this zero byte, chapters; a reader has to follow the
    // same order.
    show.blob.push_back(0);
    try {
        writeChapterSection(show.blob, show.scene.chapters);
    } catch (const std::invalid_argument& error) {
        throw AuthoringError(source.sceneFile + ": " + error.what());
    }
    show.warnings = show.scene.warnings;
    // Shut inside a shape, the eye sees no wall's front and no light: say
    // that alone, rather than blame each wall and light.
    const std::string enclosed = findEnclosingShape(show.scene);
    if (!enclosed.empty())
        show.warnings.push_back(enclosed);
    else
        show.warnings.insert(show.warnings.end(), show.scene.panelWarnings.begin(), show.scene.panelWarnings.end());
    show.warnings.insert(show.warnings.end(), show.song.warnings.begin(), show.song.warnings.end());
    // The check for unseen lights is skipped when the eye is shut in, as every light would be
    // hidden. Clearance and timing are checked either way, since neither depends on what the eye
    // can see.
    for (const std::vector<std::string>& more :
         {lightWarnings(show.scene), enclosed.empty() ? unseenLightWarnings(show.scene) : std::vector<std::string>{},
          timingWarnings(show.scene, show.song, source.scoreFile)})
        show.warnings.insert(show.warnings.end(), more.begin(), more.end());
    // Comes after the other warnings and before the loop below, so that the warning it may add,
    // which quotes track names, is made printable too. When it throws, no show is returned.
    show.mixPeak = checkMix(show.blob, songAt, show.song, source.scoreFile, show.warnings);
    // Warnings quote names from the sources: a control byte among them stays off the terminal.
    for (std::string& warning : show.warnings)
        warning = printable(warning);
    return show;
}

std::string describeShow(const CompiledShow& show)
{
    const SceneSpec& scene = show.scene.records;
    uint32_t textured = 0, glowing = 0;
    for (const MaterialSpec& m : scene.materials) {
        // An index beyond the last texture stands for a material without one.
        textured += m.textureIndex < scene.textures.size();
        // Any bit above the low twelve marks a glowing material: 4096 counts, 4095 does not.
        glowing += (m.shadow >> 12) != 0;
    }
    std::ostringstream text;
    text << show.blob.size() << " bytes\n"
         << scene.textures.size() << " textures, " << scene.materials.size() << " materials (" << glowing
         << " glowing, " << textured << " textured), " << scene.meshes.size() << " meshes, " << triangleCount(scene)
         << " triangles, " << scene.lights.size() << " lights\n";
    // Kept as a double so that bars print with their fraction. At 16 steps a bar, a path ending at
    // 34560 shows as 9 bars and 15.36 s.
    const double barUnits = show.scene.stepsPerBar * 240.0;
    for (size_t p = 0; p < scene.paths.size(); ++p) {
        const uint32_t end = pathEnd(scene.paths[p]);
        const char* role = p == 0 ? " (the camera's eye: the show's length)" : p == 1 ? " (the camera's target)" : "";
        text << "path " << show.scene.pathNames[p] << role << ": "
             << scene.paths[p].positions.size() << " keys to " << end << ", " << end / barUnits << " bars, "
             << end / PATH_UNITS_PER_MS / 1000.0 << " s\n";
    }
    const SongSpec& song = show.song.records;
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        const TrackSpec& track = song.tracks[t];
        // The same sum as in timingWarnings: all notes end to end, then one envelope for the last
        // of them. Four notes of divisor 4 under a whole note of 2000 ms, with an envelope of 510
        // ms, give 2.51 s.
        double ms = track.attack + track.hold + track.release;
        for (const NoteSpec& note : track.notes)
            ms += double(song.wholeNote) / note.divisor;
        text << "track " << show.song.trackNames[t] << ": " << track.partials.size() << " partials, "
             << track.notes.size() << " notes, " << show.song.barCounts[t] << " bars, " << ms / 1000.0
             << " s with its last release\n";
    }
    for (const ChapterSpec& chapter : show.scene.chapters) {
        // startUnits is in path units as well, which is why barUnits turns it into bars below.
        const double seconds = chapter.startUnits / CHAPTER_UNITS_PER_SECOND;
        text << "chapter " << chapter.name << ": bar " << chapter.startUnits / barUnits << ", " << seconds << " s ("
             << minutesAndSeconds(seconds) << ")\n";
    }
    // Always below the limit here, since checkMix throws once the peak reaches it.
    text << "mix peak " << show.mixPeak << " of " << SAMPLE_LIMIT << "\n";
    return text.str();
}
