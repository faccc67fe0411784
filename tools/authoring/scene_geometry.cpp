// The scene language's shapes and panels: each becomes one or more meshes.
#include "tools/authoring/scene_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Turns one statement of the scene language into meshes and hands each to the caller's sink. For a
// shape, a table row found by keyword supplies the builder that reads the shape's own options;
// readShape then places the result once per copy, or piece by piece for a tiled vault. readPanel
// reduces walls, floors and ceilings to a corner and two edges, cuts them into tiles and returns
// which way the front points. Bad input stops at failAt with the source line. dropFlatTriangles
// works separately, on a finished mesh with byte positions.
Vec3 positiveSize(Options& options)
{
    Vec3 size = parseVec3(*options.line, options.get("size"), "size");
    if (size.x <= 0 || size.y <= 0 || size.z <= 0)
        failAt(*options.line, "size: every extent must be above 0");
    return size;
}

ShapeMesh buildBox(Options& options) { return makeBox(positiveSize(options)); }

ShapeMesh buildSteps(Options& options)
{
    return makeSteps(positiveSize(options), options.countOr("levels", 3, 1, 40));
}

ShapeMesh buildPyramid(Options& options) { return makePyramid(positiveSize(options)); }

ShapeMesh buildPillar(Options& options)
{
    const bool plain = options.has("plain");
    if (plain)
        options.get("plain");
    // The closing flag is the reverse of the option: a pillar is built with it set unless the line
    // says 'plain'.
    return makePillar(options.positive("radius"), options.positive("height"), options.countOr("sides", 12, 3, 64),
                      !plain);
}

ShapeMesh buildRing(Options& options)
{
    auto [around, across] = countPair(*options.line, options.getOr("segments", "24,8"), "segments", 64);
    // Fewer than three points around a circle enclose no area, so both the ring and its tube need
    // at least three.
    if (around < 3 || across < 3)
        failAt(*options.line, "segments: at least 3 each way");
    return makeRing(options.positive("radius"), options.positive("tube"), around, across);
}

ShapeMesh buildSphere(Options& options)
{
    auto [around, down] = countPair(*options.line, options.getOr("segments", "12,8"), "segments", 64);
    // Two steps from pole to pole still leave a circle of points between them, so 'down' may go
    // one lower than 'around'.
    if (around < 3 || down < 2)
        failAt(*options.line, "segments: at least 3 around and 2 down");
    return makeSphere(options.positive("radius"), around, down);
}

ShapeMesh buildArch(Options& options)
{
    return makeArch(options.positive("width"), options.positive("height"), options.positive("depth"),
                    options.positive("thickness"), options.countOr("segments", 8, 2, 64));
}

ShapeMesh buildVault(Options& options)
{
    return makeVault(options.positive("width"), options.positive("wall"), options.positive("length"),
                     options.countOr("segments", 8, 2, 64));
}

// The shapes of the scene language: its keyword, whether it is closed, and how
// its options become a mesh. Statements, suggestions and checks all read it.
const ShapeKind SHAPE_KINDS[] = {
    {"box", true, buildBox},         {"steps", true, buildSteps}, {"pyramid", true, buildPyramid},
    {"pillar", true, buildPillar},   {"ring", true, buildRing},   {"sphere", true, buildSphere},
    {"arch", false, buildArch},      {"vault", false, buildVault},
};

}  // namespace

// The match is exact, and the pointer leads into the constant table, so nobody frees it. Panel
// keywords such as 'wall' are not in the table and give null.
const ShapeKind* findShapeKind(const std::string& keyword)
{
    for (const ShapeKind& kind : SHAPE_KINDS)
        if (keyword == kind.keyword)
            return &kind;
    return nullptr;
}

std::vector<std::string> shapeKeywords()
{
    std::vector<std::string> keywords;
    for (const ShapeKind& kind : SHAPE_KINDS)
        keywords.push_back(kind.keyword);
    return keywords;
}

namespace {

}  // namespace

void readShape(const SourceLine& line, const ShapeKind& kind, const MeshSink& add)
{
    Options options = parseOptions(line, 2, {"plain"});
    Placement placement;
    placement.at = parseVec3(line, options.getOr("at", "0,0,0"), "at");
    placement.turn = options.numberOr("turn", 0, -DEGREE_LIMIT, DEGREE_LIMIT);
    placement.tilt = options.numberOr("tilt", 0, -DEGREE_LIMIT, DEGREE_LIMIT);
    const uint32_t count = options.countOr("count", 1, 1, 1000);
    const Vec3 step = parseVec3(line, options.getOr("step", "0,0,0"), "step");
    // A single copy never uses the step, so only a count above 1 demands one.
    if (count > 1 && step.x == 0 && step.y == 0 && step.z == 0)
        failAt(line, "count " + std::to_string(count) +
                         " without 'step': every copy stands in the same place; write 'step DX,DY,DZ'");
    // A vault is cut along its length into pieces, each a mesh of its own.
    const uint32_t pieces = line.tokens[0] == "vault" ? options.countOr("tiles", 1, 1, 1000) : 1;
    // The builder reads the shape's own options, so it has to run before finish(). With 'tiles'
    // above 1 this mesh is not placed; the loop below makes a shorter vault for each piece.
    ShapeMesh shape = kind.build(options);
    options.finish();
    for (uint32_t copy = 0; copy < count; ++copy) {
        Placement here = placement;
        // Copy 0 stands at 'at' itself: count 3 with step 2,0,0 gives offsets 0, 2 and 4 in x.
        here.at = placement.at + step * float(copy);
        if (pieces == 1) {
            // place() changes the mesh and add() takes it over, so each copy starts from a fresh
            // duplicate of the unplaced shape.
            ShapeMesh mesh = shape;
            place(mesh, here);
            add(std::move(mesh));
            continue;
        }
        // Length 12 with 4 tiles gives pieces of 3, each with the full width, wall and segment
        // count.
        const double length = options.number("length") / pieces;
        for (uint32_t piece = 0; piece < pieces; ++piece) {
            ShapeMesh mesh = makeVault(options.number("width"), options.number("wall"), length,
                                       options.countOr("segments", 8, 2, 64));
            Placement part = here;
            const double turn = here.turn * PI / 180.0;
            // Each piece starts where the one before ends, along z at turn 0 and along x at turn
            // 90: there, piece 2 of length 3 is moved 6 in x.
            part.at = here.at + Vec3{float(std::sin(turn) * length * piece), 0, float(std::cos(turn) * length * piece)};
            place(mesh, part);
            add(std::move(mesh));
        }
    }
}

// The sink receives one mesh per tile that is not skipped, while the returned facing describes the
// whole panel, openings included.
PanelFacing readPanel(const SourceLine& line, const MeshSink& add)
{
    const std::string& kind = line.tokens[0];
    Options options = parseOptions(line, 2);
    std::vector<double> from = parseList(line, options.get("from"), "from", 2);
    std::vector<double> to = parseList(line, options.get("to"), "to", 2);
    auto [columns, rows] = countPair(line, options.getOr("tiles", "1,1"), "tiles", 255);
    // Skipped tiles leave openings: "C0-C1,R0-R1", several joined by '+'.
    std::vector<bool> skipped(size_t(columns) * rows, false);
    if (options.has("skip")) {
        std::string list = options.get("skip");
        size_t start = 0;
        // The test allows start to equal the size, so a trailing '+' leaves an empty part that is
        // refused below instead of being ignored.
        while (start <= list.size()) {
            size_t plus = list.find('+', start);
            std::string part = list.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            unsigned c0, c1, r0, r1;
            char tail;
            // The extra %c catches text after the fourth number: '0-1,2-3x' fills five fields and
            // fails, just as a part with too few numbers does.
            if (std::sscanf(part.c_str(), "%u-%u,%u-%u%c", &c0, &c1, &r0, &r1, &tail) != 4)
                failAt(line, "skip '" + part + "': 'C0-C1,R0-R1' expected");
            if (c0 > c1 || r0 > r1)
                failAt(line, "skip '" + part + "': the " + (c0 > c1 ? "column" : "row") +
                                 " range is reversed; write the smaller first, like '" +
                                 std::to_string(std::min(c0, c1)) + "-" + std::to_string(std::max(c0, c1)) + "," +
                                 std::to_string(std::min(r0, r1)) + "-" + std::to_string(std::max(r0, r1)) + "'");
            if (c1 >= columns || r1 >= rows)
                failAt(line, "skip '" + part + "': outside the tiles " + std::to_string(columns) + "," +
                                 std::to_string(rows) + " (columns 0-" + std::to_string(columns - 1) + " from 'from', rows 0-" +
                                 std::to_string(rows - 1) + (kind == "wall" ? " from the bottom)" : " from 'from')"));
            // Both ends are included, so '1-2,0-0' opens two tiles. Parts may overlap, since
            // marking a tile twice changes nothing.
            for (unsigned r = r0; r <= r1; ++r)
                for (unsigned c = c0; c <= c1; ++c)
                    skipped[size_t(r) * columns + c] = true;
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
    }
    if (std::find(skipped.begin(), skipped.end(), false) == skipped.end())
        failAt(line, "skip '" + options.get("skip") + "' leaves out every tile: nothing of the " + kind +
                         " is drawn; leave the line out, or skip fewer tiles");
    Vec3 corner, edge1, edge2;
    bool flip = false, fromTop = false;
    if (kind == "wall") {
        std::vector<double> y = parseList(line, options.get("y"), "y", 2);
        const std::string faces = options.get("faces");
        if (faces != "left" && faces != "right")
            failAt(line, "wall: faces 'left' or 'right' (seen walking from 'from' to 'to')");
        // Built from the top edge down, so that texture rows read top to
        // bottom; edge1 x down points to the right of the walk.
        corner = {float(from[0]), float(y[1]), float(from[1])};
        edge1 = {float(to[0] - from[0]), 0, float(to[1] - from[1])};
        edge2 = {0, float(y[0] - y[1]), 0};
        // Walking from 0,0 to 4,0 with y 0,3 gives edges (4,0,0) and (0,-3,0), whose cross product
        // (0,0,-12) points to the right; 'left' reverses it.
        flip = faces == "left";
        fromTop = true;
    } else {
        const float y = float(options.number("y"));
        corner = {float(from[0]), y, float(from[1])};
        edge1 = {float(to[0] - from[0]), 0, 0};
        edge2 = {0, 0, float(to[1] - from[1])};
        // edge1 x edge2 points down when both run toward larger x and z.
        const bool up = cross(edge1, edge2).y > 0;
        // A floor must face up and a ceiling down, whichever corners were given. From 0,0 to 4,2
        // the cross product is (0,-8,0), so a floor is flipped and a ceiling is not.
        flip = (kind == "floor") != up;
    }
    options.finish();
    // The product vanishes when a wall has no length or height, or when a floor's corners share an
    // x or z. Such a panel would have no direction to face.
    if (dot(cross(edge1, edge2), cross(edge1, edge2)) == 0)
        failAt(line, kind + ": the panel has no area");
    // This is the wording that would turn the panel round, the opposite of what the line has now.
    const std::string other = kind == "wall" ? (flip ? "faces right" : "faces left") : kind == "floor" ? "ceiling" : "floor";
    const Vec3 step1 = edge1 * (1.0f / columns), step2 = edge2 * (1.0f / rows);
    // Walls are laid from the top while skip rows count from the bottom, so the row is mirrored:
    // with 3 rows, r = 0 looks up skip row 2.
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            if (!skipped[size_t(fromTop ? rows - 1 - r : r) * columns + c])
                add(makeTile(corner + step1 * float(c) + step2 * float(r), step1, step2, flip));
    // The normal is left unscaled, so its length is the panel's area; its sign follows the same
    // flip as the tiles.
    return {other, corner, cross(edge1, edge2) * (flip ? -1.0f : 1.0f), edge1, edge2};
}

// A triangle without area has no plane: as a splitter candidate it would
// look coplanar with everything.
void dropFlatTriangles(MeshSpec& mesh)
{
    // Indices must lie within the vertex list, as they are used unchecked. One or two left over
    // after the last full triple are dropped.
    std::vector<uint32_t> kept;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint8_t* a = &mesh.positions[3 * mesh.indices[i]];
        const uint8_t* b = &mesh.positions[3 * mesh.indices[i + 1]];
        const uint8_t* c = &mesh.positions[3 * mesh.indices[i + 2]];
        // Differences of bytes need a sign, and whole numbers make the zero test exact: corners
        // (0,0,0), (2,2,2) and (5,5,5) lie on one line and give exactly zero.
        const int64_t e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const int64_t e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const int64_t n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
        if (n[0] != 0 || n[1] != 0 || n[2] != 0)
            kept.insert(kept.end(), {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
    }
    // Keep only the vertices still used, in order of first use.
    std::vector<int64_t> renumber(mesh.positions.size() / 3, -1);
    std::vector<uint8_t> positions, texCoords;
    // Indices are rewritten in place through the reference: 7,2,9,2,9,4 becomes 0,1,2,1,2,3.
    for (uint32_t& index : kept) {
        if (renumber[index] < 0) {
            // The new number is the count of vertices stored so far, so it has to be taken before
            // this one is appended.
            renumber[index] = int64_t(positions.size() / 3);
            positions.insert(positions.end(), mesh.positions.begin() + 3 * index, mesh.positions.begin() + 3 * index + 3);
            if (!mesh.texCoords.empty())
                texCoords.insert(texCoords.end(), mesh.texCoords.begin() + 2 * index,
                                 mesh.texCoords.begin() + 2 * index + 2);
        }
        index = uint32_t(renumber[index]);
    }
    // All three arrays are replaced together, because the new indices fit only the compacted
    // positions and texture coordinates. A mesh without texture coordinates keeps an empty list.
    mesh.indices = std::move(kept);
    mesh.positions = std::move(positions);
    mesh.texCoords = std::move(texCoords);
}
