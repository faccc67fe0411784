// Shading of single hits: glow, diffuse and specular terms, shadows with the
// per-light occluder cache, texel decoding and bilinear sampling.
#include <gtest/gtest.h>

#include <cmath>

#include "raytrace/ray_query.h"
#include "raytrace/shading.h"
#include "raytrace_fixture.h"

namespace {

using namespace rtfixture;

constexpr uint32_t BLOCKER = 0;
constexpr uint32_t FLOOR = 1;

// A floor triangle around the origin in z = 0 (the surface that is shaded)
// and a blocker triangle that is the only test of the tree's single leaf.
class ShadingTest : public ::testing::Test {
protected:
    ShadingTest()
    {
        allocateTriangles(scene, 2);
        scene.triangles[FLOOR] = triangleAround(0, 0, 0, 1);
        allocateNodes(scene, 1);
        placeBlocker(0, 0, 5);
        allocateLights(scene, 1);
        light().position = {0, 0, 10};
        light().colour = {1, 0.5f, 0.25f};
        primary = makeRayQuery({0, 0, 10}, {0, 0, -1}, 100000000.0f);
        primary.bestT = 10;
        primary.hitTriangle = &scene.triangles[FLOOR];
    }

    // The blocker lies in z = z around (x, y); the leaf's plane is its plane.
    void placeBlocker(float x, float y, float z)
    {
        scene.triangles[BLOCKER] = triangleAround(x, y, z, 1);
        BspNode& root = scene.nodes[0];
        delete[] root.tests;
        setPlane(root, planeZ(z));
        setTests(root, {&scene.triangles[BLOCKER]});
    }

    Light& light() { return scene.lights[0]; }
    Triangle* blocker() { return &scene.triangles[BLOCKER]; }
    SurfaceHit hitAt(Vec3 point, Vec3 normal = {0, 0, 1}) { return {point, normal, &primary}; }

    Scene scene;
    RayQuery primary;
};

TEST_F(ShadingTest, GlowMaterialShowsItsOwnColourWhateverTheLights)
{
    const Material glowing = {{5, 5, 5}, {2, 0, 0}, {7, 7, 7}, nullptr, 3, 1.0f};
    for (Vec3 lightPosition : {Vec3{0, 0, 10}, Vec3{30, 0, 10}, Vec3{0, 0, -10}}) {
        light().position = lightPosition;
        const Vec3 colour = shade(scene, hitAt({0, 0, 0}), glowing);
        EXPECT_EQ(colour, (Vec3{2, 0, 0}));
    }
    EXPECT_EQ(light().cachedOccluder, nullptr) << "a glowing material casts no shadow query";
}

// The blocker stands between the light and the hit point, so a shadow query
// would set the cache: a light that does not face the surface must not cast one.
TEST_F(ShadingTest, LightBehindOrInThePlaneAddsNothingAndCastsNoQuery)
{
    const Material lit = {{0.1f, 0.2f, 0.3f}, {1, 1, 1}, {1, 1, 1}, nullptr, 1, 0};
    const struct {
        const char* name;
        Vec3 normal;
    } cases[] = {{"surface faces away", {0, 0, -1}}, {"light in the surface's plane", {1, 0, 0}}};
    for (const auto& c : cases) {
        const Vec3 colour = shade(scene, hitAt({0, 0, 0}, c.normal), lit);
        EXPECT_EQ(colour, (Vec3{0.1f, 0.2f, 0.3f})) << c.name;
        EXPECT_EQ(light().cachedOccluder, nullptr) << c.name;
    }
}

struct LightingCase {
    const char* name;
    float diffuse;
    float specular;
    float exponent;
    Vec3 lightPosition;
    Vec3 eye;
    float expected;  // per unit of light colour, on top of the ambient 0.125
};

const LightingCase lightingCases[] = {
    {"diffuse, light overhead", 0.5f, 0, 0, {0, 0, 10}, {0, 0, 10}, 0.5f},
    {"diffuse, light at 45 degrees", 1, 0, 0, {10, 0, 10}, {0, 0, 10}, 0.70710677f},
    {"exponent 0 gives no specular", 0, 1, 0, {0, 0, 10}, {0, 0, 10}, 0},
    {"exponent 1, eye on the mirror ray", 0, 1, 1, {0, 0, 10}, {0, 0, 10}, 1},
    {"exponent 1 is max(Rn . Vn, 0)", 0, 1, 1, {0, 0, 10}, {10, 0, 10}, 0.70710677f},
    {"exponent 1, mirror ray of a slanted light", 0, 1, 1, {10, 0, 10}, {-10, 0, 10}, 1},
    {"exponent 2 is s^2 times 2", 0, 1, 2, {0, 0, 10}, {10, 0, 10}, 1.0f},
    {"exponent 3 is s^3 times 3", 0, 1, 3, {0, 0, 10}, {10, 0, 10}, 1.0606602f},
    {"negative Rn . Vn counts as 0", 0, 1, 1, {0, 0, 10}, {10, 0, -10}, 0},
};

TEST_F(ShadingTest, DiffuseAndSpecularTerms)
{
    placeBlocker(100, 100, 5);  // out of every light's way
    for (const LightingCase& c : lightingCases) {
        light().position = c.lightPosition;
        primary.origin = c.eye;
        const Material m = {{0.125f, 0.125f, 0.125f}, {c.diffuse, c.diffuse, c.diffuse},
                            {c.specular, c.specular, c.specular}, nullptr, c.exponent, 0};
        const Vec3 colour = shade(scene, hitAt({0, 0, 0}), m);
        EXPECT_NEAR(colour.x, 0.125f + c.expected, 2e-6f) << c.name;
        EXPECT_NEAR(colour.y, 0.125f + c.expected * 0.5f, 2e-6f) << c.name;
        EXPECT_NEAR(colour.z, 0.125f + c.expected * 0.25f, 2e-6f) << c.name;
    }
}

TEST_F(ShadingTest, BlockedLightAddsOnlyWhatTheShadowStrengthLeaves)
{
    const Material m = {{0.125f, 0.125f, 0.125f}, {1, 1, 1}, {0, 0, 0}, nullptr, 0, 0};
    EXPECT_EQ(shade(scene, hitAt({0, 0, 0}), m), (Vec3{0.125f, 0.125f, 0.125f}));
    EXPECT_EQ(light().cachedOccluder, blocker());

    const float saved = shadowStrength;
    shadowStrength = 0.25f;
    const Vec3 colour = shade(scene, hitAt({0, 0, 0}), m);
    shadowStrength = saved;
    EXPECT_NEAR(colour.x, 0.125f + 0.75f, 1e-6f);
    EXPECT_NEAR(colour.y, 0.125f + 0.75f * 0.5f, 1e-6f);
    EXPECT_NEAR(colour.z, 0.125f + 0.75f * 0.25f, 1e-6f);
}

TEST_F(ShadingTest, ShadowCacheIsSetByABlockedWalkAndKeptOnAMiss)
{
    EXPECT_EQ(shadowFactor(scene, hitAt({0, 0, 0}), light()), 0.0f);
    EXPECT_EQ(light().cachedOccluder, blocker());

    // Nothing blocks a point far to the side: the cached triangle misses, the
    // walk finds nothing, and the cache keeps its triangle.
    EXPECT_EQ(shadowFactor(scene, hitAt({20, 0, 0}), light()), 1.0f);
    EXPECT_EQ(light().cachedOccluder, blocker());

    // The cached triangle alone blocks, without the tree.
    Triangle cachedOnly = triangleAround(-20, 0, 5, 1);
    light().cachedOccluder = &cachedOnly;
    light().position = {-20, 0, 10};
    EXPECT_EQ(shadowFactor(scene, hitAt({-20, 0, 0}), light()), 0.0f);
    EXPECT_EQ(light().cachedOccluder, &cachedOnly);
}

// The query stops 0.9999 of the way from the light (10 units here).
TEST_F(ShadingTest, OccluderJustInFrontOfTheSurfaceCountsAsLit)
{
    const struct {
        float blockerZ;
        float expected;
    } cases[] = {{0.0005f, 1.0f}, {0.002f, 0.0f}, {9.0f, 0.0f}};
    for (const auto& c : cases) {
        placeBlocker(0, 0, c.blockerZ);
        light().cachedOccluder = nullptr;
        EXPECT_EQ(shadowFactor(scene, hitAt({0, 0, 0}), light()), c.expected) << "blocker at z = " << c.blockerZ;
        // The cache route gives the same answer as the walk.
        light().cachedOccluder = blocker();
        EXPECT_EQ(shadowFactor(scene, hitAt({0, 0, 0}), light()), c.expected) << "cached blocker at z = " << c.blockerZ;
    }
}

// A 16 x 2 texture whose texel at row r, column c has channel 0 = 16 r + c,
// channel 1 = 255 - c, channel 2 = 3 r, and junk in bits 24-31.
class TextureTest : public ::testing::Test {
protected:
    TextureTest()
    {
        texture.width = 16;
        texture.height = 2;
        texture.texels = words;
        for (uint32_t r = 0; r < 2; ++r)
            for (uint32_t c = 0; c < 16; ++c)
                words[r * 16 + c] = 0xAB000000u | ((3 * r) << 16) | ((255 - c) << 8) | (16 * r + c);
    }

    static void expectSample(const TexelSample& got, const float (&expected)[4], const char* name)
    {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got.channel[k], expected[k], 1e-6f) << name << ", channel " << k;
    }

    TexelSample mean(std::initializer_list<TexelSample> samples)
    {
        TexelSample m = {{0, 0, 0, 0}};
        for (const TexelSample& s : samples)
            for (int k = 0; k < 4; ++k)
                m.channel[k] += s.channel[k] / float(samples.size());
        return m;
    }

    uint32_t words[32];
    Texture texture{};
};

TEST_F(TextureTest, TexelDecodesTheBytesAndWraps)
{
    const TexelSample t = texel(texture, 1, 5);
    expectSample(t, {21 / 255.0f, 250 / 255.0f, 3 / 255.0f, 0}, "row 1, column 5");
    const struct {
        uint32_t row, column, sameRow, sameColumn;
    } wraps[] = {{2, 5, 0, 5}, {1, 16, 1, 0}, {3, 17, 1, 1}, {4294967295u, 0, 1, 0}};
    for (const auto& w : wraps) {
        const TexelSample a = texel(texture, w.row, w.column), b = texel(texture, w.sameRow, w.sameColumn);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(a.channel[k], b.channel[k]) << w.row << "," << w.column;
    }
    const TexelSample white = texel(Texture{words, 1, 1, {}}, 0, 0);
    EXPECT_NEAR(white.channel[1], 1.0f, 1e-6f);
}

TEST_F(TextureTest, BilinearSampling)
{
    const TexelSample t00 = texel(texture, 0, 0), t01 = texel(texture, 0, 1), t10 = texel(texture, 1, 0),
                      t11 = texel(texture, 1, 1), t015 = texel(texture, 0, 15);
    const struct {
        const char* name;
        float u, v;
        TexelSample expected;
    } cases[] = {
        {"(0, 0) is texel (0, 0) exactly", 0, 0, t00},
        {"(1.0, 0) wraps to column 0 with weight 1", 1.0f, 0, t00},
        {"half a texel along u: mean of columns 0 and 1", 0.5f / 16, 0, mean({t00, t01})},
        {"half a texel both ways: mean of four", 0.5f / 16, 0.5f / 2, mean({t00, t01, t10, t11})},
        {"last column blends with the first", 15.5f / 16, 0, mean({t015, t00})},
        {"a quarter texel down v", 0, 0.25f / 2, TexelSample{{t00.channel[0] * 0.75f + t10.channel[0] * 0.25f,
                                                             t00.channel[1] * 0.75f + t10.channel[1] * 0.25f,
                                                             t00.channel[2] * 0.75f + t10.channel[2] * 0.25f, 0}}},
    };
    for (const auto& c : cases)
        expectSample(sampleBilinear(texture, c.u, c.v), c.expected.channel, c.name);
}

TEST_F(TextureTest, TexturedHitSamplesAtTheReTestedCoordinates)
{
    Triangle floor = makeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    floor.duv1[0] = 1;  // u along e1, v along e2
    floor.duv2[1] = 1;
    Scene scene;  // no lights
    const Material glowing = {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, &texture, 0, 1.0f};
    const struct {
        const char* name;
        Vec3 origin, direction;
        TexelSample expected;
    } cases[] = {
        // u = 0.25, v = 0.5 on the 16 x 2 texture: x = 4, y = 1.
        {"re-test meets", {0.25f, 0.5f, 1}, {0, 0, -1}, texel(texture, 1, 4)},
        {"re-test fails: samples (0, 0)", {-1, 0.25f, 0}, {1, 0, 0}, texel(texture, 0, 0)},
    };
    for (const auto& c : cases) {
        RayQuery query = makeRayQuery(c.origin, c.direction, 100000000.0f);
        query.hitTriangle = &floor;
        const Vec3 colour = shade(scene, {{0.25f, 0.5f, 0}, {0, 0, 1}, &query}, glowing);
        expectSample({{colour.x, colour.y, colour.z, 0}}, c.expected.channel, c.name);
    }
}

}  // namespace
