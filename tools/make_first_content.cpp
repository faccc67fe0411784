// Writes the first content blob: a checkered room with a few objects, four
// coloured lights and a 30-second camera flight, then a 16-bar song.
// Usage: make_first_content OUTPUT_FILE   (the repository keeps it as assets/content.bin)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "content/content_writer.h"
#include "music/song_writer.h"

namespace {

constexpr float TWO_PI = 6.2831853f;

// ---- geometry ----

struct FloatMesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

Vec3 scaled(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// Orders a triangle so that its normal (second minus first) x (third minus
// first) points along `facing`: shading ignores lights behind a surface.
void addTriangle(FloatMesh& mesh, MeshVertex a, MeshVertex b, MeshVertex c, Vec3 facing)
{
    Vec3 normal = cross(Vec3{b.x - a.x, b.y - a.y, b.z - a.z}, Vec3{c.x - a.x, c.y - a.y, c.z - a.z});
    if (dot(normal, facing) < 0.0f)
        std::swap(b, c);
    uint32_t first = uint32_t(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), {a, b, c});
    mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2});
}

MeshVertex vertex(Vec3 p, float u = 0.0f, float v = 0.0f) { return {p.x, p.y, p.z, u, v}; }

// A quad a-b-c-d (in order around its edge) with texture corners (0,0), (1,0), (1,1), (0,1).
void addQuad(FloatMesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 facing)
{
    addTriangle(mesh, vertex(a, 0, 0), vertex(b, 1, 0), vertex(c, 1, 1), facing);
    addTriangle(mesh, vertex(a, 0, 0), vertex(c, 1, 1), vertex(d, 0, 1), facing);
}

// The six faces of an axis-aligned box, facing outward (inward for a room).
void addBox(FloatMesh& mesh, Vec3 low, Vec3 high, float outward = 1.0f)
{
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            float Vec3::*along[3] = {&Vec3::x, &Vec3::y, &Vec3::z};
            float Vec3::*n = along[axis];
            float Vec3::*s = along[(axis + 1) % 3];
            float Vec3::*t = along[(axis + 2) % 3];
            Vec3 corner[4];
            for (int k = 0; k < 4; ++k) {
                corner[k].*n = side ? high.*n : low.*n;
                corner[k].*s = (k == 1 || k == 2) ? high.*s : low.*s;
                corner[k].*t = (k >= 2) ? high.*t : low.*t;
            }
            Vec3 facing = {0, 0, 0};
            facing.*n = (side ? 1.0f : -1.0f) * outward;
            addQuad(mesh, corner[0], corner[1], corner[2], corner[3], facing);
        }
    }
}

// A square pyramid standing on the floor; the base is left out, nobody sees it.
FloatMesh pyramid(Vec3 baseCentre, float halfBase, float height)
{
    FloatMesh mesh;
    Vec3 apex = baseCentre + Vec3{0, height, 0};
    const float corners[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) {
        Vec3 a = baseCentre + Vec3{corners[i][0] * halfBase, 0, corners[i][1] * halfBase};
        Vec3 b = baseCentre + Vec3{corners[i + 1][0] * halfBase, 0, corners[i + 1][1] * halfBase};
        Vec3 middle = scaled(a + b, 0.5f) - baseCentre;
        addTriangle(mesh, vertex(a), vertex(b), vertex(apex), middle);
    }
    return mesh;
}

// An upright ring (a washer of some thickness) facing along z.
FloatMesh ring(Vec3 centre, float inner, float outer, float thickness, int segments)
{
    FloatMesh mesh;
    for (int i = 0; i < segments; ++i) {
        float a0 = TWO_PI * float(i) / float(segments), a1 = TWO_PI * float(i + 1) / float(segments);
        Vec3 dir0 = {std::cos(a0), std::sin(a0), 0}, dir1 = {std::cos(a1), std::sin(a1), 0};
        Vec3 front = {0, 0, -thickness * 0.5f}, back = {0, 0, thickness * 0.5f};
        Vec3 in0 = centre + scaled(dir0, inner), in1 = centre + scaled(dir1, inner);
        Vec3 out0 = centre + scaled(dir0, outer), out1 = centre + scaled(dir1, outer);
        Vec3 rimDirection = scaled(dir0 + dir1, 0.5f);
        addQuad(mesh, in0 + front, out0 + front, out1 + front, in1 + front, Vec3{0, 0, -1});
        addQuad(mesh, in0 + back, out0 + back, out1 + back, in1 + back, Vec3{0, 0, 1});
        addQuad(mesh, out0 + front, out0 + back, out1 + back, out1 + front, rimDirection);
        addQuad(mesh, in0 + front, in0 + back, in1 + back, in1 + front, scaled(rimDirection, -1.0f));
    }
    return mesh;
}

// A glowing gem: an octahedron.
FloatMesh octahedron(Vec3 centre, float radius)
{
    FloatMesh mesh;
    const Vec3 tips[6] = {{radius, 0, 0}, {0, 0, radius}, {-radius, 0, 0}, {0, 0, -radius}, {0, radius, 0}, {0, -radius, 0}};
    for (int i = 0; i < 4; ++i)
        for (int pole = 4; pole < 6; ++pole) {
            Vec3 a = tips[i], b = tips[(i + 1) % 4], c = tips[pole];
            addTriangle(mesh, vertex(centre + a), vertex(centre + b), vertex(centre + c), a + b + c);
        }
    return mesh;
}

// ---- the scene ----

enum MaterialIndex : uint8_t { FLOOR, WALL, CEILING, RED, YELLOW, GREEN, MAGENTA, WHITE, GLOWING_CYAN };

constexpr float ROOM_HALF = 40.0f;
constexpr float ROOM_HEIGHT = 30.0f;

void addMesh(SceneSpec& scene, uint8_t material, const FloatMesh& mesh)
{
    bool textured = scene.materials[material].textureIndex < scene.textures.size();
    scene.meshes.push_back(quantiseMesh(material, mesh.vertices, mesh.indices, textured));
}

void addTextures(SceneSpec& scene)
{
    // A 16 x 16 checker of 4-texel squares: white and slate blue.
    TextureSpec checker{16, 16, {0x7FFF, uint16_t(6 | 8 << 5 | 14 << 10)}, {}};
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            checker.texels.push_back(uint8_t((row / 4 + column / 4) % 2));
    scene.textures.push_back(checker);
    // Wall panels: a dark frame around a light face with a bright top edge.
    TextureSpec panel{8, 8, {uint16_t(8 | 8 << 5 | 10 << 10), uint16_t(22 | 22 << 5 | 24 << 10), 0x7FFF}, {}};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            panel.texels.push_back(row == 0 || column == 0 ? 0 : row == 1 ? 2 : 1);
    scene.textures.push_back(panel);
}

void addMaterials(SceneSpec& scene)
{
    scene.materials = {
        {colourWord(2, 2, 2), colourWord(12, 12, 12), colourWord(15, 15, 15, 6), 0},      // FLOOR
        {colourWord(2, 2, 3), colourWord(9, 9, 11), colourWord(12, 12, 13, 3), 1},        // WALL
        {colourWord(1, 1, 2), colourWord(5, 5, 7), colourWord(6, 6, 8, 1), 255},          // CEILING
        {colourWord(3, 0, 0), colourWord(13, 2, 2), colourWord(15, 10, 10, 8), 255},      // RED
        {colourWord(3, 3, 0), colourWord(14, 13, 3), colourWord(15, 15, 12, 10), 255},    // YELLOW
        {colourWord(0, 3, 1), colourWord(3, 13, 5), colourWord(12, 15, 12, 6), 255},      // GREEN
        {colourWord(3, 0, 3), colourWord(13, 3, 13), colourWord(15, 12, 15, 12), 255},    // MAGENTA
        {colourWord(3, 3, 3), colourWord(13, 13, 14), colourWord(15, 15, 15, 9), 255},    // WHITE
        {colourWord(0, 0, 0, 15), colourWord(4, 14, 15), colourWord(0, 0, 0), 255},       // GLOWING_CYAN
    };
}

void addRoom(SceneSpec& scene)
{
    // Floor in 4 x 4 tiles, each carrying the checker once: small meshes keep
    // the 8-bit vertex steps fine.
    const float tile = ROOM_HALF / 2;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float x = -ROOM_HALF + tile * float(i), z = -ROOM_HALF + tile * float(j);
            FloatMesh mesh;
            addQuad(mesh, {x, 0, z}, {x + tile, 0, z}, {x + tile, 0, z + tile}, {x, 0, z + tile}, {0, 1, 0});
            addMesh(scene, FLOOR, mesh);
        }
    // Walls in halves, each half a grid of 10 x 10 panels facing into the room.
    const float panel = 10.0f;
    for (int wall = 0; wall < 4; ++wall) {
        Vec3 inward = {wall == 0 ? 1.0f : wall == 1 ? -1.0f : 0.0f, 0, wall == 2 ? 1.0f : wall == 3 ? -1.0f : 0.0f};
        for (int half = 0; half < 2; ++half) {
            FloatMesh mesh;
            for (int p = 0; p < 4; ++p)
                for (int level = 0; level < 3; ++level) {
                    float along = -ROOM_HALF + ROOM_HALF * float(half) + panel * float(p);
                    float y = panel * float(level);
                    float fixed = -ROOM_HALF * (inward.x + inward.z);
                    auto at = [&](float a, float h) {
                        return inward.x != 0.0f ? Vec3{fixed, h, a} : Vec3{a, h, fixed};
                    };
                    addQuad(mesh, at(along, y + panel), at(along + panel, y + panel), at(along + panel, y),
                            at(along, y), inward);
                }
            addMesh(scene, WALL, mesh);
        }
    }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            float x = -ROOM_HALF + ROOM_HALF * float(i), z = -ROOM_HALF + ROOM_HALF * float(j);
            FloatMesh mesh;
            addQuad(mesh, {x, ROOM_HEIGHT, z}, {x + ROOM_HALF, ROOM_HEIGHT, z}, {x + ROOM_HALF, ROOM_HEIGHT, z + ROOM_HALF},
                    {x, ROOM_HEIGHT, z + ROOM_HALF}, {0, -1, 0});
            addMesh(scene, CEILING, mesh);
        }
}

void addObjects(SceneSpec& scene)
{
    FloatMesh box;
    addBox(box, {-17, 0, -13}, {-11, 6, -7});
    addMesh(scene, RED, box);
    FloatMesh tower;
    addBox(tower, {11, 0, 9}, {17, 4, 15});
    addBox(tower, {12.5f, 4, 10.5f}, {15.5f, 12, 13.5f});
    addMesh(scene, YELLOW, tower);
    // A stepped plinth in the middle with the glowing gem above it.
    FloatMesh steps;
    addBox(steps, {-4, 0, -4}, {4, 2, 4});
    addBox(steps, {-2.5f, 2, -2.5f}, {2.5f, 4, 2.5f});
    addBox(steps, {-1.25f, 4, -1.25f}, {1.25f, 5.5f, 1.25f});
    addMesh(scene, GREEN, steps);
    addMesh(scene, GLOWING_CYAN, octahedron({0, 8, 0}, 1.6f));
    addMesh(scene, WHITE, pyramid({14, 0, -12}, 5, 9));
    addMesh(scene, MAGENTA, ring({-12, 7, 12}, 3.5f, 6, 1.2f, 24));
}

// ---- paths ----

// Path time: 18 steps of 240 units make one 1,920 ms bar; the flight lasts 16 bars.
constexpr uint32_t SHOW_STEPS = 16 * 18;

// Keys every `stepsPerKey` steps along `at(s)`, s running from 0 to 1 over the show.
template <class Curve>
PathSpec sampledPath(uint8_t id, uint8_t stepsPerKey, Curve at)
{
    PathSpec path{id, {}, {}};
    for (uint32_t step = 0; step <= SHOW_STEPS; step += stepsPerKey) {
        path.positions.push_back(at(float(step) / float(SHOW_STEPS)));
        if (step > 0)
            path.steps.push_back(stepsPerKey);
    }
    return path;
}

Vec3 onCircle(float radius, float angle, float height)
{
    return {radius * std::cos(angle), height, radius * std::sin(angle)};
}

// Smooth start and stop: 0 at 0, 1 at 1, flat at both ends.
float ease(float s) { return s * s * (3.0f - 2.0f * s); }

void addPaths(SceneSpec& scene)
{
    // 0: the eye circles the room most of a turn, sinking and closing in.
    scene.paths.push_back(sampledPath(0, 3, [](float s) {
        float e = ease(s);
        return onCircle(34.0f - 5.0f * e, 3.6f + 5.0f * e, 16.0f - 6.0f * e + 1.5f * std::sin(TWO_PI * s * 2));
    }));
    // 1: the target wanders around the plinth and the gem.
    scene.paths.push_back(sampledPath(1, 3, [](float s) {
        return Vec3{6.0f * std::sin(TWO_PI * s * 1.5f), 5.0f + 2.0f * std::sin(TWO_PI * s), 6.0f * std::cos(TWO_PI * s)};
    }));
    // 2 (red): a tight, bobbing circle over the plinth, clockwise.
    scene.paths.push_back(sampledPath(2, 2, [](float s) {
        return onCircle(9.0f, -TWO_PI * 1.5f * s, 10.0f + 1.5f * std::sin(TWO_PI * 3 * s));
    }));
    // 3 (green): a figure of eight high over the objects.
    scene.paths.push_back(sampledPath(3, 2, [](float s) {
        float a = TWO_PI * s;
        return Vec3{28.0f * std::sin(a), 16.0f, 20.0f * std::sin(2 * a)};
    }));
    // 4 (blue): a wide circle outside the objects, anticlockwise.
    scene.paths.push_back(sampledPath(4, 2, [](float s) { return onCircle(26.0f, 1.0f + TWO_PI * s, 6.0f); }));
    // 5 (white): rises over the first bars, then sweeps high along the walls.
    scene.paths.push_back(sampledPath(5, 2, [](float s) {
        return onCircle(30.0f, 2.4f - 2.5f * s, 8.0f + 14.0f * ease(std::min(s * 4.0f, 1.0f)));
    }));
}

void addLights(SceneSpec& scene)
{
    scene.lights = {
        {scene.paths[4].positions[0], {0.3f, 0.4f, 1.0f}, 4},
        {scene.paths[2].positions[0], {1.0f, 0.25f, 0.2f}, 2},
        {scene.paths[3].positions[0], {0.3f, 1.0f, 0.35f}, 3},
        {scene.paths[5].positions[0], {0.9f, 0.9f, 0.9f}, 5},
    };
}

// ---- the song ----

NoteSpec note(char letter, uint8_t octave, uint8_t divisor) { return {' ', uint8_t(letter), octave, divisor}; }

SongSpec firstSong()
{
    SongSpec song;
    song.wholeNote = 1920.0f;  // 125 beats per minute: a bar is 18 path steps
    // Bass two octaves down; arpeggio; a high inharmonic tick. Partial phases
    // are 0, so the rests are silent. Peak sum stays near 25,000 of 32,767.
    TrackSpec bass{0, 0, 20, 1500, 600, 0, {{0.25f, 0, 14}, {0.5f, 0, 8}}, {}};
    TrackSpec arpeggio{1, 0, 5, 40, 250, 1, {{1.0f, 0, 8}, {2.0f, 0, 3}}, {}};
    TrackSpec tick{2, 0, 1, 10, 30, 2, {{5.4f, 0, 2}, {8.93f, 0, 2}}, {}};
    // C, A minor, F, G: root and the chord's tones (octave, letter).
    struct Chord {
        char root;
        NoteSpec tones[4];
    };
    const Chord chords[4] = {
        {'c', {note('c', 0, 8), note('e', 0, 8), note('g', 0, 8), note('c', 1, 8)}},
        {'a', {note('a', 0, 8), note('c', 1, 8), note('e', 1, 8), note('a', 1, 8)}},
        {'f', {note('f', 0, 8), note('a', 0, 8), note('c', 1, 8), note('f', 1, 8)}},
        {'g', {note('g', 0, 8), note('h', 0, 8), note('d', 1, 8), note('g', 1, 8)}},
    };
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 0, 1};
    for (int bar = 0; bar < 16; ++bar) {
        const Chord& chord = chords[bar % 4];
        bass.notes.push_back(note(chord.root, 0, 1));
        if (bar == 15) {
            arpeggio.notes.push_back(note('c', 1, 1));
        } else {
            for (int i : pattern)
                arpeggio.notes.push_back(chord.tones[i]);
        }
        for (int beat = 0; beat < 8; ++beat)
            tick.notes.push_back(bar >= 4 && beat % 2 == 1 ? note('c', 2, 8) : note('v', 0, 8));
    }
    song.tracks = {bass, arpeggio, tick};
    return song;
}

std::vector<uint8_t> makeFirstContent()
{
    SceneSpec scene;
    addTextures(scene);
    addMaterials(scene);
    addRoom(scene);
    addObjects(scene);
    addPaths(scene);
    addLights(scene);
    std::vector<uint8_t> blob;
    writeScene(blob, scene);
    writeSong(blob, firstSong());
    blob.push_back(0);  // the blob ends with one zero byte that nothing reads
    return blob;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
        return 2;
    }
    try {
        std::vector<uint8_t> blob = makeFirstContent();
        std::FILE* file = std::fopen(argv[1], "wb");
        if (!file) {
            std::fprintf(stderr, "%s: cannot open for writing\n", argv[1]);
            return 1;
        }
        bool written = std::fwrite(blob.data(), 1, blob.size(), file) == blob.size();
        written = std::fclose(file) == 0 && written;
        if (!written) {
            std::fprintf(stderr, "%s: write failed\n", argv[1]);
            return 1;
        }
        std::printf("%s: %zu bytes\n", argv[1], blob.size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_first_content: %s\n", error.what());
        return 1;
    }
    return 0;
}
