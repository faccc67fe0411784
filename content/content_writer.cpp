// Scene stream writer: quantisation of float descriptions, the loader's checks
// repeated on the authoring side, and the byte layout of every record.
#include "content/content_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

std::string str(uint64_t value) { return std::to_string(value); }

[[noreturn]] void refuse(const std::string& object, const std::string& problem)
{
    throw std::invalid_argument(object + ": " + problem);
}

std::string named(const char* kind, size_t index) { return std::string(kind) + " " + str(index); }

// The limit itself is allowed; callers pass the largest value the count's field can hold.
void requireAtMost(size_t count, size_t limit, const std::string& object, const char* what)
{
    if (count > limit)
        refuse(object, str(count) + " " + what + ", the format holds at most " + str(limit));
}

// Maps 0-1 to 0-255, rounding to the nearest step: 0.5 gives 127.5 and so 128. Values outside the
// range are clamped to its ends.
uint8_t roundToByte(double fraction) { return uint8_t(std::lround(std::clamp(fraction, 0.0, 1.0) * 255.0)); }

// ---- what the format cannot represent at all ----

void checkTextureLayout(const TextureSpec& texture, size_t index)
{
    // The palette's size is stored in one byte, so 255 colours is the most it can state.
    requireAtMost(texture.palette.size(), 255, named("texture", index), "palette colours");
    if (texture.texels.size() != size_t(texture.width) * texture.height)
        refuse(named("texture", index), str(texture.texels.size()) + " texels for " + str(texture.width) + " x " +
                                            str(texture.height));
}

// Checks that the arrays fit together and that every count and index fits its field. Whether an
// index names an existing vertex is left to checkMesh.
void checkMeshLayout(const MeshSpec& mesh, size_t index)
{
    std::string object = named("mesh", index);
    if (mesh.positions.size() % 3 != 0)
        refuse(object, str(mesh.positions.size()) + " position bytes, not three per vertex");
    size_t vertexCount = mesh.positions.size() / 3;
    requireAtMost(vertexCount, 65535, object, "vertices");
    if (mesh.indices.size() % 3 != 0)
        refuse(object, str(mesh.indices.size()) + " indices, not three per triangle");
    requireAtMost(mesh.indices.size() / 3, 65535, object, "triangles");
    if (!mesh.texCoords.empty() && mesh.texCoords.size() != 2 * vertexCount)
        refuse(object, str(mesh.texCoords.size()) + " texture coordinate bytes for " + str(vertexCount) + " vertices");
    // Must use the same boundary as writeMesh. With 256 vertices the highest valid index is 255
    // and still fits a byte; from 257 on, indices take 16 bits.
    uint32_t widest = vertexCount > 256 ? 65535 : 255;
    for (uint32_t vertexIndex : mesh.indices)
        if (vertexIndex > widest)
            refuse(object, "vertex index " + str(vertexIndex) + " does not fit its " +
                               (widest == 255 ? "byte" : "16 bits"));
}

void checkPathLayout(const PathSpec& path, size_t index)
{
    std::string object = named("path", index);
    requireAtMost(path.positions.size(), 65535, object, "keys");
    // Steps lie between neighbouring keys, so 5 keys have 4 steps. The empty case is separate
    // because 0 - 1 would wrap.
    size_t expectedSteps = path.positions.empty() ? 0 : path.positions.size() - 1;
    if (path.steps.size() != expectedSteps)
        refuse(object, str(path.steps.size()) + " steps for " + str(path.positions.size()) + " keys");
}

// Guards the narrowing casts of the write functions: after it, each count fits the field it is
// stored in. checkScene and writeSceneUnchecked both start with it.
void checkLayout(const SceneSpec& scene)
{
    requireAtMost(scene.textures.size(), 255, "scene", "textures");
    requireAtMost(scene.materials.size(), 255, "scene", "materials");
    requireAtMost(scene.meshes.size(), 65535, "scene", "meshes");
    requireAtMost(scene.lights.size(), 255, "scene", "lights");
    requireAtMost(scene.paths.size(), 255, "scene", "paths");
    for (size_t i = 0; i < scene.textures.size(); ++i)
        checkTextureLayout(scene.textures[i], i);
    for (size_t i = 0; i < scene.meshes.size(); ++i)
        checkMeshLayout(scene.meshes[i], i);
    for (size_t i = 0; i < scene.paths.size(); ++i)
        checkPathLayout(scene.paths[i], i);
}

// ---- what the loader would refuse, in the order it reads ----

void checkTexture(const TextureSpec& texture, size_t index)
{
    if (texture.width == 0 || texture.height == 0)
        refuse(named("texture", index),
               "size " + str(texture.width) + " x " + str(texture.height) + ", both must be at least 1");
    // Valid texels run from 0 to one below the palette size; with an empty palette every texel is
    // refused.
    for (uint8_t texel : texture.texels)
        if (texel >= texture.palette.size())
            refuse(named("texture", index),
                   "texel index " + str(texel) + " >= palette size " + str(texture.palette.size()));
}

void checkMesh(const SceneSpec& scene, const MeshSpec& mesh, size_t index)
{
    std::string object = named("mesh", index);
    // Must come before the material is looked up below, which would otherwise read beyond the
    // list.
    if (mesh.materialIndex >= scene.materials.size())
        refuse(object, "material index " + str(mesh.materialIndex) + " >= material count " +
                           str(scene.materials.size()));
    // Relies on checkMeshLayout having made sure that the position bytes come in threes.
    size_t vertexCount = mesh.positions.size() / 3;
    for (uint32_t vertexIndex : mesh.indices)
        if (vertexIndex >= vertexCount)
            refuse(object, "vertex index " + str(vertexIndex) + " >= vertex count " + str(vertexCount));
    // The loader reads u and v exactly for textured materials; a mismatch would
    // shift every byte after this mesh.
    bool textured = scene.materials[mesh.materialIndex].textureIndex < scene.textures.size();
    // Compares two yes-or-no facts, whether a texture exists and whether coordinates exist, and
    // refuses when they differ.
    if (textured != !mesh.texCoords.empty())
        refuse(object, std::string("material ") + str(mesh.materialIndex) +
                           (textured ? " has a texture but the mesh has no texture coordinates"
                                     : " has no texture but the mesh has texture coordinates"));
}

void checkPath(const PathSpec& path, size_t index)
{
    // Two keys are the least that span one step of time.
    if (path.positions.size() < 2)
        refuse(named("path", index), "key count " + str(path.positions.size()) + ", at least 2 needed");
    for (size_t i = 0; i < path.steps.size(); ++i)
        if (path.steps[i] == 0)
            refuse(named("path", index), "step " + str(i) + " is 0, keys must move on in time");
}

// ---- records ----

void putVec3(std::vector<uint8_t>& out, Vec3 v)
{
    putF32(out, v.x);
    putF32(out, v.y);
    putF32(out, v.z);
}

void writeTexture(std::vector<uint8_t>& out, const TextureSpec& texture)
{
    putU8(out, texture.width);
    putU8(out, texture.height);
    // The palette size goes before the colours so that a reader knows how many follow. The texel
    // count is not stored, since it is width times height.
    putU8(out, uint8_t(texture.palette.size()));
    for (uint16_t colour : texture.palette)
        putU16(out, colour);
    out.insert(out.end(), texture.texels.begin(), texture.texels.end());
}

void writeMaterial(std::vector<uint8_t>& out, const MaterialSpec& material)
{
    putU16(out, material.shadow);
    putU16(out, material.lit);
    putU16(out, material.highlight);
    // Written as given: an index that matches no texture is a valid way to say "untextured".
    putU8(out, material.textureIndex);
}

// Writes the counts, material and placement, then all indices, then the vertices. The vertex count
// has to come before the indices because it decides whether each takes one byte or two.
void writeMesh(std::vector<uint8_t>& out, const MeshSpec& mesh)
{
    uint32_t vertexCount = uint32_t(mesh.positions.size() / 3);
    putU16(out, uint16_t(vertexCount));
    // Counts triangles, not indices: 36 indices are stored as 12.
    putU16(out, uint16_t(mesh.indices.size() / 3));
    putU8(out, mesh.materialIndex);
    putVec3(out, mesh.origin);
    putF32(out, mesh.scale);
    for (uint32_t vertexIndex : mesh.indices) {
        if (vertexCount > 256)
            putU16(out, uint16_t(vertexIndex));
        else
            putU8(out, uint8_t(vertexIndex));
    }
    for (uint32_t i = 0; i < vertexCount; ++i) {
        // Each vertex's data stays together: three position bytes, followed by u and v if there
        // are any. A textured vertex thus takes 5 bytes, an untextured one 3.
        out.insert(out.end(), mesh.positions.begin() + 3 * i, mesh.positions.begin() + 3 * i + 3);
        if (!mesh.texCoords.empty())
            out.insert(out.end(), mesh.texCoords.begin() + 2 * i, mesh.texCoords.begin() + 2 * i + 2);
    }
}

void writeLight(std::vector<uint8_t>& out, const LightSpec& light)
{
    putVec3(out, light.position);
    putVec3(out, light.colour);
    putU8(out, light.pathIndex);
}

// One axis of all keys, quantised over its own minimum and maximum.
void writePathAxis(std::vector<uint8_t>& out, const std::vector<Vec3>& positions, float Vec3::*axis)
{
    // With no keys both bounds stay 0. That can only occur through writeSceneUnchecked, as
    // checkPath demands two keys.
    float minimum = 0.0f, maximum = 0.0f;
    if (!positions.empty()) {
        // Starts from the first key rather than from 0, so that an axis running from 10 to 20
        // spends all its steps on that span.
        minimum = maximum = positions[0].*axis;
        for (const Vec3& p : positions) {
            minimum = std::min(minimum, p.*axis);
            maximum = std::max(maximum, p.*axis);
        }
    }
    // The bounds precede the keys because a reader needs both to turn the 16-bit fractions back
    // into coordinates.
    putF32(out, minimum);
    putF32(out, maximum);
    double range = double(maximum) - double(minimum);
    for (const Vec3& p : positions) {
        // An axis on which no key moves has range 0; its keys are stored as 0, which avoids
        // dividing by zero. For bounds 10 and 20, a key at 15 gives the fraction 0.5, then
        // 32767.5, and is stored as 32768.
        double fraction = range > 0.0 ? (double(p.*axis) - minimum) / range : 0.0;
        putU16(out, uint16_t(std::lround(std::clamp(fraction, 0.0, 1.0) * 65535.0)));
    }
}

void writePath(std::vector<uint8_t>& out, const PathSpec& path)
{
    putU8(out, path.id);
    // Only the number of keys is stored; the number of step bytes that follow is one less, as
    // checkPathLayout ensures.
    putU16(out, uint16_t(path.positions.size()));
    out.insert(out.end(), path.steps.begin(), path.steps.end());
    // The axes are stored one after another, each with its own bounds, instead of key by key.
    // Their order is part of the format.
    writePathAxis(out, path.positions, &Vec3::x);
    writePathAxis(out, path.positions, &Vec3::y);
    writePathAxis(out, path.positions, &Vec3::z);
}

}  // namespace

void putU8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

void putU16(std::vector<uint8_t>& out, uint16_t value)
{
    // Low byte first: 0x1234 is stored as 34 12.
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

void putF32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    // Copies the float's bit pattern, so the value is stored without rounding, low byte first.
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(bits >> shift));
}

uint16_t colourWord(uint32_t red, uint32_t green, uint32_t blue, uint32_t top)
{
    // A larger component would spill into the neighbouring nibble and change another colour, so it
    // is refused instead of masked.
    if (red > 15 || green > 15 || blue > 15 || top > 15)
        throw std::invalid_argument("colour word: nibbles " + str(red) + ", " + str(green) + ", " + str(blue) +
                                    ", " + str(top) + " must lie in 0-15");
    // Red sits in the lowest nibble and top in the highest: red 15, green 8, blue 0, top 1 gives
    // 0x108F.
    return uint16_t(red | green << 4 | blue << 8 | top << 12);
}

// Fits the vertices into their bounding box and stores each position as three bytes relative to
// its low corner. The indices are copied unchecked; checkScene judges them when the mesh is
// written.
MeshSpec quantiseMesh(uint8_t materialIndex, const std::vector<MeshVertex>& vertices,
                      const std::vector<uint32_t>& indices, bool textured)
{
    MeshSpec mesh;
    mesh.materialIndex = materialIndex;
    mesh.indices = indices;
    // Returns before the first vertex is read, which an empty list does not have.
    if (vertices.empty())
        return mesh;
    Vec3 low = {vertices[0].x, vertices[0].y, vertices[0].z};
    Vec3 high = low;
    for (const MeshVertex& v : vertices) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    mesh.origin = low;
    // One scale, the box's longest side, serves all three axes, so the mesh keeps its proportions.
    // In a box of 4 x 2 x 1 the scale is 4: x uses bytes 0-255, but y only 0-128, so shorter sides
    // get fewer steps.
    mesh.scale = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    double scale = mesh.scale;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const MeshVertex& v = vertices[i];
        // The differences are formed in double to limit rounding error. If all vertices coincide
        // the scale is 0, and every byte becomes 0 instead of the result of a division by zero.
        for (double offset : {double(v.x) - low.x, double(v.y) - low.y, double(v.z) - low.z})
            mesh.positions.push_back(scale > 0.0 ? roundToByte(offset / scale) : 0);
        // Leaves the coordinate list empty, which checkMesh requires of a mesh whose material has
        // no texture.
        if (!textured)
            continue;
        // Written as a negated range test so that a not-a-number, for which every comparison is
        // false, is refused as well. Without this, roundToByte would silently clamp values outside
        // the range.
        if (!(v.u >= 0.0f && v.u <= 1.0f && v.v >= 0.0f && v.v <= 1.0f))
            refuse("vertex " + str(i), "texture coordinates (" + std::to_string(v.u) + ", " + std::to_string(v.v) +
                                           ") outside 0-1");
        mesh.texCoords.push_back(roundToByte(v.u));
        mesh.texCoords.push_back(roundToByte(v.v));
    }
    return mesh;
}

// Throws at the first problem found. The layout comes first because the later checks build on it,
// for instance on positions being whole triples.
void checkScene(const SceneSpec& scene)
{
    checkLayout(scene);
    if (scene.version != 5)
        refuse("scene", "version " + str(scene.version) + ", the loader reads version 5");
    if (scene.paths.size() < 2)
        refuse("scene header", "path count " + str(scene.paths.size()) + ", the camera needs paths 0 and 1");
    for (size_t i = 0; i < scene.textures.size(); ++i)
        checkTexture(scene.textures[i], i);
    for (size_t i = 0; i < scene.meshes.size(); ++i)
        checkMesh(scene, scene.meshes[i], i);
    for (size_t i = 0; i < scene.lights.size(); ++i) {
        uint8_t pathIndex = scene.lights[i].pathIndex;
        // The stand-still value is let through whatever the path count; any other index must name
        // an existing path.
        if (pathIndex != LIGHT_STANDS_STILL && pathIndex >= scene.paths.size())
            refuse(named("light", i), "path index " + str(pathIndex) + " is neither " + str(LIGHT_STANDS_STILL) +
                                          " nor below path count " + str(scene.paths.size()));
    }
    for (size_t i = 0; i < scene.paths.size(); ++i)
        checkPath(scene.paths[i], i);
}

void writeScene(std::vector<uint8_t>& out, const SceneSpec& scene)
{
    // Runs before the first byte is appended, so a refused scene leaves the output unchanged.
    checkScene(scene);
    writeSceneUnchecked(out, scene);
}

// Skips the checks that repeat the loader's, so the result may be a scene the loader refuses, such
// as one with a single-key path. Scenes that the format cannot express still throw.
void writeSceneUnchecked(std::vector<uint8_t>& out, const SceneSpec& scene)
{
    // Without this the casts below could cut a count short, and the records would no longer match
    // the header.
    checkLayout(scene);
    // The header takes 7 bytes: one for each field, except two for the mesh count.
    putU8(out, scene.version);
    putU8(out, uint8_t(scene.textures.size()));
    putU8(out, uint8_t(scene.materials.size()));
    putU16(out, uint16_t(scene.meshes.size()));
    putU8(out, uint8_t(scene.lights.size()));
    putU8(out, uint8_t(scene.paths.size()));
    // Records follow in the order of the header's counts, with nothing between them. A record's
    // length follows from its own counts and, for a mesh, from whether its material has a texture,
    // so materials must come before meshes.
    for (const TextureSpec& texture : scene.textures)
        writeTexture(out, texture);
    for (const MaterialSpec& material : scene.materials)
        writeMaterial(out, material);
    for (const MeshSpec& mesh : scene.meshes)
        writeMesh(out, mesh);
    for (const LightSpec& light : scene.lights)
        writeLight(out, light);
    for (const PathSpec& path : scene.paths)
        writePath(out, path);
}
