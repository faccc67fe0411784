// Smooth camera and light paths: a few control points become the keys of a
// path, sampled at a fixed spacing along a curve through the points.
#pragma once

#include <cstdint>
#include <vector>

#include "content/content_writer.h"

struct ControlPoint {
    double time;  // in key steps of 240 path time units, ascending
    Vec3 position;
};

// The point of a cubic Hermite curve through the control points at `time`,
// with Catmull-Rom tangents scaled to the uneven time spacing, so that the
// speed changes smoothly. Tangents are zero at both ends and where a point
// repeats its neighbour (the path holds still there). Before the first and
// after the last point the end points hold.
Vec3 curveAt(const std::vector<ControlPoint>& points, double time);

// Keys every `every` steps from time 0 to the last point's time, which must be
// a whole number of steps (the last step may be shorter).
PathSpec samplePath(uint8_t id, const std::vector<ControlPoint>& points, uint32_t every);
