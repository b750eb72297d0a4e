#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

constexpr float kEpsilon = 1e-6f;

float WrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0.0f;
    return d;
}

} // namespace

Quat AngleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), Normalized(axis));
}

Quat EulerToQuat(const Vec3& degrees) {
    const Quat yaw = glm::angleAxis(glm::radians(degrees.y), kUp);
    const Quat pitch = glm::angleAxis(glm::radians(degrees.x), kRight);
    const Quat roll = glm::angleAxis(glm::radians(degrees.z), kForward);
    return glm::normalize(yaw * pitch * roll);
}

Vec3 QuatToEuler(const Quat& qIn) {
    // Matrix of q = Ry * Rx * Rz; read the angles back off its entries. In
    // double: near +-90 degrees of pitch the yaw and roll entries shrink with
    // cos(pitch), and float would lose them long before the rotation really
    // is degenerate.
    const glm::dquat q = glm::normalize(glm::dquat(qIn.w, qIn.x, qIn.y, qIn.z));
    const glm::dmat3 m = glm::mat3_cast(q);
    // m[col][row]. For Ry*Rx*Rz: m[2][1] (row 1, col 2) = -sin(pitch),
    // m[2][0] = cos(pitch) sin(yaw), m[2][2] = cos(pitch) cos(yaw).
    const double sp = std::clamp(-m[2][1], -1.0, 1.0);
    const double cp = std::hypot(m[2][0], m[2][2]);
    const double pitch = std::atan2(sp, cp); // exact near +-90, where asin is not
    double yaw, roll;
    if (cp > 1e-12) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock (pitch is +-90 to double precision): fold roll into yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0.0;
    }
    return {WrapDegrees(static_cast<float>(glm::degrees(pitch))),
            WrapDegrees(static_cast<float>(glm::degrees(yaw))),
            WrapDegrees(static_cast<float>(glm::degrees(roll)))};
}

Quat LookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    const Vec3 forward = Normalized(forwardIn);
    if (glm::length(forward) < kEpsilon) return IdentityQuat();
    Vec3 right = glm::cross(upIn, forward);
    if (glm::length(right) < kEpsilon) {
        // Looking straight along up: pick any perpendicular right.
        right = glm::cross(Vec3(0, 0, 1), forward);
        if (glm::length(right) < kEpsilon) right = glm::cross(Vec3(1, 0, 0), forward);
    }
    right = glm::normalize(right);
    const Vec3 up = glm::cross(forward, right);
    glm::mat3 basis(right, up, forward); // columns: x, y, z axes
    return glm::normalize(glm::quat_cast(basis));
}

float AngleBetween(const Quat& a, const Quat& b) {
    // The rotation from a to b is r = conj(a) * b; its angle is
    // 2 atan2(|r.xyz|, |r.w|). acos of the dot product cannot tell angles
    // below about 0.04 degrees from zero in float; atan2 of the sine (the
    // cross part) and cosine (the dot) keeps them.
    const glm::dquat qa = glm::normalize(glm::dquat(a.w, a.x, a.y, a.z));
    const glm::dquat qb = glm::normalize(glm::dquat(b.w, b.x, b.y, b.z));
    const glm::dquat r = glm::conjugate(qa) * qb;
    const double s = glm::length(glm::dvec3(r.x, r.y, r.z));
    return static_cast<float>(glm::degrees(2.0 * std::atan2(s, std::fabs(r.w))));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float angle = AngleBetween(from, to);
    if (angle < 1e-4f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * Clamp01(t);
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDelta || len < kEpsilon) return target;
    return current + d / len * maxDelta;
}

float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}
float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}

float Angle(const Vec3& a, const Vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < kEpsilon || lb < kEpsilon) return 0.0f;
    // atan2 of |cross| and dot: acos of the dot loses small angles (see AngleBetween).
    const glm::dvec3 da(a), db(b);
    return static_cast<float>(glm::degrees(std::atan2(glm::length(glm::cross(da, db)), glm::dot(da, db))));
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    const float a = Angle(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -a : a;
}

float Distance(const Vec3& a, const Vec3& b) {
    return glm::length(a - b);
}

Vec3 Normalized(const Vec3& v) {
    const float len = glm::length(v);
    return len < 1e-8f ? Vec3(0.0f) : v / len;
}

namespace {

/// `v` rounded to the nearest whole number, halves to the even one (exact in double).
double HalfEven(double v) {
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff < 0.5) return f;
    if (diff > 0.5) return f + 1.0;
    return (std::fmod(f, 2.0) == 0.0) ? f : f + 1.0;
}

} // namespace

int RoundToInt(double v) {
    // Casting a value outside int (or a NaN) is undefined: saturate instead.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(HalfEven(v));
}

float RoundHalfEven(float v) {
    // From 2^23 up every float is whole already (and infinities and NaN pass
    // through); below it the rounding is exact in double. Never through int,
    // which holds only a sliver of the floats.
    if (!(std::fabs(v) < 0x1p23f)) return v;
    return std::copysign(static_cast<float>(HalfEven(v)), v); // -0.4 rounds to -0
}

} // namespace platform
