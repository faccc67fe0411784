// Decodes the scene stream: header, textures, materials, meshes, lights, paths.
// Every limit the renderer relies on is checked here, once, at load time.
#include "content/scene_loader.h"

#include <stdexcept>
#include <string>

namespace {

// Single-precision reciprocals of the format's quantisation steps.
constexpr float NIBBLE_SCALE = 0.06666667f;        // 1/15
constexpr float BYTE_SCALE = 0.003921569f;         // 1/255
constexpr float KEY_SCALE = 0.0000152590219f;      // 1/65535
constexpr uint32_t UNITS_PER_STEP = 240;
// Up to this many vertices a mesh stores its indices as single bytes.
constexpr uint32_t BYTE_INDEX_LIMIT = 256;

std::string str(uint64_t value) { return std::to_string(value); }

// Checked before a block is allocated, so a forged count cannot make the
// loader allocate far more than the blob could ever fill.
void requireBytes(const ContentReader& reader, uint64_t byteCount, const char* what)
{
    if (reader.cursor > reader.size || byteCount > reader.size - reader.cursor)
        throw ContentError("content ends early: " + str(byteCount) + " bytes of " + what + " at offset " +
                           str(reader.cursor) + " of " + str(reader.size));
}

// Runs one record's reading and puts the record's name in front of any complaint.
template <class ReadRecord>
void inRecord(const char* kind, uint32_t index, ReadRecord&& read)
{
    try {
        read();
    } catch (const WrongFileVersion&) {
        throw;
    } catch (const ContentError& error) {
        throw ContentError(std::string(kind) + (index == UINT32_MAX ? "" : " " + str(index)) + ": " + error.what());
    }
}

// A 15-bit colour moves each 5-bit channel into the top of its byte; bit 15 is dropped.
uint32_t texelWord(uint16_t colour)
{
    uint32_t red = colour & 31u;
    uint32_t green = (colour >> 5) & 31u;
    uint32_t blue = (colour >> 10) & 31u;
    return red << 3 | green << 11 | blue << 19;
}

float nibble(uint16_t word, int n) { return float((word >> (4 * n)) & 15u) * NIBBLE_SCALE; }

Vec3 nibbleColour(uint16_t word) { return {nibble(word, 0), nibble(word, 1), nibble(word, 2)}; }

Vec3 readVec3(ContentReader& reader)
{
    Vec3 v;
    v.x = reader.readF32();
    v.y = reader.readF32();
    v.z = reader.readF32();
    return v;
}

// All keys of one axis: q * (max - min) / 65535 + min.
void readPathAxis(ContentReader& reader, Path& path, float Vec3::*axis)
{
    float minimum = reader.readF32();
    float maximum = reader.readF32();
    float range = maximum - minimum;
    for (uint32_t i = 0; i < path.keyCount; ++i)
        path.positions[i].*axis = (float(reader.readU16()) * range) * KEY_SCALE + minimum;
}

void readLight(ContentReader& reader, const Scene& scene, Light& light)
{
    light.position = readVec3(reader);
    light.loadedPosition = light.position;
    light.colour = readVec3(reader);
    light.pathIndex = reader.readU8();
    light.cachedOccluder = nullptr;
    if (light.pathIndex != LIGHT_STANDS_STILL && light.pathIndex >= scene.pathCount)
        throw ContentError("path index " + str(light.pathIndex) + " is neither " + str(LIGHT_STANDS_STILL) +
                           " nor below path count " + str(scene.pathCount));
}

}  // namespace

Texture* textureAt(const Scene& scene, uint32_t index)
{
    return index < scene.textureCount ? &scene.textures[index] : nullptr;
}

void readTexture(ContentReader& reader, Texture& texture)
{
    uint32_t width = reader.readU8();
    uint32_t height = reader.readU8();
    uint32_t paletteSize = reader.readU8();
    if (width == 0 || height == 0)
        throw ContentError("size " + str(width) + " x " + str(height) + ", both must be at least 1");
    texture.width = width;
    texture.height = height;
    for (uint32_t i = 0; i < paletteSize; ++i)
        texture.palette[i] = texelWord(reader.readU16());
    uint32_t texelCount = width * height;
    requireBytes(reader, texelCount, "texels");
    texture.texels = new uint32_t[texelCount];
    for (uint32_t i = 0; i < texelCount; ++i) {
        uint32_t index = reader.readU8();
        if (index >= paletteSize)
            throw ContentError("texel index " + str(index) + " >= palette size " + str(paletteSize));
        texture.texels[i] = texture.palette[index];
    }
}

void readMaterial(ContentReader& reader, const Scene& scene, Material& material)
{
    uint16_t shadowWord = reader.readU16();
    uint16_t litWord = reader.readU16();
    uint16_t highlightWord = reader.readU16();
    uint32_t textureIndex = reader.readU8();
    Vec3 shadow = nibbleColour(shadowWord);
    Vec3 lit = nibbleColour(litWord);
    Vec3 highlight = nibbleColour(highlightWord);
    material.ambient = shadow;
    material.diffuse = lit;
    material.specular = highlight;
    material.glow = nibble(shadowWord, 3);
    material.exponent = nibble(highlightWord, 3);
    if (material.glow != 0.0f) {
        // diffuse * (1 + glow), written as the multiply-add it was designed as.
        material.diffuse = lit * material.glow + lit;
    } else {
        // The blob holds cumulative colours (shadow, lit, highlight); shading adds increments.
        material.specular = highlight - lit;
        material.diffuse = lit - shadow;
    }
    material.texture = textureAt(scene, textureIndex);
}

void readMesh(ContentReader& reader, const Scene& scene, Mesh& mesh)
{
    uint32_t vertexCount = reader.readU16();
    uint32_t triangleCount = reader.readU16();
    uint32_t materialIndex = reader.readU8();
    if (materialIndex >= scene.materialCount)
        throw ContentError("material index " + str(materialIndex) + " >= material count " +
                           str(scene.materialCount));
    mesh.materialIndex = materialIndex;
    Vec3 origin = readVec3(reader);
    float scale = reader.readF32();

    // The material, already loaded, decides whether vertices carry u and v.
    bool textured = scene.materials[materialIndex].texture != nullptr;
    bool wideIndices = vertexCount > BYTE_INDEX_LIMIT;
    uint32_t indexCount = 3 * triangleCount;
    requireBytes(reader, uint64_t(indexCount) * (wideIndices ? 2 : 1) + uint64_t(vertexCount) * (textured ? 5 : 3),
                 "mesh data");

    mesh.indices = new uint32_t[indexCount];
    mesh.indexCount = indexCount;
    for (uint32_t i = 0; i < indexCount; ++i) {
        uint32_t index = wideIndices ? reader.readU16() : reader.readU8();
        if (index >= vertexCount)
            throw ContentError("vertex index " + str(index) + " >= vertex count " + str(vertexCount));
        mesh.indices[i] = index;
    }

    mesh.vertices = new MeshVertex[vertexCount];
    mesh.vertexCount = vertexCount;
    for (uint32_t i = 0; i < vertexCount; ++i) {
        MeshVertex& vertex = mesh.vertices[i];
        vertex.x = (float(reader.readU8()) * scale) * BYTE_SCALE + origin.x;
        vertex.y = (float(reader.readU8()) * scale) * BYTE_SCALE + origin.y;
        vertex.z = (float(reader.readU8()) * scale) * BYTE_SCALE + origin.z;
        vertex.u = textured ? float(reader.readU8()) * BYTE_SCALE : 0.0f;
        vertex.v = textured ? float(reader.readU8()) * BYTE_SCALE : 0.0f;
    }
}

void readPath(ContentReader& reader, Path& path)
{
    path.id = reader.readU8();
    uint32_t keyCount = reader.readU16();
    // Evaluation interpolates between two keys; one key has no segment.
    if (keyCount < 2)
        throw ContentError("key count " + str(keyCount) + ", at least 2 needed");
    requireBytes(reader, (keyCount - 1) + 3 * (8 + 2 * uint64_t(keyCount)), "path data");

    path.keyTimes = new uint32_t[keyCount];
    path.positions = new Vec3[keyCount];
    path.keyCount = keyCount;
    path.keyTimes[0] = 0;
    // At most 65,534 steps of 255 * 240 units: below 2^32, no wrap-around.
    for (uint32_t i = 1; i < keyCount; ++i)
        path.keyTimes[i] = path.keyTimes[i - 1] + reader.readU8() * UNITS_PER_STEP;
    if (path.keyTimes[keyCount - 1] == 0)
        throw ContentError("last key time 0, the path never moves on");

    readPathAxis(reader, path, &Vec3::x);
    readPathAxis(reader, path, &Vec3::y);
    readPathAxis(reader, path, &Vec3::z);
}

void loadScene(ContentReader& reader, Scene& scene)
{
    if (scene.textures || scene.materials || scene.meshes || scene.lights || scene.paths)
        throw std::logic_error("loadScene: the scene already holds records");

    uint32_t textureCount = 0, materialCount = 0, meshCount = 0, lightCount = 0, pathCount = 0;
    inRecord("scene header", UINT32_MAX, [&] {
        if (reader.readU8() != SCENE_FORMAT_VERSION)
            throw WrongFileVersion();
        textureCount = reader.readU8();
        materialCount = reader.readU8();
        meshCount = reader.readU16();
        lightCount = reader.readU8();
        pathCount = reader.readU8();
        // The camera's eye follows path 0 and its target path 1.
        if (pathCount < 2)
            throw ContentError("path count " + str(pathCount) + ", the camera needs paths 0 and 1");
    });

    // Zero-filled and counted at once, so that the destructor releases exactly
    // what exists if a record below turns out to be malformed.
    scene.textures = new Texture[textureCount]();
    scene.textureCount = textureCount;
    scene.materials = new Material[materialCount]();
    scene.materialCount = materialCount;
    scene.meshes = new Mesh[meshCount]();
    scene.meshCount = meshCount;
    scene.lights = new Light[lightCount]();
    scene.lightCount = lightCount;
    scene.paths = new Path[pathCount]();
    scene.pathCount = pathCount;

    // Stream order matters: materials point to textures, and a mesh's vertex
    // layout depends on its material.
    for (uint32_t i = 0; i < textureCount; ++i)
        inRecord("texture", i, [&] { readTexture(reader, scene.textures[i]); });
    for (uint32_t i = 0; i < materialCount; ++i)
        inRecord("material", i, [&] { readMaterial(reader, scene, scene.materials[i]); });
    for (uint32_t i = 0; i < meshCount; ++i)
        inRecord("mesh", i, [&] { readMesh(reader, scene, scene.meshes[i]); });
    for (uint32_t i = 0; i < lightCount; ++i)
        inRecord("light", i, [&] { readLight(reader, scene, scene.lights[i]); });
    for (uint32_t i = 0; i < pathCount; ++i)
        inRecord("path", i, [&] { readPath(reader, scene.paths[i]); });
}

void loadScene(ContentReader& reader) { loadScene(reader, getScene()); }
