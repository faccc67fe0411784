// Path evaluation, light animation and the look-at camera matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/animation.h"
#include "scene_fixture.h"

namespace {

// A path over arrays the test owns.
struct TestPath {
    std::vector<Vec3> positions;
    std::vector<uint32_t> times;
    // The Path points into the two vectors, so this object must outlive it and neither vector may
    // grow while it is in use.
    Path path() { return Path{positions.data(), times.data(), uint32_t(times.size()), 0}; }
};

// Between any two of these keys x, y and z all change, so an axis left out of the interpolation
// shows.
const Vec3 K0 = {1, 2, 3}, K1 = {5, -2, 7}, K2 = {9, 10, -3};

// The product and the sum are done in double and rounded to float once, which keeps the expected
// value closer than the tolerance.
Vec3 towards(Vec3 a, Vec3 b, double f)
{
    return {float(a.x + (b.x - a.x) * f), float(a.y + (b.y - a.y) * f), float(a.z + (b.z - a.z) * f)};
}

void expectNear(Vec3 got, Vec3 want, float tolerance, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST(EvaluatePath, InterpolatesAndHoldsTheLastSegment)
{
    // The times below run past the end and then back to 0 on this same Path, so a result must not
    // depend on the call before it.
    TestPath keys{{K0, K1, K2}, {0, 240, 480}};
    Path path = keys.path();
    struct Case {
        float time;
        Vec3 expected;
    };
    const Case cases[] = {
        {120.0f, towards(K0, K1, 0.5)},
        {240.0f, K1},
        {479.5f, towards(K1, K2, 239.5 / 240)},
        // Past the last key the whole part is held at 479 and the fraction kept.
        {1000.25f, towards(K1, K2, 239.25 / 240)},
        {480.0f, towards(K1, K2, 239.0 / 240)},
        {0.0f, K0},
        {0.5f, towards(K0, K1, 0.5 / 240)},
    };
    // For T = 1000.25 the held time is 479.25, which is 239.25 of the 240 units from K1 to K2. K2
    // itself is therefore approached but not reached.
    for (const Case& c : cases)
        expectNear(evaluatePath(path, c.time), c.expected, 1e-5f, "T = " + std::to_string(c.time));
    // Exactly on a key the interpolation adds nothing.
    EXPECT_EQ(evaluatePath(path, 240.0f), K1);
    EXPECT_EQ(evaluatePath(path, 0.0f), K0);
}

TEST(EvaluatePath, NeverWrapsToTheFirstKey)
{
    TestPath keys{{K0, K1, K2}, {0, 240, 480}};
    Path path = keys.path();
    // Held at 479, the point is 239/240 along the last segment; the lower bound of 238/240 leaves
    // room for rounding. A wrap to K0 would give (1 - 5) / (9 - 5) = -1.
    for (float time : {480.0f, 2000.0f, 1.0e6f}) {
        Vec3 p = evaluatePath(path, time);
        float along = (p.x - K1.x) / (K2.x - K1.x);
        EXPECT_GE(along, 238.0f / 240) << "T = " << time;
        EXPECT_LT(along, 1.0f) << "T = " << time;
    }
}

TEST(EvaluatePath, KeysAtTheSameTimeAreStepped)
{
    // A step of 0 inside a path: the later of two keys at 240 wins, no division by zero.
    TestPath keys{{K0, K1, K2, K0}, {0, 240, 240, 480}};
    Path path = keys.path();
    EXPECT_EQ(evaluatePath(path, 240.0f), K2);
    // One unit earlier the first segment still applies, so the jump from K1 to K2 happens at 240
    // itself.
    expectNear(evaluatePath(path, 239.0f), towards(K0, K1, 239.0 / 240), 1e-5f, "T = 239");
    // 120 of the 240 units after the double key: half way from K2 to K0, which is (5, 6, 0).
    expectNear(evaluatePath(path, 360.0f), towards(K2, K0, 0.5), 1e-5f, "T = 360");
}

class SceneAnimation : public testing::Test {
protected:
    // The scene goes through the blob writer and the loader, and each test gets its own copy, so
    // lights moved by one test do not reach another.
    void SetUp() override { loadBlob(writeBlob(smallScene()), scene); }
    Scene scene;
};

TEST_F(SceneAnimation, LightsFollowTheirPathsAndIndexSixStandsStill)
{
    // Light 0 follows path 1 (keys 0 and 720 from (0, 0, 10) to (0, 1, 10)); light 1 has index 6.
    const Vec3 still = scene.lights[1].position;
    // The order matters: 5000 lies past the last key at 720, and 90 then goes back in time.
    for (float time : {0.0f, 360.0f, 719.0f, 5000.0f, 90.0f}) {
        updateLights(scene, time);
        Vec3 expected = evaluatePath(scene.paths[1], time);
        expectNear(scene.lights[0].position, expected, 1e-5f, "T = " + std::to_string(time));
        // Compared exactly with the position taken before the first update.
        EXPECT_EQ(scene.lights[1].position, still) << "T = " << time;
    }
    updateLights(scene, 360.0f);
    // 360 of 720 units, half of the way from y = 0 to y = 1.
    expectNear(scene.lights[0].position, Vec3{0, 0.5f, 10}, 1e-4f, "half way");
}

TEST_F(SceneAnimation, CameraLooksFromPathZeroAtPathOne)
{
    // path 0: keys (0,0,0) at 0, (10,0,0) at 240, (10,5,0) at 720
    const CameraView camera = cameraAt(scene, 480.0f);
    // 480 is half way between the keys at 240 and 720, so y is half of 5.
    expectNear(camera.eye, Vec3{10, 2.5f, 0}, 1e-4f, "eye");
    // Path 1 runs from 0 to 720, so the same time is 480/720 = 2/3 of its way.
    expectNear(camera.target, Vec3{0, 2.0f / 3.0f, 10}, 1e-4f, "target");
    CameraMatrix expected = lookAt(camera.eye, Vec3{0, 1, 0}, camera.target);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(camera.matrix.m[i], expected.m[i]) << "element " << i;
}

TEST(LookAt, AlongPlusZGivesTheIdentityAxes)
{
    // The target is 10 away, so the forward axis comes out as 1 only if it is normalised.
    CameraMatrix m = lookAt({0, 0, 0}, {0, 1, 0}, {0, 0, 10});
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-6f) << "element " << i;
    // The last row is exact.
    EXPECT_EQ(m.m[12], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(LookAt, ColumnsAreSideUpForwardAndEye)
{
    // From (1, 2, 3) towards (4, 2, -1): forward (0.6, 0, -0.8), side up x d = (-0.8, 0, -0.6).
    CameraMatrix m = lookAt({1, 2, 3}, {0, 1, 0}, {4, 2, -1});
    // Stored row by row: element 4 * row + column, with the eye in elements 3, 7 and 11. Row 0
    // holds the x of side, up, forward and eye: -0.8, 0, 0.6, 1.
    const float expected[16] = {-0.8f, 0, 0.6f, 1, 0, 1, 0, 2, -0.6f, 0, -0.8f, 3, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-6f) << "element " << i;
}

TEST(LookAt, EyeAtTheTargetGivesZeroAxesWithoutDividingByZero)
{
    // There is no direction to normalise: the axes must be exactly 0, not NaN, while the eye
    // column is still filled in.
    CameraMatrix m = lookAt({3, 4, 5}, {0, 1, 0}, {3, 4, 5});
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(m.m[4 * row + column], 0.0f) << "row " << row << " column " << column;
    EXPECT_EQ(m.m[3], 3.0f);
    EXPECT_EQ(m.m[7], 4.0f);
    EXPECT_EQ(m.m[11], 5.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(LookAt, LookingStraightUpStaysFinite)
{
    // Forward is parallel to the up vector, so their cross product, the side axis, has no length.
    CameraMatrix m = lookAt({0, 0, 0}, {0, 1, 0}, {0, 7, 0});
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m.m[i])) << "element " << i;
    EXPECT_NEAR(m.m[6], 1.0f, 1e-6f);  // forward is up
    EXPECT_EQ(m.m[0], 0.0f);           // no side axis
}

}  // namespace
