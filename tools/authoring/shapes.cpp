// Primitive generators for the scene language.
#include "tools/authoring/shapes.h"

#include <array>
#include <cmath>
#include <map>

namespace {

// Builds the triangle lists of the primitives, working in double and rounding to float where a
// vertex is made. The shapes reach addTriangle directly or through addBlock, addGrid and addQuad;
// it winds each triangle by a rough outward direction, so callers need not care about corner
// order, and drops those without area. Triangles come out with three vertices of their own; weld
// then merges the equal ones, and place turns and moves the vertices without touching the indices.
constexpr double PI = 3.14159265358979323846;

MeshVertex vertex(double x, double y, double z, double u = 0, double v = 0)
{
    return {float(x), float(y), float(z), float(u), float(v)};
}

Vec3 position(const MeshVertex& v) { return {v.x, v.y, v.z}; }

Vec3 vec(double x, double y, double z) { return {float(x), float(y), float(z)}; }

uint32_t push(ShapeMesh& mesh, MeshVertex v)
{
    mesh.vertices.push_back(v);
    return uint32_t(mesh.vertices.size() - 1);
}

// A box between two corners with texture 0-1 on every face; `bottom` false
// leaves out the face that rests on the ground.
void addBlock(ShapeMesh& mesh, Vec3 low, Vec3 high, bool bottom)
{
    // On the four sides v is 1 at the foot and 0 at the top, and u runs on round the box: the
    // front ends with u = 1 at x1, z0, where the next side starts with u = 0. Both faces that
    // share an edge therefore keep vertices of their own there.
    const double x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
    addQuad(mesh, vertex(x0, y0, z0, 0, 1), vertex(x1, y0, z0, 1, 1), vertex(x1, y1, z0, 1, 0),
            vertex(x0, y1, z0, 0, 0), {0, 0, -1});
    addQuad(mesh, vertex(x1, y0, z1, 0, 1), vertex(x0, y0, z1, 1, 1), vertex(x0, y1, z1, 1, 0),
            vertex(x1, y1, z1, 0, 0), {0, 0, 1});
    addQuad(mesh, vertex(x0, y0, z1, 0, 1), vertex(x0, y0, z0, 1, 1), vertex(x0, y1, z0, 1, 0),
            vertex(x0, y1, z1, 0, 0), {-1, 0, 0});
    addQuad(mesh, vertex(x1, y0, z0, 0, 1), vertex(x1, y0, z1, 1, 1), vertex(x1, y1, z1, 1, 0),
            vertex(x1, y1, z0, 0, 0), {1, 0, 0});
    addQuad(mesh, vertex(x0, y1, z0, 0, 0), vertex(x1, y1, z0, 1, 0), vertex(x1, y1, z1, 1, 1),
            vertex(x0, y1, z1, 0, 1), {0, 1, 0});
    if (bottom)
        addQuad(mesh, vertex(x0, y0, z0, 0, 0), vertex(x1, y0, z0, 1, 0), vertex(x1, y0, z1, 1, 1),
                vertex(x0, y0, z1, 0, 1), {0, -1, 0});
}

// A grid of (columns + 1) x (rows + 1) vertices from a function of the grid
// position, and the quads between them, each facing along `facing(column, row)`.
template <typename Point, typename Facing>
void addGrid(ShapeMesh& mesh, uint32_t columns, uint32_t rows, Point point, Facing facing)
{
    // Points are computed once, row by row, so column 2 of row 1 in a grid of 8 columns sits at 1
    // * 9 + 2 = 11. A shape that closes on itself still gets a last column of its own, with the
    // position of column 0 but u = 1 instead of 0; sharing column 0 would squeeze the whole
    // texture backwards into the last quad.
    std::vector<MeshVertex> points;
    for (uint32_t r = 0; r <= rows; ++r)
        for (uint32_t c = 0; c <= columns; ++c)
            points.push_back(point(c, r));
    auto at = [&](uint32_t c, uint32_t r) { return points[r * (columns + 1) + c]; };
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            addQuad(mesh, at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1), facing(c, r));
}

}  // namespace

void addTriangle(ShapeMesh& mesh, MeshVertex a, MeshVertex b, MeshVertex c, Vec3 outward)
{
    // The area test comes before the pushes, so a dropped triangle leaves no unused vertices
    // behind. It is an exact comparison with zero: a sliver that is merely very thin is kept.
    Vec3 normal = cross(position(b) - position(a), position(c) - position(a));
    if (dot(normal, normal) == 0.0f)
        return;  // a degenerate sliver (the pole of a sphere) adds nothing visible
    uint32_t ia = push(mesh, a);
    uint32_t ib = push(mesh, b);
    uint32_t ic = push(mesh, c);
    // Only the sign counts, so `outward` needs no unit length and may be well off the true normal,
    // as long as it lies on the right side of the triangle. Exchanging two indices turns the
    // winding and leaves the vertices, with their texture coordinates, as they were.
    if (dot(normal, outward) < 0.0f)
        std::swap(ib, ic);
    mesh.indices.insert(mesh.indices.end(), {ia, ib, ic});
}

void addQuad(ShapeMesh& mesh, MeshVertex a, MeshVertex b, MeshVertex c, MeshVertex d, Vec3 outward)
{
    // Split along the diagonal a-c, each half wound and tested for area on its own: when two
    // neighbouring corners coincide, one half vanishes and the other remains.
    addTriangle(mesh, a, b, c, outward);
    addTriangle(mesh, a, c, d, outward);
}

void weld(ShapeMesh& mesh)
{
    // Keyed by all five floats, compared exactly: corners at one position with different texture
    // coordinates stay apart, as a texture seam needs.
    std::map<std::array<float, 5>, uint32_t> seen;
    std::vector<MeshVertex> kept;
    // Walking the indices rather than the vertices gives the order of first use and passes over
    // vertices no triangle names. A quad wound as given arrives as six vertices with indices 0 1 2
    // 3 4 5 and leaves as four with 0 1 2 0 2 3.
    for (uint32_t& index : mesh.indices) {
        const MeshVertex& v = mesh.vertices[index];
        // The new number is the count of vertices kept so far; when the key is already there,
        // emplace changes nothing and `it` holds the number given earlier.
        auto [it, fresh] = seen.emplace(std::array<float, 5>{v.x, v.y, v.z, v.u, v.v}, uint32_t(kept.size()));
        if (fresh)
            kept.push_back(v);
        index = it->second;
    }
    mesh.vertices = std::move(kept);
}

void place(ShapeMesh& mesh, const Placement& placement)
{
    const double tilt = placement.tilt * PI / 180.0, turn = placement.turn * PI / 180.0;
    const double ct = std::cos(tilt), st = std::sin(tilt), cy = std::cos(turn), sy = std::sin(turn);
    for (MeshVertex& v : mesh.vertices) {
        // The tilt takes up (+y) toward +z, and the turn after it takes +z toward +x; swapping the
        // two would tilt about an axis already turned. Both are pure rotations, so the winding
        // chosen by addTriangle still faces outward afterwards.
        double x = v.x, y = v.y * ct - v.z * st, z = v.y * st + v.z * ct;
        double tx = x * cy + z * sy, tz = -x * sy + z * cy;
        v.x = float(tx + placement.at.x);
        v.y = float(y + placement.at.y);
        v.z = float(tz + placement.at.z);
    }
}

ShapeMesh makeBox(Vec3 size)
{
    ShapeMesh mesh;
    addBlock(mesh, {-size.x / 2, 0, -size.z / 2}, {size.x / 2, size.y, size.z / 2}, true);
    return mesh;
}

ShapeMesh makeSteps(Vec3 size, uint32_t levels)
{
    ShapeMesh mesh;
    // Tops and bottoms are both multiples of `step`, so one level ends exactly where the next
    // begins. With 4 levels and size.x = 8 the half widths are 4, 3, 2 and 1. Zero levels give an
    // empty mesh, as the loop never runs.
    const double step = double(size.y) / levels;
    for (uint32_t i = 0; i < levels; ++i) {
        const double share = double(levels - i) / levels;
        const double hx = size.x * share / 2, hz = size.z * share / 2;
        addBlock(mesh, vec(-hx, step * i, -hz), vec(hx, step * (i + 1), hz), false);
    }
    return mesh;
}

ShapeMesh makePyramid(Vec3 size)
{
    ShapeMesh mesh;
    const double hx = size.x / 2, hz = size.z / 2;
    const MeshVertex apex = vertex(0, size.y, 0, 0.5, 0);
    // u alternates 0, 1, 0, 1 around the base, so that each side spans the texture's full width
    // with only four corners; every second side shows it mirrored. No base is built.
    const MeshVertex corners[4] = {vertex(-hx, 0, -hz, 0, 1), vertex(hx, 0, -hz, 1, 1), vertex(hx, 0, hz, 0, 1),
                                   vertex(-hx, 0, hz, 1, 1)};
    for (int i = 0; i < 4; ++i) {
        const MeshVertex& a = corners[i];
        const MeshVertex& b = corners[(i + 1) % 4];
        // The middle of the base edge, seen from the axis, is direction enough: the side leans
        // inward but still faces that way.
        addTriangle(mesh, a, b, apex, vec((a.x + b.x) / 2, 0, (a.z + b.z) / 2));
    }
    return mesh;
}

ShapeMesh makePillar(double radius, double height, uint32_t sides, bool plinths)
{
    ShapeMesh mesh;
    double bottom = 0, top = height;
    if (plinths) {
        // The lower of two limits, so that neither a tall thin pillar nor a short wide one gets
        // clumsy blocks: radius 1 and height 10 give min(0.8, 1.2) = 0.8, and the shaft runs from
        // 0.8 to 9.2. At 8% of the height each, the two blocks cannot meet.
        const double half = radius * 1.35, block = std::min(height * 0.08, radius * 1.2);
        addBlock(mesh, vec(-half, 0, -half), vec(half, block, half), false);
        addBlock(mesh, vec(-half, height - block, -half), vec(half, height, half), false);
        bottom = block;
        top = height - block;
    }
    auto angle = [&](uint32_t c) { return 2 * PI * c / sides; };
    addGrid(
        mesh, sides, 1,
        [&](uint32_t c, uint32_t r) {
            return vertex(radius * std::cos(angle(c)), r ? top : bottom, radius * std::sin(angle(c)),
                          double(c) / sides, r ? 0.0 : 1.0);
        },
        [&](uint32_t c, uint32_t) {
            // Half a step on from the column's first edge, the middle of the flat side: 22.5
            // degrees for the first of 8 sides.
            const double mid = angle(c) + PI / sides;
            return vec(std::cos(mid), 0, std::sin(mid));
        });
    // A fan around the centre closes the shaft. With plinths the upper block covers that end, so
    // the cap is left out.
    if (!plinths)
        for (uint32_t c = 0; c < sides; ++c)
            addTriangle(mesh, vertex(0, top, 0, 0.5, 0.5),
                        vertex(radius * std::cos(angle(c)), top, radius * std::sin(angle(c))),
                        vertex(radius * std::cos(angle(c + 1)), top, radius * std::sin(angle(c + 1))), {0, 1, 0});
    return mesh;
}

ShapeMesh makeRing(double radius, double tube, uint32_t segments, uint32_t tubeSegments)
{
    ShapeMesh mesh;
    auto around = [&](uint32_t c) { return 2 * PI * c / segments; };
    auto across = [&](uint32_t r) { return 2 * PI * r / tubeSegments; };
    addGrid(
        mesh, segments, tubeSegments,
        [&](uint32_t c, uint32_t r) {
            // Distance from the vertical axis: radius + tube at the outer rim (row 0), radius over
            // the top of the tube, radius - tube on the inside.
            const double spread = radius + tube * std::cos(across(r));
            return vertex(spread * std::cos(around(c)), tube * std::sin(across(r)), spread * std::sin(around(c)),
                          double(c) / segments, double(r) / tubeSegments);
        },
        [&](uint32_t c, uint32_t r) {
            // Half a step on in both directions gives the middle of the quad, and the direction
            // there from the centre line of the tube, not from the ring's centre, so that quads on
            // the inner side face the hole.
            const double a = around(c) + PI / segments, b = across(r) + PI / tubeSegments;
            return vec(std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a));
        });
    return mesh;
}

ShapeMesh makeSphere(double radius, uint32_t segments, uint32_t rings)
{
    ShapeMesh mesh;
    auto around = [&](uint32_t c) { return 2 * PI * c / segments; };
    auto down = [&](uint32_t r) { return PI * r / rings; };
    addGrid(
        mesh, segments, rings,
        [&](uint32_t c, uint32_t r) {
            // The poles exactly, so that their slivers come out flat and are left out.
            const bool pole = r == 0 || r == rings;
            // sin(PI) in double is about 1.2e-16, not 0, which would make the lower pole a minute
            // circle whose slivers pass the exact area test in addTriangle. With exact poles each
            // quad there loses one half: 8 segments and 4 rings give 64 - 16 = 48 triangles.
            const double s = pole ? 0.0 : std::sin(down(r));
            const double y = pole ? (r == 0 ? 1.0 : -1.0) : std::cos(down(r));
            return vertex(radius * s * std::cos(around(c)), radius * y,
                          radius * s * std::sin(around(c)), double(c) / segments, double(r) / rings);
        },
        [&](uint32_t c, uint32_t r) {
            const double a = around(c) + PI / segments, b = down(r) + PI / (2 * rings);
            return vec(std::sin(b) * std::cos(a), std::cos(b), std::sin(b) * std::sin(a));
        });
    return mesh;
}

ShapeMesh makeArch(double width, double height, double depth, double thickness, uint32_t segments)
{
    // Inner and outer outline, point for point: up the left post, over the
    // round top, down the right post.
    const double inner = width / 2, outer = width / 2 + thickness, spring = height - thickness - width / 2;
    std::vector<double> ix, iy, ox, oy;
    auto add = [&](double ax, double ay, double bx, double by) {
        ix.push_back(ax);
        iy.push_back(ay);
        ox.push_back(bx);
        oy.push_back(by);
    };
    add(-inner, 0, -outer, 0);
    for (uint32_t i = 0; i <= segments; ++i) {
        // From PI down to 0, left to right, so that the curve carries on from the left foot and
        // ends above the right one.
        const double a = PI - PI * i / segments;
        add(inner * std::cos(a), spring + inner * std::sin(a), outer * std::cos(a), spring + outer * std::sin(a));
    }
    add(inner, 0, outer, 0);
    ShapeMesh mesh;
    const double front = -depth / 2, back = depth / 2;
    const size_t n = ix.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        // u counts pieces of the outline, not their length: a whole post takes as much of the
        // texture as one piece of the curve.
        const double u0 = double(i) / (n - 1), u1 = double(i + 1) / (n - 1);
        // From the middle of the inner piece to the middle of the outer one. The outer surface
        // faces along it and the lining of the opening against it; on the left post it is
        // (-thickness, 0, 0).
        const Vec3 out = vec((ox[i] + ox[i + 1] - ix[i] - ix[i + 1]) / 2, (oy[i] + oy[i + 1] - iy[i] - iy[i + 1]) / 2, 0);
        addQuad(mesh, vertex(ix[i], iy[i], front, u0, 1), vertex(ix[i + 1], iy[i + 1], front, u1, 1),
                vertex(ox[i + 1], oy[i + 1], front, u1, 0), vertex(ox[i], oy[i], front, u0, 0), {0, 0, -1});
        addQuad(mesh, vertex(ix[i], iy[i], back, u0, 1), vertex(ix[i + 1], iy[i + 1], back, u1, 1),
                vertex(ox[i + 1], oy[i + 1], back, u1, 0), vertex(ox[i], oy[i], back, u0, 0), {0, 0, 1});
        addQuad(mesh, vertex(ix[i], iy[i], front, u0, 0), vertex(ix[i + 1], iy[i + 1], front, u1, 0),
                vertex(ix[i + 1], iy[i + 1], back, u1, 1), vertex(ix[i], iy[i], back, u0, 1), out * -1.0f);
        addQuad(mesh, vertex(ox[i], oy[i], front, u0, 0), vertex(ox[i + 1], oy[i + 1], front, u1, 0),
                vertex(ox[i + 1], oy[i + 1], back, u1, 1), vertex(ox[i], oy[i], back, u0, 1), out);
    }
    return mesh;
}

ShapeMesh makeVault(double width, double wallHeight, double length, uint32_t segments)
{
    const double half = width / 2;
    std::vector<double> px, py;
    px.push_back(-half);
    py.push_back(0);
    for (uint32_t i = 0; i <= segments; ++i) {
        const double a = PI - PI * i / segments;
        px.push_back(half * std::cos(a));
        py.push_back(wallHeight + half * std::sin(a));
    }
    px.push_back(half);
    py.push_back(0);
    ShapeMesh mesh;
    // One column for each wall and one for each roof segment: 8 segments make 11 points and 10
    // columns. Both ends of the tunnel stay open.
    const uint32_t columns = uint32_t(px.size() - 1);
    addGrid(
        mesh, columns, 1,
        [&](uint32_t c, uint32_t r) { return vertex(px[c], py[c], r ? length : 0.0, double(c) / columns, r); },
        [&](uint32_t c, uint32_t) {
            // Inward: toward the axis of the roof, or straight across for the walls.
            const double mx = (px[c] + px[c + 1]) / 2, my = (py[c] + py[c + 1]) / 2;
            // A piece whose middle lies above the walls belongs to the roof. With half = 3 the
            // left wall has mx = -3 and faces (3, 0, 0), while a piece at the crown faces straight
            // down.
            return my > wallHeight ? vec(-mx, wallHeight - my, 0) : vec(-mx, 0, 0);
        });
    return mesh;
}

ShapeMesh makeTile(Vec3 corner, Vec3 edge1, Vec3 edge2, bool flip)
{
    ShapeMesh mesh;
    const Vec3 b = corner + edge1, c = corner + edge1 + edge2, d = corner + edge2;
    // Flipping changes the winding alone: corners and texture coordinates stay where they are, so
    // u still runs along edge1.
    Vec3 facing = cross(edge1, edge2);
    if (flip)
        facing = facing * -1.0f;
    addQuad(mesh, {corner.x, corner.y, corner.z, 0, 0}, {b.x, b.y, b.z, 1, 0}, {c.x, c.y, c.z, 1, 1},
            {d.x, d.y, d.z, 0, 1}, facing);
    return mesh;
}
