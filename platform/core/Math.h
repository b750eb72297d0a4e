#pragma once
// Vectors, rotations and the number rules the game relies on.
//
// Y is up, Z is forward, X is right. A positive yaw turns forward (0,0,1)
// towards (1,0,0). Euler angles are degrees and are applied roll (Z) first,
// then pitch (X), then yaw (Y): q = yaw * pitch * roll.

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};

/// A ray: an origin and a unit direction.
struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// The identity rotation.
inline Quat IdentityQuat() {
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

/// Rotation from Euler angles in degrees (x = pitch, y = yaw, z = roll), applied Z, X, then Y.
Quat EulerToQuat(const Vec3& degrees);
/// Euler angles in degrees, each in [0, 360), of a rotation; the inverse of EulerToQuat.
Vec3 QuatToEuler(const Quat& q);
/// Rotation of `degrees` about `axis` (normalised here).
Quat AngleAxis(float degrees, const Vec3& axis);
/// Rotation whose forward axis points along `forward` with `up` as up; identity for a zero vector.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
/// Angle in degrees between two rotations, in [0, 180]; accurate down to tiny angles.
float AngleBetween(const Quat& a, const Quat& b);
/// Turns `from` towards `to` by at most `maxDegrees`.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
/// Spherical interpolation, t clamped to 0..1.
Quat Slerp(const Quat& a, const Quat& b, float t);

/// Linear interpolation with t clamped to 0..1.
float Lerp(float a, float b, float t);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
/// Moves `current` towards `target` by at most `maxDelta`, never overshooting.
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float Clamp(float v, float lo, float hi);
float Clamp01(float v);
/// Angle in degrees between two vectors (0 when either is zero).
float Angle(const Vec3& a, const Vec3& b);
/// Signed angle in degrees from `from` to `to` about `axis`.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
float Distance(const Vec3& a, const Vec3& b);
/// Unit vector, or zero for a (near-)zero vector.
Vec3 Normalized(const Vec3& v);

/// Nearest integer; halves go to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
/// Values beyond int saturate; NaN gives 0.
int RoundToInt(double v);
/// The nearest whole float, halves to even, for every finite float (1e10 stays
/// 1e10; -0.4 gives -0); infinities and NaN come back unchanged.
float RoundHalfEven(float v);

/// Rotates vector `v` by `q`.
inline Vec3 Rotate(const Quat& q, const Vec3& v) {
    return q * v;
}

} // namespace platform
