// Hermite curves with Catmull-Rom tangents, sampled into path keys.
#include "tools/authoring/curves.h"

#include <cmath>

namespace {

struct Point3 {
    double x, y, z;
};

Point3 widen(Vec3 v) { return {v.x, v.y, v.z}; }

// The slope is taken across both neighbours: positions 0 and 8 at times 0 and 4 give 2 per time
// unit. The path's ends get zero, and so does a point equal to a neighbour, which keeps a held
// position still instead of swinging around it.
Point3 tangent(const std::vector<ControlPoint>& points, size_t i)
{
    if (i == 0 || i + 1 == points.size())
        return {0, 0, 0};
    const ControlPoint& before = points[i - 1];
    const ControlPoint& here = points[i];
    const ControlPoint& after = points[i + 1];
    if (before.position == here.position || after.position == here.position)
        return {0, 0, 0};
    const double span = after.time - before.time;
    const Point3 a = widen(before.position), b = widen(after.position);
    return {(b.x - a.x) / span, (b.y - a.y) / span, (b.z - a.z) / span};
}

}  // namespace

Vec3 curveAt(const std::vector<ControlPoint>& points, double time)
{
    if (time <= points.front().time)
        return points.front().position;
    if (time >= points.back().time)
        return points.back().position;
    // The early returns keep `time` before the last point, so this search stays in range and ends
    // on a segment longer than zero.
    size_t i = 0;
    while (points[i + 1].time <= time)
        ++i;
    const double span = points[i + 1].time - points[i].time;
    const double s = (time - points[i].time) / span;
    const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
    const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
    const Point3 p0 = widen(points[i].position), p1 = widen(points[i + 1].position);
    const Point3 m0 = tangent(points, i), m1 = tangent(points, i + 1);
    auto blend = [&](double a, double b, double ta, double tb) {
        // Tangents are per time unit, so `span` scales them to the segment.
        return h00 * a + h10 * span * ta + h01 * b + h11 * span * tb;
    };
    return {float(blend(p0.x, p1.x, m0.x, m1.x)), float(blend(p0.y, p1.y, m0.y, m1.y)),
            float(blend(p0.z, p1.z, m0.z, m1.z))};
}

// `every` has to be 1 to 255, as each step is stored in a byte. With an end of 10 and `every` 4,
// keys fall at 0, 4, 8 and 10 with steps 4, 4 and 2.
PathSpec samplePath(uint8_t id, const std::vector<ControlPoint>& points, uint32_t every)
{
    PathSpec path;
    path.id = id;
    const uint32_t end = uint32_t(std::llround(points.back().time));
    for (uint32_t step = 0;; step += every) {
        const uint32_t time = step < end ? step : end;
        if (step > 0)
            path.steps.push_back(uint8_t(time - (step - every)));
        path.positions.push_back(curveAt(points, time));
        if (time == end)
            break;
    }
    return path;
}
