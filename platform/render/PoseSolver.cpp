/*
 * Works out a frame's poses once in Build, then answers matrix and look queries from the stored
 * results. Build walks the animators, storing a look per character and a pose per body part, keyed
 * by object id. WorldMatrix combines those poses down the parent chain and caches what it
 * computes, while LookOf climbs to the nearest character. Build must run again after transforms or
 * animations change, or the cached matrices go stale.
 */
#include "platform/render/PoseSolver.h"

#include "platform/animation/Animator.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/render/ProceduralPose.h"

#include <array>
#include <string>

namespace platform {
namespace {

/// A giant's controller shows giant clips; only a giant fades away after dying.
bool IsGiant(const Animator& a) {
    if (!a.Controller()) return false;
    for (const auto& s : a.Controller()->States())
        if (s.clip == "Walk" || s.clip == "Attack1" || s.clip == "Attack2" || s.clip == "Trample" ||
            s.clip == "Hit")
            return true;
    return false;
}

/// Collects the first descendant of each part name, depth first in child order;
/// `top` is true while no part was met above.
void FindParts(const SceneObject& o, bool top, std::array<const SceneObject*, 7>& found,
               std::array<bool, 7>& isTop) {
    // Slot 0 must stay "Body": Build reads the hip height from found[0].
    static const std::array<const char*, 7> kNames = {"Body", "Head", "ArmL", "ArmR", "LegL", "LegR", "Gun"};
    for (const SceneObject* child : o.Children()) {
        bool childTop = top;
        for (size_t i = 0; i < kNames.size(); ++i)
            if (!found[i] && child->Name() == kNames[i]) {
                found[i] = child;
                isTop[i] = top;
                childTop = false;
                break;
            }
        // A repeated part name is not recorded again, but it still counts as a part above its
        // children, so they are not outermost.
        if (ProceduralPose::IsPart(child->Name())) childTop = false;
        FindParts(*child, childTop, found, isTop);
    }
}

} // namespace

void PoseSolver::Build(const World& world) {
    parts_.clear();
    looks_.clear();
    memo_.clear();
    for (const Animator* a : world.FindObjectsOfType<Animator>()) {
        const std::string clip = a->CurrentClip();
        const float t = a->NormalizedTime();
        const SceneObject& root = a->Object();
        ActorLook look;
        look.flash = ProceduralPose::HitFlash(clip, a->StateTime(), a->Speed());
        // For a dying giant alpha stays 1 for 3 seconds, is 0.5 at 3.8 and reaches 0 at 4.6.
        if (clip == "Die" && IsGiant(*a)) look.alpha = ProceduralPose::DeathAlpha(a->StateTime());
        // Stored before the empty-clip check, so a character without a clip still has its own look
        // and LookOf does not climb past it to an outer one.
        looks_[Key(root.Id())] = look;
        if (clip.empty()) continue;

        std::array<const SceneObject*, 7> found{};
        std::array<bool, 7> isTop{};
        FindParts(root, true, found, isTop);
        const float fall = ProceduralPose::FallDegrees(clip, t);
        Mat4 fallWorld(1.0f);
        if (fall != 0.0f) {
            const Mat4 rootWorld = root.LocalToWorldMatrix();
            // Takes world points into the character's own space, where the feet are the origin and
            // the fall is a plain turn about X.
            const Mat4 toRoot = glm::inverse(rootWorld);
            // Turned about the feet, the body would lie half in the ground: it rises as it
            // falls by a share of its hip height (its thickness is not known, this is near).
            const float hips = found[0] ? (toRoot * Vec4(found[0]->Position(), 1.0f)).y : 0.0f;
            // With hips at 1.0 and a fall of 88 degrees, the lift is 0.18 * 1.0 * 88 / 90 = 0.176.
            const float lift = 0.18f * hips * fall / 90.0f;
            // Backwards: the top of the character moves towards its -Z.
            fallWorld = rootWorld * glm::translate(Mat4(1.0f), Vec3(0, lift, 0)) *
                        glm::rotate(Mat4(1.0f), glm::radians(-fall), Vec3(1, 0, 0)) * toRoot;
        }
        for (size_t i = 0; i < found.size(); ++i) {
            if (!found[i]) continue;
            PartPose pose;
            pose.local = ProceduralPose::LocalPose(clip, found[i]->Name(), t);
            // Inner parts get the fall through their parent's matrix; giving it to them too would
            // turn them twice.
            if (fall != 0.0f && isTop[i]) {
                pose.preWorld = fallWorld;
                pose.hasPre = true;
            }
            parts_[Key(found[i]->Id())] = pose;
        }
    }
}

bool PoseSolver::IsPosed(const SceneObject& object) const {
    return parts_.count(Key(object.Id())) != 0;
}

bool PoseSolver::UnderPosedPart(const SceneObject& object) const {
    if (parts_.empty()) return false;
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (parts_.count(Key(o->Id()))) return true;
    return false;
}

Mat4 PoseSolver::WorldMatrix(const SceneObject& object) const {
    // This also ends the recursion below: the first ancestor with no posed part at or above it
    // returns its plain matrix.
    if (!UnderPosedPart(object)) return object.LocalToWorldMatrix();
    const std::uint64_t key = Key(object.Id());
    if (auto it = memo_.find(key); it != memo_.end()) return it->second;
    const SceneObject* parent = object.Parent();
    const Mat4 parentWorld = parent ? WorldMatrix(*parent) : Mat4(1.0f);
    Mat4 local = glm::translate(Mat4(1.0f), object.LocalPosition()) * glm::mat4_cast(object.LocalRotation());
    Mat4 world;
    if (auto it = parts_.find(key); it != parts_.end()) {
        // The pose goes between rotation and scale, so it turns the part about its own joint and
        // the part's scale does not stretch the pose's offsets.
        local = local * it->second.local * glm::scale(Mat4(1.0f), object.LocalScale());
        // preWorld is a world-space matrix, so it has to stand left of the parent's.
        world = it->second.hasPre ? it->second.preWorld * parentWorld * local : parentWorld * local;
    } else {
        world = parentWorld * local * glm::scale(Mat4(1.0f), object.LocalScale());
    }
    memo_[key] = world;
    return world;
}

ActorLook PoseSolver::LookOf(const SceneObject& object) const {
    if (looks_.empty()) return {};
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (auto it = looks_.find(Key(o->Id())); it != looks_.end()) return it->second;
    return {};
}

} // namespace platform
