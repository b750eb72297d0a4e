#pragma once
// ProceduralPose: the poses of the built-in characters, worked out from the
// animator's clip name and normalised time alone (there are no bone tracks).
//
// A character is an object with an Animator whose descendants are named
// "Body", "Head", "ArmL", "ArmR", "LegL", "LegR" and optionally "Gun". Each
// part's origin sits at its joint (hips, neck, shoulders, hips of the legs),
// so a rotation about the origin swings it like a limb. LocalPose is the extra
// transform of one part, applied in the part's own frame between its rotation
// and its scale; the part's children inherit it.
//
// Clips: giants "Idle", "Walk", "Attack1" (one arm swings down), "Attack2"
// (both arms overhead, slam), "Trample" (a leg stomp), "Hit" (flinch), "Die";
// the player "Idle", "Run", "ShootIdle", "ShootRun", "ShootLeft", "ShootRight",
// "ShootBack", "Die". Looping clips repeat every normalised time unit; one-shot
// clips (attacks, trample, hit, die) hold their last pose after 1. "Die" tips
// the whole character backwards about its feet (FallDegrees) and the giant
// fades afterwards (DeathAlpha). An unknown clip is the rest pose.

#include "platform/core/Math.h"

#include <string_view>

namespace platform {

class ProceduralPose {
public:
    /// True for the part names a character is posed by.
    static bool IsPart(std::string_view name);
    /// The extra local transform of `part` in `clip` at `normalizedTime` (identity: rest pose).
    static Mat4 LocalPose(std::string_view clip, std::string_view part, float normalizedTime);
    /// How far the character has fallen backwards, in degrees (0 unless the clip is "Die").
    static float FallDegrees(std::string_view clip, float normalizedTime);
    /// A dead giant's opacity by seconds spent in "Die": 1 while it falls and lies, then down to 0
    /// before it is removed (5 s after death).
    static float DeathAlpha(float stateSeconds);
    /// True while a giant that just entered "Hit" flashes: its first ~0.1 s of real time.
    /// `stateSeconds` is clip time, which runs at the animator's `speed` (a hit slows it to 0.5).
    static bool HitFlash(std::string_view clip, float stateSeconds, float speed) {
        return clip == "Hit" && stateSeconds < 0.1f * speed;
    }
    /// The colour of a flashing renderer.
    static Vec3 FlashColor(const Vec3& rgb) { return glm::min(rgb * 1.35f + Vec3(0.35f), Vec3(1.0f)); }
};

} // namespace platform
