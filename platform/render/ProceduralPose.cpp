#include "platform/render/ProceduralPose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

/// A hanging limb (pointing down from its joint) swings forward by `degrees` (90: held out level).
Mat4 Limb(float degrees) {
    return glm::rotate(Mat4(1.0f), glm::radians(-degrees), Vec3(1, 0, 0));
}
/// An upright part (body, head) tips forward by `degrees`.
Mat4 Lean(float degrees) {
    return glm::rotate(Mat4(1.0f), glm::radians(degrees), Vec3(1, 0, 0));
}
/// A hanging limb swings out to the right (an upright part leans left) by `degrees`.
Mat4 Side(float degrees) {
    return glm::rotate(Mat4(1.0f), glm::radians(degrees), Vec3(0, 0, 1));
}
Mat4 Lift(float units) {
    return glm::translate(Mat4(1.0f), Vec3(0, units, 0));
}

float Loop(float t) {
    if (!std::isfinite(t)) return 0.0f;
    return t - std::floor(t);
}
float Once(float t) {
    if (!std::isfinite(t)) return 1.0f;
    return std::clamp(t, 0.0f, 1.0f);
}
float Smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}
/// Piecewise key values: `keys` are (time, value) pairs in increasing time, eased between.
template <size_t N>
float Keys(float t, const std::array<std::array<float, 2>, N>& keys) {
    if (t <= keys[0][0]) return keys[0][1];
    for (size_t i = 1; i < N; ++i)
        if (t <= keys[i][0]) {
            const float span = keys[i][0] - keys[i - 1][0];
            const float u = span > 0.0f ? (t - keys[i - 1][0]) / span : 1.0f;
            return keys[i - 1][1] + (keys[i][1] - keys[i - 1][1]) * Smooth(u);
        }
    return keys[N - 1][1];
}

enum class Part { Body, Head, ArmL, ArmR, LegL, LegR, Gun, None };

Part PartOf(std::string_view name) {
    if (name == "Body") return Part::Body;
    if (name == "Head") return Part::Head;
    if (name == "ArmL") return Part::ArmL;
    if (name == "ArmR") return Part::ArmR;
    if (name == "LegL") return Part::LegL;
    if (name == "LegR") return Part::LegR;
    if (name == "Gun") return Part::Gun;
    return Part::None;
}

/// A gait: legs and arms swing in opposition, the body bobs twice per cycle and leans forward.
Mat4 Gait(Part p, float t, float legs, float arms, float lean, float bob) {
    const float s = std::sin(2.0f * kPi * t);
    switch (p) {
    case Part::LegL:
        return Limb(legs * s);
    case Part::LegR:
        return Limb(-legs * s);
    case Part::ArmL:
        return Limb(-arms * s);
    case Part::ArmR:
        return Limb(arms * s);
    case Part::Body:
        return Lift(bob * std::abs(std::cos(2.0f * kPi * t))) * Lean(lean);
    default:
        return Mat4(1.0f);
    }
}

/// Aiming: both arms held out forward, the gun kicking back a little each cycle.
Mat4 Aim(Part p, float t) {
    switch (p) {
    case Part::ArmL:
    case Part::ArmR:
        return Limb(85.0f);
    case Part::Gun:
        return glm::translate(Mat4(1.0f), Vec3(0, 0, -0.04f * std::max(0.0f, std::sin(8.0f * kPi * t))));
    default:
        return Mat4(1.0f);
    }
}

} // namespace

bool ProceduralPose::IsPart(std::string_view name) {
    return PartOf(name) != Part::None;
}

Mat4 ProceduralPose::LocalPose(std::string_view clip, std::string_view name, float normalizedTime) {
    const Part p = PartOf(name);
    if (p == Part::None) return Mat4(1.0f);
    const float loop = Loop(normalizedTime);
    const float once = Once(normalizedTime);

    if (clip == "Idle") {
        const float b = std::sin(2.0f * kPi * loop);
        switch (p) {
        case Part::Body:
            return Lift(0.015f * b);
        case Part::Head:
            return Lean(2.0f * b);
        case Part::ArmL:
            return Side(-4.0f - 2.0f * b);
        case Part::ArmR:
            return Side(4.0f + 2.0f * b);
        default:
            return Mat4(1.0f);
        }
    }
    if (clip == "Walk") return Gait(p, loop, 25.0f, 20.0f, 4.0f, 0.04f);
    if (clip == "Run") return Gait(p, loop, 40.0f, 35.0f, 10.0f, 0.06f);
    if (clip == "ShootIdle") return Aim(p, loop);
    if (clip == "ShootRun") {
        if (p == Part::ArmL || p == Part::ArmR || p == Part::Gun) return Aim(p, loop);
        return Gait(p, loop, 40.0f, 0.0f, 6.0f, 0.05f);
    }
    if (clip == "ShootBack") {
        if (p == Part::ArmL || p == Part::ArmR || p == Part::Gun) return Aim(p, loop);
        return Gait(p, loop, 28.0f, 0.0f, -5.0f, 0.04f);
    }
    if (clip == "ShootLeft" || clip == "ShootRight") {
        if (p == Part::ArmL || p == Part::ArmR || p == Part::Gun) return Aim(p, loop);
        const float dir = clip == "ShootLeft" ? -1.0f : 1.0f; // legs reach out to that side
        const float s = std::sin(2.0f * kPi * loop);
        switch (p) {
        case Part::LegL:
            return Side(dir * 18.0f * std::max(0.0f, s));
        case Part::LegR:
            return Side(dir * 18.0f * std::max(0.0f, -s));
        case Part::Body:
            return Lift(0.04f * std::abs(s)) * Side(-dir * 6.0f);
        default:
            return Mat4(1.0f);
        }
    }
    if (clip == "Attack1") {
        // The right arm rises behind the head, then strikes down in front.
        switch (p) {
        case Part::ArmR:
            return Limb(Keys<4>(once, {{{0.0f, 0.0f}, {0.4f, 160.0f}, {0.6f, 10.0f}, {1.0f, 0.0f}}}));
        case Part::ArmL:
            return Limb(Keys<3>(once, {{{0.0f, 0.0f}, {0.5f, 20.0f}, {1.0f, 0.0f}}}));
        case Part::Body:
            return Lean(Keys<4>(once, {{{0.0f, 0.0f}, {0.4f, -6.0f}, {0.6f, 14.0f}, {1.0f, 0.0f}}}));
        default:
            return Mat4(1.0f);
        }
    }
    if (clip == "Attack2") {
        // Both arms go up overhead together, then slam down.
        switch (p) {
        case Part::ArmL:
        case Part::ArmR:
            return Limb(
                Keys<5>(once, {{{0.0f, 0.0f}, {0.45f, 170.0f}, {0.6f, 25.0f}, {0.8f, 25.0f}, {1.0f, 0.0f}}}));
        case Part::Body:
            return Lean(
                Keys<5>(once, {{{0.0f, 0.0f}, {0.45f, -10.0f}, {0.6f, 25.0f}, {0.8f, 25.0f}, {1.0f, 0.0f}}}));
        case Part::Head:
            return Lean(Keys<3>(once, {{{0.0f, 0.0f}, {0.45f, -15.0f}, {1.0f, 0.0f}}}));
        default:
            return Mat4(1.0f);
        }
    }
    if (clip == "Trample") {
        // The right leg lifts high in front, then stamps down; the arms spread for balance.
        const float spread = Keys<3>(once, {{{0.0f, 0.0f}, {0.45f, 22.0f}, {1.0f, 0.0f}}});
        switch (p) {
        case Part::LegR:
            return Limb(Keys<4>(once, {{{0.0f, 0.0f}, {0.45f, 60.0f}, {0.6f, 0.0f}, {1.0f, 0.0f}}}));
        case Part::Body:
            return Lean(Keys<4>(once, {{{0.0f, 0.0f}, {0.45f, -8.0f}, {0.6f, 6.0f}, {1.0f, 0.0f}}}));
        case Part::ArmL:
            return Side(-spread);
        case Part::ArmR:
            return Side(spread);
        default:
            return Mat4(1.0f);
        }
    }
    if (clip == "Hit") {
        const float f = std::sin(kPi * once);
        switch (p) {
        case Part::Body:
            return Lean(-14.0f * f);
        case Part::Head:
            return Lean(-18.0f * f);
        case Part::ArmL:
        case Part::ArmR:
            return Limb(-15.0f * f);
        default:
            return Mat4(1.0f);
        }
    }
    if (clip == "Die") {
        // The fall itself is FallDegrees; the limbs go slack while it lasts.
        const float f = Smooth(once);
        switch (p) {
        case Part::ArmL:
            return Side(-35.0f * f) * Limb(30.0f * f);
        case Part::ArmR:
            return Side(35.0f * f) * Limb(30.0f * f);
        case Part::Head:
            return Lean(-20.0f * f);
        default:
            return Mat4(1.0f);
        }
    }
    return Mat4(1.0f);
}

float ProceduralPose::FallDegrees(std::string_view clip, float normalizedTime) {
    if (clip != "Die") return 0.0f;
    const float x = Once(normalizedTime);
    return 88.0f * x * x; // accelerates like a toppling body
}

float ProceduralPose::DeathAlpha(float stateSeconds) {
    if (!std::isfinite(stateSeconds)) return 1.0f;
    return 1.0f - std::clamp((stateSeconds - 3.0f) / 1.6f, 0.0f, 1.0f);
}

} // namespace platform
