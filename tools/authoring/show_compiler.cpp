// Compiles and checks the whole show.
#include "tools/authoring/show_compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "tools/authoring/show_checks.h"
#include "tools/authoring/source_text.h"

namespace {

struct Decoded {
    Vec3 p0, e1, e2;
};

Vec3 decodeVertex(const MeshSpec& mesh, uint32_t index)
{
    // As the loader decodes it, so the check sees the surfaces the show renders.
    const float inverse = 0.003921569f;
    const uint8_t* p = &mesh.positions[3 * index];
    return {float(p[0]) * mesh.scale * inverse + mesh.origin.x, float(p[1]) * mesh.scale * inverse + mesh.origin.y,
            float(p[2]) * mesh.scale * inverse + mesh.origin.z};
}

// Ray a + t d, 0 <= t <= 1, against a triangle (two-sided), in double precision.
bool segmentMeets(Vec3 a, Vec3 d, const Decoded& tri)
{
    const double ax = a.x, ay = a.y, az = a.z, dx = d.x, dy = d.y, dz = d.z;
    const double e1x = tri.e1.x, e1y = tri.e1.y, e1z = tri.e1.z, e2x = tri.e2.x, e2y = tri.e2.y, e2z = tri.e2.z;
    const double px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
    const double det = e1x * px + e1y * py + e1z * pz;
    if (std::fabs(det) < 1e-12)
        return false;
    const double tx = ax - tri.p0.x, ty = ay - tri.p0.y, tz = az - tri.p0.z;
    const double u = (tx * px + ty * py + tz * pz) / det;
    if (u < 0 || u > 1)
        return false;
    const double qx = ty * e1z - tz * e1y, qy = tz * e1x - tx * e1z, qz = tx * e1y - ty * e1x;
    const double v = (dx * qx + dy * qy + dz * qz) / det;
    if (v < 0 || u + v > 1)
        return false;
    const double t = (e2x * qx + e2y * qy + e2z * qz) / det;
    return t >= 0 && t <= 1;
}

uint32_t triangleCount(const SceneSpec& scene)
{
    uint32_t count = 0;
    for (const MeshSpec& mesh : scene.meshes)
        count += uint32_t(mesh.indices.size() / 3);
    return count;
}

}  // namespace

// Whether the segment from a to b can meet the box around a mesh: the
// segment's own box overlaps it. Most meshes lie far from most of the flight.
bool segmentNearMesh(Vec3 a, Vec3 b, const MeshSpec& mesh)
{
    // A little wider than the byte grid, so that rounding never hides a hit.
    const float margin = mesh.scale * 0.001f + 0.001f;
    const Vec3 low = mesh.origin - Vec3{margin, margin, margin};
    const Vec3 high = mesh.origin + Vec3{mesh.scale + margin, mesh.scale + margin, mesh.scale + margin};
    return std::max(a.x, b.x) >= low.x && std::min(a.x, b.x) <= high.x && std::max(a.y, b.y) >= low.y &&
           std::min(a.y, b.y) <= high.y && std::max(a.z, b.z) >= low.z && std::min(a.z, b.z) <= high.z;
}

std::string findCameraCollision(const CompiledScene& scene)
{
    const PathSpec& eye = scene.records.paths[0];
    for (size_t m = 0; m < scene.records.meshes.size(); ++m) {
        const MeshSpec& mesh = scene.records.meshes[m];
        std::vector<bool> near(eye.positions.size(), false);
        bool anyNear = false;
        for (size_t k = 0; k + 1 < eye.positions.size(); ++k) {
            near[k] = segmentNearMesh(eye.positions[k], eye.positions[k + 1], mesh);
            anyNear = anyNear || near[k];
        }
        if (!anyNear)
            continue;
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const Vec3 p0 = decodeVertex(mesh, mesh.indices[i]);
            const Decoded tri{p0, decodeVertex(mesh, mesh.indices[i + 1]) - p0, decodeVertex(mesh, mesh.indices[i + 2]) - p0};
            uint32_t step = 0;
            for (size_t k = 0; k + 1 < eye.positions.size(); ++k) {
                if (near[k] && segmentMeets(eye.positions[k], eye.positions[k + 1] - eye.positions[k], tri)) {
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

CompiledShow compileShow(const ShowSource& source)
{
    CompiledShow show;
    show.scene = compileScene(source.sceneFile, source.sceneText);
    show.song = compileScore(source.scoreFile, source.scoreText);
    const std::string collision = findCameraCollision(show.scene);
    if (!collision.empty())
        throw AuthoringError(source.sceneFile + ": " + collision);
    try {
        writeScene(show.blob, show.scene.records);
    } catch (const std::invalid_argument& error) {
        // The writer names records by index; put the source beside it.
        std::string message = error.what();
        unsigned index = 0;
        if (std::sscanf(message.c_str(), "mesh %u", &index) == 1 && index < show.scene.meshSources.size())
            message += " (" + show.scene.meshSources[index] + ")";
        throw AuthoringError(source.sceneFile + ": " + message);
    }
    const size_t songAt = show.blob.size();
    try {
        writeSong(show.blob, show.song.records);
    } catch (const std::invalid_argument& error) {
        throw AuthoringError(source.scoreFile + ": " + error.what());
    }
    show.blob.push_back(0);
    show.warnings = show.scene.warnings;
    show.warnings.insert(show.warnings.end(), show.song.warnings.begin(), show.song.warnings.end());
    for (const std::vector<std::string>& more :
         {lightWarnings(show.scene), timingWarnings(show.scene, show.song, source.scoreFile)})
        show.warnings.insert(show.warnings.end(), more.begin(), more.end());
    show.mixPeak = checkMix(show.blob, songAt, show.song, source.scoreFile, show.warnings);
    return show;
}

std::string describeShow(const CompiledShow& show)
{
    const SceneSpec& scene = show.scene.records;
    uint32_t textured = 0, glowing = 0;
    for (const MaterialSpec& m : scene.materials) {
        textured += m.textureIndex < scene.textures.size();
        glowing += (m.shadow >> 12) != 0;
    }
    std::ostringstream text;
    text << show.blob.size() << " bytes\n"
         << scene.textures.size() << " textures, " << scene.materials.size() << " materials (" << glowing
         << " glowing, " << textured << " textured), " << scene.meshes.size() << " meshes, " << triangleCount(scene)
         << " triangles, " << scene.lights.size() << " lights\n";
    const double barUnits = show.scene.stepsPerBar * 240.0;
    for (size_t p = 0; p < scene.paths.size(); ++p) {
        const uint32_t end = pathEnd(scene.paths[p]);
        text << "path " << show.scene.pathNames[p] << (p == 0 ? " (the eye: the show's length)" : "") << ": "
             << scene.paths[p].positions.size() << " keys to " << end << ", " << end / barUnits << " bars, "
             << end / PATH_UNITS_PER_MS / 1000.0 << " s\n";
    }
    const SongSpec& song = show.song.records;
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        const TrackSpec& track = song.tracks[t];
        double ms = track.attack + track.hold + track.release;
        for (const NoteSpec& note : track.notes)
            ms += double(song.wholeNote) / note.divisor;
        text << "track " << show.song.trackNames[t] << ": " << track.partials.size() << " partials, "
             << track.notes.size() << " notes, " << show.song.barCounts[t] << " bars, " << ms / 1000.0
             << " s with its last release\n";
    }
    text << "mix peak " << show.mixPeak << " of " << SAMPLE_LIMIT << "\n";
    return text.str();
}
