// Smooth paths: the curve passes through its control points, holds still
// where a point repeats, and is sampled into keys without jumps.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/authoring/curves.h"

namespace {

float distance(Vec3 a, Vec3 b)
{
    const Vec3 d = a - b;
    return std::sqrt(dot(d, d));
}

const std::vector<ControlPoint> ZIGZAG = {
    {0, {0, 0, 0}}, {10, {10, 0, 0}}, {15, {10, 5, 10}}, {40, {-20, 5, 10}}, {42, {-20, 6, 12}}};

TEST(Curves, PassesThroughEveryControlPointAndHoldsAtTheEnds)
{
    for (const ControlPoint& p : ZIGZAG)
        EXPECT_LT(distance(curveAt(ZIGZAG, p.time), p.position), 1e-5f) << p.time;
    EXPECT_TRUE(curveAt(ZIGZAG, -5) == ZIGZAG.front().position);
    EXPECT_TRUE(curveAt(ZIGZAG, 99) == ZIGZAG.back().position);
}

TEST(Curves, SpeedChangesSmoothlyAcrossControlPoints)
{
    // Velocity just before and just after an inner control point agree.
    for (size_t i = 1; i + 1 < ZIGZAG.size(); ++i) {
        const double t = ZIGZAG[i].time, h = 1e-3;
        const Vec3 before = (curveAt(ZIGZAG, t) - curveAt(ZIGZAG, t - h)) * float(1 / h);
        const Vec3 after = (curveAt(ZIGZAG, t + h) - curveAt(ZIGZAG, t)) * float(1 / h);
        EXPECT_LT(distance(before, after), 0.05f * (1 + std::sqrt(dot(after, after)))) << "point " << i;
    }
}

TEST(Curves, ARepeatedPointHoldsStill)
{
    const std::vector<ControlPoint> hold = {{0, {0, 0, 0}}, {10, {5, 0, 0}}, {20, {5, 0, 0}}, {30, {0, 0, 9}}};
    for (double t = 10; t <= 20; t += 0.5)
        EXPECT_LT(distance(curveAt(hold, t), {5, 0, 0}), 1e-5f) << t;
}

TEST(Curves, SamplingKeepsTheSpacingAndShortensOnlyTheLastStep)
{
    const PathSpec path = samplePath(3, ZIGZAG, 4);
    EXPECT_EQ(path.id, 3);
    // 42 steps: ten steps of 4, then 2.
    ASSERT_EQ(path.positions.size(), 12u);
    ASSERT_EQ(path.steps.size(), 11u);
    for (size_t i = 0; i + 1 < path.steps.size(); ++i)
        EXPECT_EQ(path.steps[i], 4);
    EXPECT_EQ(path.steps.back(), 2);
    EXPECT_TRUE(path.positions.back() == ZIGZAG.back().position);
    // No jump: neighbouring keys are as close as the curve's speed allows.
    for (size_t i = 0; i + 1 < path.positions.size(); ++i)
        EXPECT_LT(distance(path.positions[i], path.positions[i + 1]), 12.0f) << "key " << i;
}

}  // namespace
