/*
 * Pins down the conventions and the numeric edges of the math helpers and the random source: axis
 * directions, rounding, angle precision and range ends. Rotations are compared by where they send
 * the axes, by the angle between them or by the size of their dot product, because a quaternion
 * and its negative are the same rotation. The random tests use one shared generator, so they seed
 * it first and depend on the exact number and order of draws.
 */
#include "platform/core/Math.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

using namespace platform;

namespace {

// The tolerance is absolute and per component; callers comparing angles in degrees pass a wider
// one.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, EulerAnglesFollowTheAxisConventions) {
    struct Case {
        Vec3 euler;
        Vec3 forward;
    };
    // Angles are degrees in the order pitch, yaw, roll, and unrotated forward is +Z.
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}}, // positive yaw turns forward towards +X
        {{0, -90, 0}, {-1, 0, 0}},
        {{90, 0, 0}, {0, -1, 0}}, // positive pitch looks down
        {{0, 0, 90}, {0, 0, 1}},  // roll keeps forward
    };
    for (const Case& c : cases)
        ExpectNear(EulerToQuat(c.euler) * kForward, c.forward);
    // Roll is applied first, then pitch, then yaw.
    const Quat q = EulerToQuat({30, 60, 45});
    // A quaternion product applies its right-hand factor first, so roll stands last.
    const Quat manual = AngleAxis(60, kUp) * AngleAxis(30, kRight) * AngleAxis(45, kForward);
    // The two may differ in sign and still match, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::fabs(glm::dot(q, manual)), 1.0f, 1e-5f);
    ExpectNear(QuatToEuler(q), {30, 60, 45}, 1e-2f);
}

TEST(MathTest, LookRotationPointsForwardWithWorldUp) {
    const Quat q = LookRotation({1, 0, 1});
    // The input has length of about 1.414, so this also shows that the direction need not be
    // normalized by the caller.
    ExpectNear(q * kForward, Normalized({1, 0, 1}));
    EXPECT_NEAR((q * kUp).y, 1.0f, 1e-5f);
}

TEST(MathTest, MoveTowardsNeverOvershoots) {
    EXPECT_FLOAT_EQ(MoveTowards(0.0f, 1.0f, 0.3f), 0.3f);
    // A full step would reach 1.2, so the result stops at the target.
    EXPECT_FLOAT_EQ(MoveTowards(0.9f, 1.0f, 0.3f), 1.0f);
    ExpectNear(MoveTowards(Vec3(0), Vec3(0, 0, 10), 4), {0, 0, 4});
    ExpectNear(MoveTowards(Vec3(0), Vec3(0, 0, 1), 4), {0, 0, 1});
}

TEST(MathTest, RoundingSendsHalvesToTheEvenNeighbour) {
    const std::map<double, int> cases = {{0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},  {-0.5, 0},
                                         {-1.5, -2}, {13.4, 13}, {13.6, 14}, {14.5, 14}};
    for (auto [in, out] : cases)
        EXPECT_EQ(RoundToInt(in), out) << in;
    // Values no int holds saturate; a NaN reads as 0 rather than whatever the cast leaves.
    const std::pair<double, int> outside[] = {
        {1e12, std::numeric_limits<int>::max()},
        {-1e12, std::numeric_limits<int>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (auto [in, out] : outside)
        EXPECT_EQ(RoundToInt(in), out) << in;
}

TEST(MathTest, RoundHalfEvenGivesTheNearestWholeFloatForEveryFiniteFloat) {
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // From 8388608 (2 to the 23rd) upwards a float has no fraction and must come back unchanged;
    // just below, the spacing is 0.5, so 8388607.5 is a tie and goes to the even 8388608.
    // 0.49999997 catches adding a half and flooring, since that float sum rounds up to 1. Values
    // such as 3e9 do not fit a 32-bit int, so a detour through one would fail.
    const std::pair<float, float> cases[] = {
        {0.5f, 0.0f},
        {1.5f, 2.0f},
        {2.5f, 2.0f},
        {-2.5f, -2.0f},
        {0.49999997f, 0.0f},
        {-0.4f, -0.0f},
        {1e10f, 1e10f},
        {-1e10f, -1e10f},
        {3e9f, 3e9f},
        {2147483648.0f, 2147483648.0f},
        {8388607.5f, 8388608.0f},
        {8388606.5f, 8388606.0f},
        {8388609.0f, 8388609.0f},
        {kMax, kMax},
        {-kMax, -kMax},
        {kInf, kInf},
        {1e-30f, 0.0f},
        {-1e-30f, -0.0f},
    };
    for (auto [in, out] : cases) {
        const float got = RoundHalfEven(in);
        EXPECT_EQ(got, out) << in;
        // 0 and -0 compare equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(got), std::signbit(out)) << in;
    }
    // NaN equals nothing, itself included, so it cannot be a row of the table.
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<float>::quiet_NaN())));
}

// Near +-90 degrees of pitch a float matrix loses yaw and roll; the round
// trip angle -> rotation -> angle -> rotation must still land on the same rotation.
TEST(MathTest, EulerRoundTripsStayWithinAHundredthOfADegreeNearGimbalLock) {
    for (float pitch : {89.0f, 89.2f, 89.9f, 89.99f, 90.0f, 90.01f, 90.2f, 90.8f, 91.0f, -89.2f, -90.0f,
                        -90.8f, 269.2f, 270.0f, 270.8f}) {
        for (Vec3 yawRoll : {Vec3(0, 0, 0), Vec3(0, 30, 0), Vec3(0, 30, 45), Vec3(0, -120, 170)}) {
            // The x of yawRoll is a placeholder; pitch comes from the outer loop.
            const Vec3 euler(pitch, yawRoll.y, yawRoll.z);
            const Quat q = EulerToQuat(euler);
            // Compares rotations, not angles: near the poles many yaw and roll pairs describe the
            // same rotation.
            const Quat back = EulerToQuat(QuatToEuler(q));
            EXPECT_LT(AngleBetween(q, back), 0.01f)
                << "pitch " << pitch << " yaw " << euler.y << " roll " << euler.z;
            // The same, seen on the axes (independent of AngleBetween): the
            // chord between the axes is about the angle in radians.
            EXPECT_LT(glm::length(q * kForward - back * kForward), glm::radians(0.01f)) << pitch;
            // Turning about forward leaves forward in place, so the up axis is needed to notice a
            // lost roll.
            EXPECT_LT(glm::length(q * kUp - back * kUp), glm::radians(0.01f)) << pitch;
        }
    }
}

TEST(MathTest, AngleBetweenSeesTinyRotations) {
    // At 0.001 degrees the cosine of the half angle rounds to 1 in a float, so an arc cosine of
    // the dot product would read 0.
    for (float degrees : {0.001f, 0.005f, 0.01f, 0.03f, 1.0f, 45.0f, 90.0f, 179.5f, 180.0f}) {
        for (Vec3 axis : {kUp, kRight, Vec3(1, 2, 3)}) {
            const Quat a = EulerToQuat({10, 20, 30});
            const Quat b = a * AngleAxis(degrees, axis);
            // The allowance grows with the angle: 0.0001 degrees up to 1 degree, 0.018 at 180.
            EXPECT_NEAR(AngleBetween(a, b), degrees, std::max(1e-4f, degrees * 1e-4f)) << degrees;
            EXPECT_NEAR(AngleBetween(b, a), degrees, std::max(1e-4f, degrees * 1e-4f)) << degrees;
        }
        const Vec3 v = AngleAxis(degrees, kUp) * kForward;
        EXPECT_NEAR(Angle(kForward, v), degrees, std::max(1e-3f, degrees * 1e-4f)) << degrees;
    }
    EXPECT_EQ(AngleBetween(IdentityQuat(), IdentityQuat()), 0.0f);
    EXPECT_NEAR(AngleBetween(IdentityQuat(), -IdentityQuat()), 0.0f, 1e-6f)
        << "q and -q are the same rotation";
}

TEST(MathTest, RandomRangesAndReplay) {
    Random::Seed(7);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) {
        const int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3) << "the upper bound is excluded";
        first.push_back(v);
        const float f = Random::Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        // Unlike the int range, the float range may return its upper end.
        ASSERT_LE(f, 2.0f);
    }
    // An empty int range gives back its lower bound.
    EXPECT_EQ(Random::Range(5, 5), 5);
    Random::Seed(7);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(Random::Range(0, 3), first[i]) << "a seed replays the sequence";
        // The result is unused, but the draw moves the generator on as in the first loop; without
        // it the int sequence would not line up.
        Random::Range(1.0f, 2.0f);
    }
}

TEST(MathTest, FloatRangeNeverLeavesItsEnds) {
    // With this seed the 746th draw is the top of the source's range, where
    // min + (max - min) x 1 rounds past max for these ends.
    const float lo = -82.9911575f, hi = 65.9206696f;
    Random::Seed(10694);
    // Uses up 745 draws so that the Range call below gets the 746th.
    for (int i = 0; i < 745; ++i)
        Random::Value();
    const float top = Random::Range(lo, hi);
    EXPECT_LE(top, hi);
    EXPECT_GE(top, lo);
    // Replays to the same draw and reads it raw, proving that Range above really was given the top
    // value of 1.
    Random::Seed(10694);
    for (int i = 0; i < 745; ++i)
        Random::Value();
    EXPECT_EQ(Random::Value(), 1.0f) << "the upper end is reachable";
}

} // namespace
