#pragma once
// Private to platform/physics: the simulation side of colliders and bodies.
// Only this folder's .cpp files include it; nothing else sees these types.

#include "platform/physics/ColliderShape.h"

#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class PhysicsSystem;
class SceneObject;
class Collider;
class Rigidbody;

namespace detail {

/// What a simulation object stands for (kept in its user index).
enum ProxyKind : int { kProxyNone = 0, kProxyCollider = 1, kProxyBody = 2 };

/// What a collider's placement was last read from: one object of the chain
/// from the collider's own object up to its root (local values and parent).
struct TransformWatch {
    const SceneObject* object = nullptr;
    const SceneObject* parent = nullptr;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    int layer = 0; // the object's layer, kept as a mask bit on its collision object
};

/// One registered collider.
struct ColliderBody {
    PhysicsSystem* system = nullptr;
    Collider* owner = nullptr;
    std::uint32_t serial = 0; // unique per registration; names overlap pairs
    std::size_t index = 0;    // position in the system's collider list (or its list of parked ones)
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCollisionShape> shape;
    ColliderShape built; // what `shape` was built from
    bool trigger = false;
    bool inWorld = false;
    btTransform transform = btTransform::getIdentity(); // solid placement now
    // Where the motion to be swept at the next step began: the placement at
    // the last step, or where a teleport (a transform set by code) put it.
    btTransform sweepFrom = btTransform::getIdentity();
    std::vector<TransformWatch> ancestors; // what `transform` was computed from, above the object
    bool parked = false;                   // disabled: kept in the simulation with every test off (see Park)
    int filterGroup = 0;                   // the broadphase filter it had before it was parked
    int filterMask = 0;
    bool fresh = true;              // not yet through a physics step
    bool moved = false;             // moved or changed since the last physics step
    float sweepThreshold = 0.0f;    // moves longer than this are swept
    bool warnedNonFinite = false;   // logged once until the transform is sound again
    bool warnedUnsimulable = false; // left out (not in the world), logged once until it can join
};

/// One registered rigid body.
struct BodyState {
    PhysicsSystem* system = nullptr;
    Rigidbody* owner = nullptr;
    std::size_t index = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> parts;
    std::unique_ptr<btCollisionShape> placeholder; // when the object has no solid collider
    std::unique_ptr<btRigidBody> body;
    std::vector<float> signature;                    // the parts the compound was built from
    std::vector<float> partRadius;                   // per part: the radius of the largest sphere inside it
    btTransform before = btTransform::getIdentity(); // placement before this step's simulation
    bool inWorld = false;
    btTransform written = btTransform::getIdentity(); // what the last step wrote to the object
    btVector3 readVelocity{0, 0, 0};
    btVector3 readAngular{0, 0, 0};
    float builtMass = -1.0f;
    bool warnedFar = false; // beyond the simulation's reach, logged once until it is back
};

/// The enabled colliders a rigid body is made of: those on its object and on
/// its descendants, except below a descendant that has an enabled rigid body
/// of its own. Triggers included; the caller picks.
std::vector<Collider*> BodyParts(const Rigidbody& body);

inline btVector3 ToBt(const glm::vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const glm::quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

} // namespace detail
} // namespace platform
