// The frame renderer on hand-built scenes seen from a camera at the origin
// looking along +z: pixel directions, depth, glow spheres, misses and the
// remembered triangle of a tile.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "raytrace/camera_matrix.h"
#include "post/image.h"
#include "raytrace/render_frame.h"
#include "raytrace_fixture.h"

namespace {

using namespace rtfixture;

const float h = std::sin(0.3926991f);
const Vec3 WALL_COLOUR = {0.5f, 0.25f, 0.125f};

// What a pixel held before the frame: distinct per pixel in all four channels.
Vec3 sentinelColour(uint32_t x, uint32_t y) { return {float(x), float(y), -1.0f}; }
constexpr float SENTINEL_DEPTH = -2.0f;

class RenderFrameTest : public ::testing::Test {
protected:
    RenderFrameTest()
    {
        // Side, up and forward axes are x, y and z; the eye is the origin.
        camera = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        allocateMaterials(scene, 2);
        scene.materials[0] = {{0, 0, 0}, WALL_COLOUR, {0, 0, 0}, nullptr, 0, 1.0f};
        scene.materials[1] = {{0.125f, 0.125f, 0.125f}, {1, 1, 1}, {0, 0, 0}, nullptr, 0, 0};
        allocateTriangles(scene, 1);
        allocateNodes(scene, 3);
        Image& image = *scene.renderImage;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x)
                setPixel(x, y, sentinelColour(x, y), SENTINEL_DEPTH);
    }

    void setPixel(uint32_t x, uint32_t y, Vec3 c, float depth)
    {
        float* p = scene.renderImage->pixel(x, y);
        p[0] = c.x, p[1] = c.y, p[2] = c.z, p[3] = depth;
    }

    // The one triangle as the test of the root. As a split node with two empty
    // children every crossing ray reports it; as a leaf its plane parameter must
    // also lie below bestT.
    void placeTriangle(const Triangle& triangle, Plane plane, bool asLeaf)
    {
        scene.triangles[0] = triangle;
        BspNode& root = scene.nodes[0];
        delete[] root.tests;
        setPlane(root, plane);
        setTests(root, {&scene.triangles[0]});
        root.children = asLeaf ? nullptr : &scene.nodes[1];
    }

    // A wall in z = depth covering the whole view.
    void placeWall(float depth, bool asLeaf, uint32_t material = 0)
    {
        placeTriangle(makeTriangle({-100, -100, depth}, {300, -100, depth}, {-100, 300, depth},
                                   &scene.materials[material]),
                      planeZ(depth), asLeaf);
    }

    bool untouched(uint32_t x, uint32_t y) const
    {
        const float* p = scene.renderImage->pixel(x, y);
        const Vec3 s = sentinelColour(x, y);
        return p[0] == s.x && p[1] == s.y && p[2] == s.z && p[3] == SENTINEL_DEPTH;
    }

    std::vector<std::pair<uint32_t, uint32_t>> writtenPixels() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> written;
        for (uint32_t y = 0; y < 50; ++y)
            for (uint32_t x = 0; x < 80; ++x)
                if (!untouched(x, y))
                    written.emplace_back(x, y);
        return written;
    }

    Scene scene;
    CameraMatrix camera;
};

// A tiny triangle 5 units ahead where exactly one pixel's ray should meet it.
TEST_F(RenderFrameTest, EachPixelLooksAlongItsOwnDirection)
{
    const struct {
        uint32_t x, y;
        float sx, sy;  // direction (sx, sy, 1)
    } cases[] = {
        {0, 49, -h, -h},            // sample column 0, sample row 0: the bottom left
        {79, 0, 0.975f * h, 0.96f * h},  // sample column 79, sample row 49: the top right
        {40, 24, 0, 0},             // sample column 40, sample row 25: straight along F
    };
    for (const auto& c : cases) {
        placeTriangle(triangleAround(5 * c.sx, 5 * c.sy, 5, 0.005f, &scene.materials[0]), planeZ(5), true);
        renderFrame(scene, camera);
        const auto written = writtenPixels();
        ASSERT_EQ(written.size(), 1u) << "pixel " << c.x << "," << c.y;
        EXPECT_EQ(written[0], std::make_pair(c.x, c.y));
        const float* p = scene.renderImage->pixel(c.x, c.y);
        EXPECT_EQ(p[3], 5.0f);
        EXPECT_EQ((Vec3{p[0], p[1], p[2]}), WALL_COLOUR);
        setPixel(c.x, c.y, sentinelColour(c.x, c.y), SENTINEL_DEPTH);
    }
}

// Any size: the tiles at the right and bottom edges are partial, and the view
// is widened by the aspect while the vertical half-extent stays h.
TEST_F(RenderFrameTest, OtherSizesLookThroughTheirOwnPixelsWithPartialTiles)
{
    const uint32_t width = 23, height = 13;
    const float aspect = 1.7f;
    setRenderSize(scene, width, height);
    scene.viewAspect = aspect;
    const struct {
        uint32_t x, y;
    } cases[] = {{0, 12}, {22, 0}, {21, 1}, {12, 6}, {9, 3}};
    for (const auto& c : cases) {
        const uint32_t sampleRow = height - 1 - c.y;
        const float sx = (float(c.x) * (1.0f / float(width)) * 2.0f - 1.0f) * (h * aspect);
        const float sy = (float(sampleRow) * (1.0f / float(height)) * 2.0f - 1.0f) * h;
        placeTriangle(triangleAround(5 * sx, 5 * sy, 5, 0.005f, &scene.materials[0]), planeZ(5), true);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) setPixel(x, y, sentinelColour(x, y), SENTINEL_DEPTH);
        renderFrame(scene, camera);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                ASSERT_EQ(untouched(x, y), !(x == c.x && y == c.y)) << "pixel " << x << "," << y;
        EXPECT_EQ(scene.renderImage->pixel(c.x, c.y)[3], 5.0f);
    }
    placeWall(5, false);
    renderFrame(scene, camera);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) ASSERT_EQ(scene.renderImage->pixel(x, y)[3], 5.0f) << x << "," << y;
}

TEST_F(RenderFrameTest, WallAtDepthFiveWritesFiveThroughEveryPixel)
{
    placeWall(5, false);
    renderFrame(scene, camera);
    for (uint32_t y = 0; y < 50; ++y) {
        for (uint32_t x = 0; x < 80; ++x) {
            const float* p = scene.renderImage->pixel(x, y);
            ASSERT_EQ(p[3], 5.0f) << x << "," << y;
            ASSERT_EQ((Vec3{p[0], p[1], p[2]}), WALL_COLOUR) << x << "," << y;
        }
    }
}

TEST_F(RenderFrameTest, RayThatMissesKeepsItsPixelInAllFourChannels)
{
    // The root is a zeroed empty leaf: nothing is hit at all.
    renderFrame(scene, camera);
    EXPECT_TRUE(writtenPixels().empty());

    // A wall covering only x > 0: columns up to 40 (sx <= 0) miss.
    placeTriangle(makeTriangle({0.001f, -100, 5}, {400, -100, 5}, {0.001f, 300, 5}, &scene.materials[0]),
                  planeZ(5), false);
    renderFrame(scene, camera);
    for (uint32_t y = 0; y < 50; ++y)
        for (uint32_t x = 0; x < 80; ++x)
            ASSERT_EQ(untouched(x, y), x <= 40) << x << "," << y;
}

// With the wall as a leaf, the re-test of the remembered wall lowers bestT to
// exactly the leaf's own plane parameter, which the leaf then rejects: only
// the first ray of each tile, traced without a remembered triangle, hits.
TEST_F(RenderFrameTest, RememberedTriangleIsForgottenAtEachTile)
{
    placeWall(5, true);
    renderFrame(scene, camera);
    std::vector<std::pair<uint32_t, uint32_t>> firstOfTiles;
    for (uint32_t y = 0; y < 50; ++y)
        for (uint32_t x = 0; x < 80; ++x)
            if (x % 10 == 0 && (49 - y) % 10 == 0)
                firstOfTiles.emplace_back(x, y);
    EXPECT_EQ(writtenPixels(), firstOfTiles);
}

struct GlowCase {
    const char* name;
    std::vector<std::pair<Vec3, Vec3>> lights;  // position, colour
    float depth;
    Vec3 added;
};

// Pixel (40, 24) looks along +z with |D| = 1 at a wall 20 units ahead.
TEST_F(RenderFrameTest, GlowSpheresAroundTheLights)
{
    const GlowCase cases[] = {
        {"sphere centred at 10", {{{0, 0, 10}, {1, 1, 1}}}, 7, {6, 6, 6}},
        {"sphere behind the wall", {{{0, 0, 30}, {1, 1, 1}}}, 20, {0, 0, 0}},
        {"camera inside the sphere", {{{0, 0, 1}, {1, 1, 1}}}, 20, {0, 0, 0}},
        {"sphere reaching behind the wall counts its whole chord", {{{0, 0, 19}, {1, 1, 1}}}, 16, {6, 6, 6}},
        {"ray passing the sphere off centre", {{{0, 2.4f, 10}, {1, 1, 1}}}, 8.2f, {3.6f, 3.6f, 3.6f}},
        {"second light lies beyond the first's entry", {{{0, 0, 10}, {1, 0, 0}}, {{0, 0, 12}, {0, 1, 0}}}, 7,
         {6, 0, 0}},
        {"second light's entry is nearer still", {{{0, 0, 12}, {0, 1, 0}}, {{0, 0, 10}, {1, 0, 0}}}, 7, {6, 6, 0}},
    };
    placeWall(20, false);
    for (const GlowCase& c : cases) {
        delete[] scene.lights;
        allocateLights(scene, uint32_t(c.lights.size()));
        for (size_t i = 0; i < c.lights.size(); ++i) {
            scene.lights[i].position = c.lights[i].first;
            scene.lights[i].colour = c.lights[i].second;
        }
        renderFrame(scene, camera);
        const float* p = scene.renderImage->pixel(40, 24);
        EXPECT_NEAR(p[3], c.depth, 2e-6f) << c.name;
        EXPECT_NEAR(p[0], WALL_COLOUR.x + c.added.x, 2e-6f) << c.name;
        EXPECT_NEAR(p[1], WALL_COLOUR.y + c.added.y, 2e-6f) << c.name;
        EXPECT_NEAR(p[2], WALL_COLOUR.z + c.added.z, 2e-6f) << c.name;
    }
}

// A lit wall: shading gets the hit point and the unit normal. The light
// shines on the wall's front (+z), from behind it as the camera sees it.
TEST_F(RenderFrameTest, LitSurfaceIsShadedWithTheUnitNormalAtTheHitPoint)
{
    placeWall(20, false, 1);
    allocateLights(scene, 1);
    scene.lights[0].position = {0, 0, 30};
    scene.lights[0].colour = {1, 0.5f, 0.25f};
    renderFrame(scene, camera);
    const float* p = scene.renderImage->pixel(40, 24);
    EXPECT_EQ(p[3], 20.0f);
    EXPECT_NEAR(p[0], 0.125f + 1.0f, 1e-6f);
    EXPECT_NEAR(p[1], 0.125f + 0.5f, 1e-6f);
    EXPECT_NEAR(p[2], 0.125f + 0.25f, 1e-6f);
    EXPECT_EQ(scene.lights[0].cachedOccluder, nullptr);
}

}  // namespace
