// The scene language: what a minimal scene compiles to, and a table of bad
// lines with the message each must give (file, line, object and limit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "authoring_fixture.h"

namespace {

// Pins the numbers a known scene turns into. Sizes are asserted before an element is indexed, so a
// missing record stops the test with a message and is not read past the end.
TEST(SceneLanguage, MinimalSceneCompilesToItsRecords)
{
    const CompiledScene scene = compileScene("scene.txt", minimalScene());
    ASSERT_EQ(scene.records.textures.size(), 1u);
    EXPECT_EQ(scene.records.textures[0].palette.size(), 2u);
    ASSERT_EQ(scene.records.materials.size(), 2u);
    // The index counts textures in the order they are written. 255 in the next material stands for
    // no texture, which leaves 0-254 for real ones.
    EXPECT_EQ(scene.records.materials[0].textureIndex, 0);
    EXPECT_EQ(scene.records.materials[1].textureIndex, 255);
    EXPECT_EQ(scene.records.materials[1].highlight, colourWord(15, 15, 15, 4));
    // Four floor tiles, each a mesh of its own, then the box.
    ASSERT_EQ(scene.records.meshes.size(), 5u);
    // Four corners with two coordinates each. The box wears the untextured material, so its list
    // is empty.
    EXPECT_EQ(scene.records.meshes[0].texCoords.size(), 8u);
    EXPECT_TRUE(scene.records.meshes[4].texCoords.empty());
    // Six faces of two triangles, with three indices each.
    EXPECT_EQ(scene.records.meshes[4].indices.size(), 36u);
    // meshSources runs parallel to meshes, so index 4 is the box in both. It gives a later message
    // about a mesh the line it came from.
    EXPECT_EQ(scene.meshSources[4], "scene.txt:5 box");
    ASSERT_EQ(scene.records.paths.size(), 2u);
    // One bar is 18 steps: keys every 3 steps.
    EXPECT_EQ(scene.records.paths[0].positions.size(), 7u);
    // A key on each of the 18 steps, and one more for the end: 18 / 1 + 1 = 19. The eye's path,
    // with 18 / 3 + 1 = 7, follows the same rule.
    EXPECT_EQ(scene.records.paths[1].positions.size(), 19u);
    ASSERT_EQ(scene.records.lights.size(), 1u);
    EXPECT_EQ(scene.records.lights[0].pathIndex, 0);
    // The lamp follows path 0 and was given no place of its own; its position is where that path
    // starts.
    EXPECT_TRUE(scene.records.lights[0].position == (Vec3{0, 5, -8}));
}

// The scale line goes in front because the language refuses it after a shape, path or light. It
// adds no mesh, so the box is still number 4.
TEST(SceneLanguage, WorldScaleMultipliesGeometryPathsAndLights)
{
    const CompiledScene scene = compileScene("scene.txt", "scale 2\n" + minimalScene());
    const MeshSpec& box = scene.records.meshes[4];
    // The box is 2 units wide around x 0. Its size becomes 2 x 2 = 4 and its low corner -1 x 2 =
    // -2. The eye's z goes from -8 to -16 and the lamp's y from 5 to 10.
    EXPECT_FLOAT_EQ(box.scale, 4.0f);
    EXPECT_FLOAT_EQ(box.origin.x, -2.0f);
    EXPECT_FLOAT_EQ(scene.records.paths[0].positions[0].z, -16.0f);
    EXPECT_FLOAT_EQ(scene.records.lights[0].position.y, 10.0f);
}

// The winding of a panel's first triangle, decoded as the loader does.
Vec3 firstNormal(const MeshSpec& mesh)
{
    // Looks a corner up through the index list, then turns its three bytes into a place: 0 is the
    // mesh's origin and 255 is origin + scale.
    auto at = [&](uint32_t i) {
        const uint8_t* p = &mesh.positions[3 * mesh.indices[i]];
        return Vec3{p[0] * mesh.scale / 255 + mesh.origin.x, p[1] * mesh.scale / 255 + mesh.origin.y,
                    p[2] * mesh.scale / 255 + mesh.origin.z};
    };
    // Not normalised: the direction is what counts, and the order of the three corners decides its
    // sign.
    return cross(at(1) - at(0), at(2) - at(0));
}

// A panel statement and the axis its front should point along. The axis is compared by sign, so
// its length does not matter.
struct PanelCase {
    const char* line;
    Vec3 facing;
};

TEST(SceneLanguage, PanelsFaceTheWayTheyAreDescribed)
{
    // The second floor has its corners the other way round and must still face up: which corner
    // comes first may not flip the winding. For a wall the order does matter, since left and right
    // are seen walking from the first point to the second.
    const PanelCase cases[] = {
        {"floor plain from -5,-5 to 5,5 y 0", {0, 1, 0}},
        {"floor plain from 5,5 to -5,-5 y 0", {0, 1, 0}},
        {"ceiling plain from -5,-5 to 5,5 y 9", {0, -1, 0}},
        // Walking along +z, the left is -x.
        {"wall plain from 0,0 to 0,10 y 0,4 faces left", {-1, 0, 0}},
        {"wall plain from 0,0 to 0,10 y 0,4 faces right", {1, 0, 0}},
        {"wall plain from 0,0 to 10,0 y 0,4 faces left", {0, 0, 1}},
    };
    for (const PanelCase& c : cases) {
        std::string text = minimalScene() + c.line + "\n";
        const CompiledScene scene = compileScene("scene.txt", text);
        // The panel is the last statement and has no tiles, so it is the last mesh.
        const Vec3 n = firstNormal(scene.records.meshes.back());
        EXPECT_GT(dot(n, c.facing), 0.0f) << c.line;
    }
}

TEST(SceneLanguage, SkippedTilesLeaveADoor)
{
    const std::string text = minimalScene() + "wall plain from 0,0 to 30,0 y 0,20 tiles 3,2 faces left skip 1-1,0-0\n";
    const CompiledScene scene = compileScene("scene.txt", text);
    // The fixture's 5 meshes, then 3 x 2 = 6 tiles less the one skipped.
    ASSERT_EQ(scene.records.meshes.size(), 5u + 5u);
    // No remaining tile covers the door: x 10-20, y 0-10.
    for (size_t m = 5; m < scene.records.meshes.size(); ++m) {
        const MeshSpec& tile = scene.records.meshes[m];
        // The origin is a tile's low corner, as the bytes only add to it. Tiles are 10 by 10, so
        // the skipped one, column 1 of the bottom row, would have its origin at x 10, y 0.
        const bool coversDoor = tile.origin.x >= 10 && tile.origin.x < 20 && tile.origin.y < 10;
        EXPECT_FALSE(coversDoor) << "tile at " << tile.origin.x << ", " << tile.origin.y;
    }
}

// Colours are numbered in the order they are declared, '.' 0 and 'x' 1, and the rows follow from
// the top down: "x.." gives 1, 0, 0 and ".xx" gives 0, 1, 1. In the palette 31,0,0 is the word 31,
// so the first channel sits in the lowest bits.
TEST(SceneLanguage, GridTextureKeepsRowsAndPalette)
{
    const std::string text = "texture sign grid 3 2\n"
                             "colour . 0,0,0\n"
                             "colour x 31,0,0\n"
                             "row x..\n"
                             "row .xx\n" +
                             minimalScene();
    const CompiledScene scene = compileScene("scene.txt", text);
    // The sign is written before the minimal scene, which makes it texture 0.
    const TextureSpec& sign = scene.records.textures[0];
    EXPECT_EQ(sign.width, 3);
    EXPECT_EQ(sign.height, 2);
    EXPECT_EQ(sign.palette, (std::vector<uint16_t>{0, 31}));
    EXPECT_EQ(sign.texels, (std::vector<uint8_t>{1, 0, 0, 0, 1, 1}));
}

TEST(SceneLanguage, ArcsPutKeysOnTheCircle)
{
    std::string text = minimalScene() + "path orbit\narc 0 1 centre 0,0,0 radius 10 from 0 to 90 rise 4\n";
    const CompiledScene scene = compileScene("scene.txt", text);
    // Paths 0 and 1 are the fixture's eye and target. The arc starts at angle 0, at x 10, and ends
    // at 90 degrees, at z 10, having risen 4.
    const PathSpec& orbit = scene.records.paths[2];
    EXPECT_NEAR(orbit.positions.front().x, 10.0f, 1e-4f);
    EXPECT_NEAR(orbit.positions.back().z, 10.0f, 1e-4f);
    EXPECT_NEAR(orbit.positions.back().y, 4.0f, 1e-4f);
    // Every key lies near the circle: the curve between control points
    // strays little, most where it starts and stops at rest.
    for (const Vec3& p : orbit.positions)
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 10.0f, 0.2f);
}

struct BadLine {
    const char* text;       // appended to the minimal scene (line 13 on)
    const char* expected;   // a part of the message
};

// Appends each text to a valid scene, so the refusal can come from that text alone. In a text of
// several lines the first is 13: a grid short of rows is reported there, at its 'texture' line,
// but a bad row at its own line, 15. The key at bar 4000 gives 4000 x 18 + 1 = 72001 keys. 'bar
// 100' also comes after the paths, yet its range is what must be reported.
TEST(SceneLanguage, BadLinesAreRefusedNamingLineObjectAndLimit)
{
    const BadLine cases[] = {
        {"sphere plain at 0,0,0", "scene.txt:13: sphere: missing 'radius'"},
        {"box plain at 0,0 size 1,1,1", "scene.txt:13: box: at '0,0': 3 numbers joined by commas"},
        {"box plain size 1,1,1 colour 3", "scene.txt:13: box: unknown option 'colour'"},
        {"box glass size 1,1,1", "scene.txt:13: box: no material 'glass' defined before"},
        {"box plain size 1,0,1", "size: every extent must be above 0"},
        {"cone plain", "scene.txt:13: unknown statement 'cone'"},
        {"material m lit 16,0,0", "scene.txt:13: material 'm': lit '16,0,0': channels are whole numbers 0-15"},
        {"material m glow 16", "scene.txt:13: material 'm': glow 16 outside 0-15"},
        {"material m texture wood", "material 'm': no texture 'wood' defined before"},
        {"material plain", "material 'plain' defined twice"},
        {"texture t checker 256 4 colours 0,0,0 1,1,1", "scene.txt:13: texture 't': width 256 outside 1-255"},
        {"texture t checker 4 4 colours 0,0,0", "scene.txt:13: texture 't': checker: two colours expected"},
        {"texture t checker 4 4 colours 32,0,0 0,0,0", "channels are whole numbers 0-31"},
        {"texture t grid 2 2\ncolour . 0,0,0\nrow ..", "scene.txt:13: texture 't': 1 rows for height 2"},
        {"texture t grid 2 1\ncolour . 0,0,0\nrow .x", "scene.txt:15: row: symbol 'x' has no colour"},
        {"texture t grid 3 1\ncolour . 0,0,0\nrow ..", "scene.txt:15: row: 2 symbols for width 3"},
        {"wall plain from 0,0 to 1,0 y 0,1 faces up", "wall: faces 'left' or 'right'"},
        {"wall plain from 0,0 to 4,0 y 0,1 tiles 2,1 faces left skip 2-3,0-0", "skip '2-3,0-0'"},
        {"floor plain from 0,0 to 0,5 y 0", "floor: the panel has no area"},
        {"light l colour 1,1,1", "scene.txt:13: light 'l': either 'path NAME' or 'at X,Y,Z'"},
        {"light l colour 1,1,1 path nowhere", "scene.txt:13: light 'l': no path 'nowhere'"},
        {"path eye\nkey 0 0,0,0\nkey 1 0,0,0", "scene.txt:13: path 'eye' defined twice"},
        {"path p\nkey 1 0,0,0\nkey 2 0,0,0", "scene.txt:13: path 'p': the first key must be at bar 0"},
        {"path p\nkey 0 0,0,0", "scene.txt:13: path 'p': at least two keys needed"},
        {"path p\nkey 0 0,0,0\nkey 0 1,0,0", "scene.txt:15: path 'p': key: bar 0 is not after the previous key (bar 0)"},
        {"path p\nkey 0 0,0,0\nkey 2 0,1,-10\narc 2 4 centre 0,0,0 radius 10 from -90 to 0",
         "scene.txt:16: path 'p': arc: it starts at bar 2 at 0,0,-10, not where the previous key stands then (0,1,-10): "
         "leave the key out, or move it to the arc's start"},
        {"path p\nkey 0 0,0,0\nkey 0.01 1,0,0", "path 'p': the last key falls between two key steps"},
        {"path p every 256\nkey 0 0,0,0", "scene.txt:13: path 'p': every 256 outside 1-255"},
        {"path p\nkey 0 0,0,0\nkey 4000 1,0,0", "path 'p': 72001 keys, a path holds at most 65535"},
        {"scale 2", "scale: must come before any shape, path or light"},
        {"bar 100", "bar 100 outside 240-61200"},
    };
    for (const BadLine& c : cases) {
        // The texts have no final newline, so it is added here.
        const std::string message = sceneError(minimalScene() + c.text + "\n");
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.text << "\n  gave: " << message;
    }
}

TEST(SceneLanguage, ALightCanFollowOnlyTheFirstSixPaths)
{
    // The fixture has paths 0 and 1, so p0 to p4 become 2 to 6 and p4 is the first out of reach.
    std::string text = minimalScene();
    for (int i = 0; i < 5; ++i)
        text += "path p" + std::to_string(i) + "\nkey 0 0,0,0\nkey 1 1,0,0\n";
    // Path index 6 means "stands still" in the format.
    text += "light late colour 1,1,1 path p4\n";
    EXPECT_NE(sceneError(text).find("light 'late': path 'p4' is path 6, a light can follow only paths 0-5"),
              std::string::npos)
        << sceneError(text);
}

// The names show that the first entry too many is the one refused. The fixture has 2 materials, so
// m252 is the 255th and m253 the 256th; it has 1 texture, so t253 is the 255th and t254 the 256th.
// A check made after the loop of statements could not name them.
TEST(SceneLanguage, CountLimitsOfTheFormatAreRefusedBeforeTheyOverflow)
{
    std::string materials;
    for (int i = 0; i < 256; ++i)
        materials += "material m" + std::to_string(i) + "\n";
    EXPECT_NE(sceneError(minimalScene() + materials).find("material 'm253': the format holds at most 255 materials"),
              std::string::npos);

    std::string textures;
    for (int i = 0; i < 256; ++i)
        textures += "texture t" + std::to_string(i) + " stripes 1 1 colours 0,0,0\n";
    EXPECT_NE(sceneError(minimalScene() + textures).find("texture 't254': the format holds at most 255 textures"),
              std::string::npos);

    // These two do without the fixture: a scene whose first statement uses an undefined material,
    // and one with no statements, which still gets a message.
    EXPECT_NE(sceneError("floor plain").find("no material 'plain'"), std::string::npos);
    EXPECT_NE(sceneError("").find("scene: 0 paths, the camera needs two"), std::string::npos);
}

TEST(SceneLanguage, TrianglesFlattenedByQuantisationAreDropped)
{
    // A thin sliver 1000 units long: its tip rows fold onto one byte.
    const CompiledScene scene =
        compileScene("scene.txt", minimalScene() + "sphere plain at 0,0,0 radius 100 segments 64,64\n");
    // The sphere is 200 units across, so one step of a byte is 200 / 255 = 0.78 units. Corners
    // closer than that, as near the poles, can fall on the same bytes.
    const MeshSpec& sphere = scene.records.meshes.back();
    for (size_t i = 0; i < sphere.indices.size(); i += 3) {
        const uint8_t* a = &sphere.positions[3 * sphere.indices[i]];
        const uint8_t* b = &sphere.positions[3 * sphere.indices[i + 1]];
        const uint8_t* c = &sphere.positions[3 * sphere.indices[i + 2]];
        const int e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const int e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of two edges in whole numbers: it is zero exactly when the three
        // corners lie on one line or coincide. No tolerance is needed, as differences of bytes
        // stay within 255 either way and their products fit an int.
        const bool flat = e1[1] * e2[2] == e1[2] * e2[1] && e1[2] * e2[0] == e1[0] * e2[2] &&
                          e1[0] * e2[1] == e1[1] * e2[0];
        // An ASSERT, so a broken filter is reported once and not for each triangle.
        ASSERT_FALSE(flat) << "triangle " << i / 3;
    }
    // Every vertex left is used.
    std::vector<bool> used(sphere.positions.size() / 3, false);
    // Dropping triangles can leave corners that no index points to. Marking what the indices reach
    // shows whether those were removed and the rest renumbered.
    for (uint32_t index : sphere.indices)
        used[index] = true;
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
}

}  // namespace
