#pragma once
// PoseSolver: the draw matrices of a frame with the characters posed
// (ProceduralPose.h), and the per-character colour effects (the hit flash, a
// dead giant's fade). Rendering reads the scene only: the solver keeps its
// results to itself and never changes a transform.
//
//   PoseSolver poses;
//   poses.Build(world);                   // once per frame, after the animation update
//   Mat4 m = poses.WorldMatrix(object);   // any object: posed, or LocalToWorldMatrix
//   ActorLook look = poses.LookOf(object); // the flash / fade of its character
//
// For each Animator on an active object, the first descendant of each part
// name ("Body", "Head", "ArmL", "ArmR", "LegL", "LegR", "Gun") is posed: its
// local matrix becomes position x rotation x pose x scale, and every object
// below it inherits that. During "Die" the outermost parts (those with no
// posed part above them) also turn backwards about the character's feet
// (the Animator object's origin and X axis), rising a little so the body
// comes to lie on the ground. Objects outside any posed part
// (a blob shadow, a health bar holder) keep their plain world matrix.
// Results are valid until the next Build. Main thread only.

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <unordered_map>

namespace platform {

class SceneObject;
class World;

/// How a character's renderers are tinted this frame.
struct ActorLook {
    bool flash = false; ///< just hit: drawn brighter
    float alpha = 1.0f; ///< multiplies the material's alpha (a dead giant fading out)
};

class PoseSolver {
public:
    /// Poses every character of `world` for this frame (forgets the last frame's).
    void Build(const World& world);
    /// The object's draw matrix: its LocalToWorldMatrix with the poses above it applied.
    Mat4 WorldMatrix(const SceneObject& object) const;
    /// The look of the character the object belongs to (the nearest Animator above it, or itself).
    ActorLook LookOf(const SceneObject& object) const;
    /// True when `object` is a posed part this frame.
    bool IsPosed(const SceneObject& object) const;
    /// Posed parts this frame.
    int PosedCount() const { return static_cast<int>(parts_.size()); }

private:
    struct PartPose {
        Mat4 local{1.0f};    ///< between rotation and scale
        Mat4 preWorld{1.0f}; ///< applied in world space before the parent's matrix (the fall)
        bool hasPre = false;
    };
    static std::uint64_t Key(ObjectId id) { return (std::uint64_t{id.generation} << 32) | id.index; }
    bool UnderPosedPart(const SceneObject& object) const;

    std::unordered_map<std::uint64_t, PartPose> parts_;
    std::unordered_map<std::uint64_t, ActorLook> looks_; // by Animator object
    mutable std::unordered_map<std::uint64_t, Mat4> memo_;
};

} // namespace platform
