#include "platform/core/Math.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <utility>

using namespace platform;

namespace {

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
    const Quat manual = AngleAxis(60, kUp) * AngleAxis(30, kRight) * AngleAxis(45, kForward);
    EXPECT_NEAR(std::fabs(glm::dot(q, manual)), 1.0f, 1e-5f);
    ExpectNear(QuatToEuler(q), {30, 60, 45}, 1e-2f);
}

TEST(MathTest, LookRotationPointsForwardWithWorldUp) {
    const Quat q = LookRotation({1, 0, 1});
    ExpectNear(q * kForward, Normalized({1, 0, 1}));
    EXPECT_NEAR((q * kUp).y, 1.0f, 1e-5f);
}

TEST(MathTest, MoveTowardsNeverOvershoots) {
    EXPECT_FLOAT_EQ(MoveTowards(0.0f, 1.0f, 0.3f), 0.3f);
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
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_EQ(Random::Range(5, 5), 5);
    Random::Seed(7);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(Random::Range(0, 3), first[i]) << "a seed replays the sequence";
        Random::Range(1.0f, 2.0f);
    }
}

TEST(MathTest, FloatRangeNeverLeavesItsEnds) {
    // With this seed the 746th draw is the top of the source's range, where
    // min + (max - min) x 1 rounds past max for these ends.
    const float lo = -82.9911575f, hi = 65.9206696f;
    Random::Seed(10694);
    for (int i = 0; i < 745; ++i)
        Random::Value();
    const float top = Random::Range(lo, hi);
    EXPECT_LE(top, hi);
    EXPECT_GE(top, lo);
    Random::Seed(10694);
    for (int i = 0; i < 745; ++i)
        Random::Value();
    EXPECT_EQ(Random::Value(), 1.0f) << "the upper end is reachable";
}

} // namespace
