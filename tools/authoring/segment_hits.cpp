// Segment tests against the decoded meshes.
#include "tools/authoring/segment_hits.h"

#include <algorithm>
#include <cmath>

namespace {

Vec3 decodeVertex(const MeshSpec& mesh, uint32_t index)
{
    // As the loader decodes it, so the checks see the surfaces the show renders.
    const float inverse = 0.003921569f;
    const uint8_t* p = &mesh.positions[3 * index];
    return {float(p[0]) * mesh.scale * inverse + mesh.origin.x, float(p[1]) * mesh.scale * inverse + mesh.origin.y,
            float(p[2]) * mesh.scale * inverse + mesh.origin.z};
}

}  // namespace

Triangle meshTriangle(const MeshSpec& mesh, size_t i)
{
    const Vec3 p0 = decodeVertex(mesh, mesh.indices[i]);
    return {p0, decodeVertex(mesh, mesh.indices[i + 1]) - p0, decodeVertex(mesh, mesh.indices[i + 2]) - p0};
}

double segmentHit(Vec3 a, Vec3 d, const Triangle& tri)
{
    const double ax = a.x, ay = a.y, az = a.z, dx = d.x, dy = d.y, dz = d.z;
    const double e1x = tri.e1.x, e1y = tri.e1.y, e1z = tri.e1.z, e2x = tri.e2.x, e2y = tri.e2.y, e2z = tri.e2.z;
    const double px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
    const double det = e1x * px + e1y * py + e1z * pz;
    if (std::fabs(det) < 1e-12)
        return -1;
    const double tx = ax - tri.p0.x, ty = ay - tri.p0.y, tz = az - tri.p0.z;
    const double u = (tx * px + ty * py + tz * pz) / det;
    if (u < 0 || u > 1)
        return -1;
    const double qx = ty * e1z - tz * e1y, qy = tz * e1x - tx * e1z, qz = tx * e1y - ty * e1x;
    const double v = (dx * qx + dy * qy + dz * qz) / det;
    if (v < 0 || u + v > 1)
        return -1;
    const double t = (e2x * qx + e2y * qy + e2z * qz) / det;
    return t >= 0 && t <= 1 ? t : -1;
}

// Most meshes lie far from most segments: the segment's own box must overlap the mesh's.
bool segmentNearMesh(Vec3 a, Vec3 b, const MeshSpec& mesh)
{
    // A little wider than the byte grid, so that rounding never hides a hit.
    const float margin = mesh.scale * 0.001f + 0.001f;
    const Vec3 low = mesh.origin - Vec3{margin, margin, margin};
    const Vec3 high = mesh.origin + Vec3{mesh.scale + margin, mesh.scale + margin, mesh.scale + margin};
    return std::max(a.x, b.x) >= low.x && std::min(a.x, b.x) <= high.x && std::max(a.y, b.y) >= low.y &&
           std::min(a.y, b.y) <= high.y && std::max(a.z, b.z) >= low.z && std::min(a.z, b.z) <= high.z;
}

double firstHit(const SceneSpec& scene, Vec3 a, Vec3 b)
{
    double nearest = -1;
    for (const MeshSpec& mesh : scene.meshes) {
        if (!segmentNearMesh(a, b, mesh))
            continue;
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const double t = segmentHit(a, b - a, meshTriangle(mesh, i));
            if (t >= 0 && (nearest < 0 || t < nearest))
                nearest = t;
        }
    }
    return nearest;
}
