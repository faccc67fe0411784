// The scene language's shapes and panels read into meshes, before scale and
// quantisation: each mesh goes to the caller as it is made, so that a limit
// stops a statement of a million copies at its first mesh too many.
#pragma once

#include <functional>
#include <string>

#include "content/content_writer.h"
#include "tools/authoring/shapes.h"
#include "tools/authoring/source_text.h"

inline constexpr double PI = 3.14159265358979323846;
inline constexpr double DEGREE_LIMIT = 3600;        // turns, tilts and arc angles: ten turns either way

// A shape of the scene language, from the one table of them.
struct ShapeKind {
    const char* keyword;
    bool solid;  // closed all round, with an inside
    ShapeMesh (*build)(Options& options);
};

// The shape of that keyword, or nullptr.
const ShapeKind* findShapeKind(const std::string& keyword);
std::vector<std::string> shapeKeywords();

// Which way a panel faces, for the check against the camera's flight.
struct PanelFacing {
    std::string turned;  // what would face the other way: "faces left", "ceiling"
    Vec3 point, front;
    Vec3 edge1, edge2;  // from `point`
};

using MeshSink = std::function<void(ShapeMesh)>;

// A shape statement's options (from the third word) as placed meshes: one per
// copy, or per piece of a vault cut into tiles.
void readShape(const SourceLine& line, const ShapeKind& kind, const MeshSink& add);

// A floor, ceiling or wall statement's options as one mesh per tile left in.
PanelFacing readPanel(const SourceLine& line, const MeshSink& add);

// Quantisation can fold a thin triangle flat; such triangles are left out.
void dropFlatTriangles(MeshSpec& mesh);
