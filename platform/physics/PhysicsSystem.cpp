// PhysicsSystem on the rigid-body library.
//
// Index:
//   [SECTION] Simulation world and pair filter
//   [SECTION] Colliders
//   [SECTION] Rigid bodies
//   [SECTION] Physics step and trigger contacts
//   [SECTION] Ray casts
//   [SECTION] Character moves
//
// Every collider is a kinematic collision object. Pairs are only formed where
// they matter (see PairWanted): collider pairs with a trigger, for contacts,
// and a simulated body against the solid colliders of other objects. A
// collider that did not move since the last step is put to sleep for the
// step, so two resting colliders cost nothing and their last contact stays
// valid; a moved one is awake and its pairs are recomputed.

#include "platform/physics/PhysicsSystem.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsInternals.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace platform {

using detail::BodyState;
using detail::ColliderBody;
using detail::ToBt;
using detail::ToGlm;

namespace {

ColliderBody* ColliderOf(const btCollisionObject* co) {
    if (!co || co->getUserIndex() != detail::kProxyCollider) return nullptr;
    return static_cast<ColliderBody*>(co->getUserPointer());
}

BodyState* BodyOf(const btCollisionObject* co) {
    if (!co || co->getUserIndex() != detail::kProxyBody) return nullptr;
    return static_cast<BodyState*>(co->getUserPointer());
}

const btCollisionObject* ObjectOf(const btBroadphaseProxy* proxy) {
    return static_cast<const btCollisionObject*>(proxy->m_clientObject);
}

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

bool SameOrBelow(const SceneObject& candidate, const SceneObject& root) {
    return &candidate == &root || candidate.IsChildOf(root);
}

bool Near(float a, float b) {
    return std::abs(a - b) <= 1e-5f * std::max(1.0f, std::abs(a));
}
bool Near(const Vec3& a, const Vec3& b) {
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

bool SameSolid(const ColliderShape& a, const ColliderShape& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case ColliderShape::Kind::Box:
        return Near(a.halfExtents, b.halfExtents);
    case ColliderShape::Kind::Sphere:
        return Near(a.radius, b.radius);
    case ColliderShape::Kind::Capsule:
        return Near(a.radius, b.radius) && Near(a.height, b.height);
    }
    return false;
}

bool SameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

constexpr float kMinExtent = 1e-4f;
constexpr float kDefaultMargin = 0.04f;

/// A shape for `s`, in the solid's own frame (centre at the origin).
std::unique_ptr<btConvexShape> MakeShape(const ColliderShape& s) {
    switch (s.kind) {
    case ColliderShape::Kind::Box: {
        const btVector3 half = ToBt(glm::max(s.halfExtents, Vec3(kMinExtent)));
        auto box = std::make_unique<btBoxShape>(half);
        // The box keeps its outer size; a thin box needs a thinner margin.
        box->setMargin(std::min(kDefaultMargin, 0.25f * half.minAxis() * 2.0f));
        return box;
    }
    case ColliderShape::Kind::Sphere:
        return std::make_unique<btSphereShape>(std::max(s.radius, kMinExtent));
    case ColliderShape::Kind::Capsule: {
        const float r = std::max(s.radius, kMinExtent);
        return std::make_unique<btCapsuleShape>(r, std::max(0.0f, s.height - 2.0f * r));
    }
    }
    return nullptr;
}

float SweepThreshold(const ColliderShape& s) {
    switch (s.kind) {
    case ColliderShape::Kind::Box:
        return std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
    case ColliderShape::Kind::Sphere:
    case ColliderShape::Kind::Capsule:
        return s.radius;
    }
    return 0.0f;
}

bool IsFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFinite(const ColliderShape& s) {
    return IsFinite(s.center) && IsFinite(s.halfExtents) && std::isfinite(s.radius) &&
           std::isfinite(s.height) && std::isfinite(s.rotation.w) &&
           IsFinite(Vec3(s.rotation.x, s.rotation.y, s.rotation.z));
}

// The farthest a solid may reach from the origin, and the largest it may be. Beyond them the
// broadphase's bounds arithmetic breaks down (a scale of 1e23 corrupted its heap); no level comes
// near them.
constexpr float kMaxReach = 1e5f;

/// Why the simulation cannot hold the (finite) solid `s`, or null when it can. A flat solid has
/// no inside to collide with, and a mirrored one cannot be placed by a rotation.
const char* Unsimulable(const ColliderShape& s) {
    if (!s.positive) return "a size or scale that is not above 0";
    const Vec3 c = glm::abs(s.center);
    if (std::max({c.x, c.y, c.z}) > kMaxReach) return "more than 100000 units from the origin";
    float size = 0.0f;
    switch (s.kind) {
    case ColliderShape::Kind::Box:
        size = 2.0f * std::max({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
        break;
    case ColliderShape::Kind::Sphere:
        size = 2.0f * s.radius;
        break;
    case ColliderShape::Kind::Capsule:
        size = std::max(2.0f * s.radius, s.height);
        break;
    }
    if (size > kMaxReach) return "larger than 100000 units";
    return nullptr;
}

/// A stand-in for a solid that cannot be placed yet (rebuilt once it can).
ColliderShape Sanitised(ColliderShape s) {
    s.center = Vec3(0.0f);
    s.rotation = IdentityQuat();
    s.halfExtents = Vec3(0.5f);
    s.radius = 0.5f;
    s.height = 2.0f;
    return s;
}

btTransform Placement(const ColliderShape& s) {
    return btTransform(ToBt(s.rotation), ToBt(s.center));
}

/// Which pairs the broadphase keeps: collider pairs of different objects with
/// a trigger among them, and a simulated body against solid colliders that
/// are not its own.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const btCollisionObject* a = ObjectOf(p0);
        const btCollisionObject* b = ObjectOf(p1);
        ColliderBody* ca = ColliderOf(a);
        ColliderBody* cb = ColliderOf(b);
        if (ca && cb) return (ca->trigger || cb->trigger) && &ca->owner->Object() != &cb->owner->Object();
        BodyState* body = BodyOf(a) ? BodyOf(a) : BodyOf(b);
        ColliderBody* col = ca ? ca : cb;
        if (!body || !col) return false;
        return !col->trigger && !SameOrBelow(col->owner->Object(), body->owner->Object());
    }
};

/// The nearest solid collider of another object a fast body's swept sphere
/// runs into, ignoring surfaces it moves away from or along.
struct FastBodySweep : btCollisionWorld::ClosestConvexResultCallback {
    const SceneObject* self;
    btVector3 motion;
    FastBodySweep(const btVector3& from, const btVector3& to, const SceneObject* bodyObject)
        : ClosestConvexResultCallback(from, to), self(bodyObject), motion(to - from) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderBody* c = ColliderOf(ObjectOf(proxy));
        return c && !c->trigger && !SameOrBelow(c->owner->Object(), *self);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(motion) >= 0.0f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] Simulation world and pair filter

struct PhysicsSystem::Impl {
    struct Contact {
        std::uint64_t key;
        Ref<Collider> a, b;
        std::uint32_t serialA, serialB;
    };

    World* world = nullptr;
    PhysicsSystem* owner = nullptr;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    PairFilter filter;
    btVector3 gravity{0.0f, -9.81f, 0.0f};

    std::vector<std::unique_ptr<ColliderBody>> colliders;
    // What each collider's placement was read from (its own object), by
    // collider index: kept apart so that the check before every query walks
    // one flat array.
    std::vector<detail::TransformWatch> watched;
    std::vector<std::unique_ptr<BodyState>> bodies;
    // Pairs overlapping at the last step, sorted. This and the scratch lists
    // below are reused from step to step, so a step in a steady scene (a
    // pooled bullet flying, hitting, coming back) allocates nothing.
    std::vector<std::uint64_t> overlaps;
    std::vector<Contact> pending;     // overlaps that began, waiting for dispatch
    std::vector<Contact> dispatching; // the ones AfterPhysicsStep is calling out
    std::vector<std::uint64_t> nowPairs;
    std::vector<std::uint64_t> beganPairs;
    std::vector<std::pair<std::uint32_t, ColliderBody*>> bySerial;
    // Of the contact being dispatched: each component once, and whether it hears about side b.
    std::vector<std::pair<Ref<Component>, bool>> receivers;
    // Registrations whose collider or body went: reused by the next one, with
    // their collision object and shape, so a pooled object's every launch
    // does not allocate them again.
    static constexpr std::size_t kSpares = 64;
    std::vector<std::unique_ptr<ColliderBody>> spareColliders;
    // Disabled colliders' solids, still in the simulation but out of every
    // test, so that enabling one again (a pooled bullet taken again) makes
    // no broadphase entry anew; at most kParked, beyond that a disabled
    // collider leaves the simulation.
    static constexpr std::size_t kParked = 256;
    std::vector<std::unique_ptr<ColliderBody>> parked;
    std::vector<std::unique_ptr<BodyState>> spareBodies;
    std::uint32_t nextSerial = 1;
    // Registered since the last full sync: their settings are usually filled
    // in right after AddComponent, so every query brings them up to date.
    std::vector<Collider*> newcomers;

    std::size_t treeChanges = 0; // colliders joined or left since the tree was last rebuilt
    // The world's scene change count when every collider's placement was last
    // known to match its object (World::SceneChanges): while it stands still,
    // a query need not look at any collider's transform.
    std::uint64_t cleanAt = 0;
    bool cleanKnown = false;
    bool synced = false;
    std::uint64_t syncedFrame = 0;
    std::uint64_t syncedStep = 0;

    Impl() {
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                             config.get());
        dynamics->setGravity(gravity);
        dynamics->getPairCache()->setOverlapFilterCallback(&filter);
        // Only awake (moved) solids get their bounds refreshed by the step.
        dynamics->setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        for (auto& b : bodies) {
            if (b->inWorld) dynamics->removeRigidBody(b->body.get());
            b->owner->state_ = nullptr;
        }
        for (auto& c : colliders) {
            if (c->inWorld) dynamics->removeCollisionObject(c->object.get());
            c->owner->body_ = nullptr;
        }
        for (auto& c : parked) {
            if (c->inWorld) dynamics->removeCollisionObject(c->object.get());
            c->owner->parked_ = nullptr;
        }
    }

    /// Takes `b` out of every test while its solid stays in the simulation:
    /// its collision object no longer names a collider (so every callback of
    /// the engine passes it by), its layer bit and broadphase filter are
    /// cleared (so a raw Bullet cast passes it by too), the pairs it was in
    /// go and it stops being simulated.
    void Park(ColliderBody& b) {
        b.parked = true;
        btCollisionObject& co = *b.object;
        co.setUserIndex(detail::kProxyNone);
        co.setUserIndex2(0);
        if (btBroadphaseProxy* proxy = co.getBroadphaseHandle()) {
            b.filterGroup = proxy->m_collisionFilterGroup;
            b.filterMask = proxy->m_collisionFilterMask;
            proxy->m_collisionFilterGroup = 0;
            proxy->m_collisionFilterMask = 0;
            broadphase->getOverlappingPairCache()->removeOverlappingPairsContainingProxy(proxy,
                                                                                         dispatcher.get());
        }
        co.forceActivationState(DISABLE_SIMULATION);
    }

    /// Turns the tests of a parked `b` back on, its solid placed for `s`
    /// (a teleport: nothing between the old place and the new one is touched).
    void Unpark(ColliderBody& b, const ColliderShape& s) {
        b.parked = false;
        btCollisionObject& co = *b.object;
        co.setUserIndex(detail::kProxyCollider);
        co.setUserPointer(&b);
        if (btBroadphaseProxy* proxy = co.getBroadphaseHandle()) {
            proxy->m_collisionFilterGroup = b.filterGroup;
            proxy->m_collisionFilterMask = b.filterMask;
        }
        ReadLayer(b);
        b.transform = Placement(s);
        b.sweepFrom = b.transform;
        co.setWorldTransform(b.transform);
        co.forceActivationState(ACTIVE_TAG);
        dynamics->updateSingleAabb(&co);
        b.moved = true;
    }

    // --- Colliders --------------------------------------------------------
    void AddToWorld(ColliderBody& b) {
        dynamics->addCollisionObject(b.object.get());
        b.inWorld = true;
        ++treeChanges;
    }
    void RemoveFromWorld(ColliderBody& b) {
        if (b.inWorld) {
            dynamics->removeCollisionObject(b.object.get());
            ++treeChanges;
        }
        b.inWorld = false;
    }

    /// (Re)builds the collision object of `b` for the solid `s`. A rebuilt
    /// solid (new size, trigger flag) is never swept from its old placement.
    void Build(ColliderBody& b, const ColliderShape& s) {
        RemoveFromWorld(b);
        // The same solid keeps its shape (a trigger flag changed, or a reused registration).
        if (!b.shape || !SameSolid(s, b.built)) b.shape = MakeShape(s);
        b.built = s;
        b.trigger = b.owner->isTrigger;
        b.sweepThreshold = SweepThreshold(s);
        if (!b.object) b.object = std::make_unique<btCollisionObject>();
        btCollisionObject& co = *b.object;
        co.setCollisionShape(b.shape.get());
        int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        co.setCollisionFlags(flags);
        co.setUserIndex(detail::kProxyCollider);
        co.setUserPointer(&b);
        ReadLayer(b);
        b.transform = Placement(s);
        b.sweepFrom = b.transform;
        co.setWorldTransform(b.transform);
        co.forceActivationState(ACTIVE_TAG);
        b.moved = true;
        AddToWorld(b);
    }

    static detail::TransformWatch WatchOf(const SceneObject& o) {
        return {&o, o.Parent(), o.LocalPosition(), o.LocalRotation(), o.LocalScale(), o.Layer()};
    }
    static bool Differs(const detail::TransformWatch& w) {
        const SceneObject& o = *w.object;
        // Bitwise, so that a NaN left in a transform is not taken for a new move every time.
        const Vec3 p = o.LocalPosition(), sc = o.LocalScale();
        const Quat q = o.LocalRotation();
        return std::memcmp(&p, &w.position, sizeof p) != 0 || std::memcmp(&q, &w.rotation, sizeof q) != 0 ||
               std::memcmp(&sc, &w.scale, sizeof sc) != 0 || o.Parent() != w.parent || o.Layer() != w.layer;
    }

    /// Remembers the transforms the placement of `b` was computed from.
    void Watch(ColliderBody& b) {
        detail::TransformWatch& own = watched[b.index];
        own = WatchOf(b.owner->Object());
        b.ancestors.clear();
        for (const SceneObject* o = own.parent; o; o = b.ancestors.back().parent)
            b.ancestors.push_back(WatchOf(*o));
    }

    /// True when the object of collider `i` or one of its ancestors changed
    /// its local transform or parent (or the object its layer) since the last Watch. Walking up stops
    /// at the first change, so an ancestor is only read while it is still the
    /// live parent of the object below it.
    bool TransformChanged(std::size_t i) const {
        const detail::TransformWatch& own = watched[i];
        if (!own.object || Differs(own)) return true;
        if (!own.parent) return false;
        for (const detail::TransformWatch& w : colliders[i]->ancestors)
            if (Differs(w)) return true;
        return false;
    }

    /// False (after one error line) when the object's transform holds a NaN
    /// or an infinity: the solid then stays where it was, so the broadphase
    /// tree is never fed a non-finite box.
    static bool Usable(ColliderBody& b, const ColliderShape& s) {
        const bool finite = IsFinite(s);
        if (!finite && !b.warnedNonFinite)
            Log::Error("physics: the collider of \"" + b.owner->Object().Name() +
                       "\" has a non-finite position, rotation or size; it stays where it was");
        b.warnedNonFinite = !finite;
        return finite;
    }

    /// False (after one error line per episode) when the simulation cannot hold the finite solid
    /// `s`: the collider is then left out of the world (see Sync) until it can.
    static bool Simulable(ColliderBody& b, const ColliderShape& s) {
        const char* why = Unsimulable(s);
        if (why && !b.warnedUnsimulable)
            Log::Error("physics: the collider of \"" + b.owner->Object().Name() + "\" cannot be simulated (" +
                       why + "); it is left out until it can be");
        b.warnedUnsimulable = why != nullptr;
        return why == nullptr;
    }

    /// How a solid came to its new placement.
    enum class Motion {
        Teleport, // set by code: nothing on the way is touched
        Swept,    // moved by the simulation, a controller move or MovePosition
    };

    /// Brings the solid of `b` to its object's transform and settings.
    /// Keeps the object's layer as a mask bit on its collision object, where
    /// casts test it without reaching the scene object (three dependent
    /// reads per candidate, cache misses in a large world). A layer change
    /// counts as a scene change, so a cast reads layers again after one.
    static void ReadLayer(ColliderBody& b) {
        if (b.object)
            b.object->setUserIndex2(
                static_cast<int>(1u << (static_cast<unsigned>(b.owner->Object().Layer()) & 31u)));
    }

    void Sync(ColliderBody& b, Motion motion = Motion::Teleport) {
        ReadLayer(b);
        const ColliderShape s = b.owner->WorldShape();
        if (!Usable(b, s)) return;
        Watch(b);
        if (!Simulable(b, s)) {
            RemoveFromWorld(b); // no ray, contact, body or controller sees it
            return;
        }
        if (!b.inWorld || b.owner->isTrigger != b.trigger || !SameSolid(s, b.built)) {
            // One that was left out joins where it now stands, never swept from before.
            const bool joining = !b.inWorld;
            const btTransform from = b.sweepFrom;
            Build(b, s);
            if (motion == Motion::Swept && !joining) b.sweepFrom = from;
            return;
        }
        const btTransform t = Placement(s);
        if (SameTransform(t, b.transform)) return;
        b.transform = t;
        if (motion == Motion::Teleport) b.sweepFrom = t;
        b.object->setWorldTransform(t);
        dynamics->updateSingleAabb(b.object.get());
        b.moved = true;
    }

    /// The object carrying the body a collider on `o` is part of: the nearest of `o` and its
    /// ancestors with an enabled rigid body (as Rigidbody makes its solid of them), or null.
    static SceneObject* BodyObjectOf(SceneObject& o) {
        for (SceneObject* at = &o; at; at = at->Parent()) {
            const Rigidbody* body = at->GetComponent<Rigidbody>();
            if (body && body->IsActiveAndEnabled()) return at;
        }
        return nullptr;
    }

    /// Syncs every collider on `root` and below it: they were moved along
    /// with it by `motion`.
    void SyncBelow(SceneObject& root, Motion motion) {
        ForEachColliderBelow(root, [&](Collider& c) {
            if (c.body_ && c.body_->system == owner) Sync(*c.body_, motion);
        });
    }

    /// Every collider on `root` and below it on active objects (as
    /// GetComponentsInChildren finds them), walked without building a list:
    /// this runs at every move of a body or controller.
    template <class Visit>
    static void ForEachColliderBelow(SceneObject& root, Visit&& visit) {
        if (!root.ActiveInHierarchy() && !root.IsTemplate()) return;
        for (const auto& c : root.Components())
            if (c && !c->IsDestroyed())
                if (auto* collider = dynamic_cast<Collider*>(c.get())) visit(*collider);
        for (int i = 0; i < root.ChildCount(); ++i)
            if (SceneObject* child = root.Child(i)) ForEachColliderBelow(*child, visit);
    }

    /// Syncs the colliders on `root` and below it whose transform was set by
    /// code since they were last read (teleports).
    void SyncChangedBelow(SceneObject& root) {
        ForEachColliderBelow(root, [&](Collider& c) {
            if (c.body_ && c.body_->system == owner && TransformChanged(c.body_->index)) Sync(*c.body_);
        });
    }

    void SyncAll() {
        for (auto& c : colliders)
            Sync(*c);
        newcomers.clear();
        // Many joins and leaves leave the broadphase tree lopsided (a pooled
        // bullet joins and leaves at every shot): rebuild it once they add up
        // to a quarter of the world, so casts stay as fast as in a new world.
        if (treeChanges >= 16 && treeChanges >= colliders.size() / 4) {
            broadphase->optimize();
            treeChanges = 0;
        }
        synced = true;
        if (world) {
            syncedFrame = world->Time().frameCount;
            syncedStep = world->Time().physicsStepCount;
        }
        MarkClean();
    }

    /// True when no transform of the world changed since every placement was read.
    bool Clean() const { return world && cleanKnown && world->SceneChanges() == cleanAt; }
    void MarkClean() {
        cleanKnown = world != nullptr;
        if (world) cleanAt = world->SceneChanges();
    }

    /// Runs `move`, which moves an object and syncs every collider on and
    /// below it: if the placements were all up to date before, they still are.
    template <class Move>
    void MoveKeepingClean(Move move) {
        const bool clean = Clean();
        move();
        if (clean) MarkClean();
    }

    /// Before every query. The first one of each frame and physics step
    /// reads every collider (settings included); later ones re-read only the
    /// colliders whose object or an ancestor was moved, turned, scaled or
    /// re-parented since, and the newly registered ones.
    void EnsureSynced() {
        if (synced && world && syncedFrame == world->Time().frameCount &&
            syncedStep == world->Time().physicsStepCount) {
            for (Collider* c : newcomers)
                Sync(*c->body_);
            // Nothing moved anywhere since the placements were read: done.
            if (Clean()) return;
            // Something moved: look at every collider's object (a few
            // nanoseconds each) for the ones that did.
            for (std::size_t i = 0; i < colliders.size(); ++i)
                if (TransformChanged(i)) Sync(*colliders[i]); // a layer change counts as one
            MarkClean();
            return;
        }
        SyncAll();
    }

    void Forget(std::uint32_t serial) {
        std::erase_if(overlaps, [serial](std::uint64_t key) { // stays sorted
            return static_cast<std::uint32_t>(key >> 32) == serial ||
                   static_cast<std::uint32_t>(key) == serial;
        });
    }

    // --- Rigid bodies -----------------------------------------------------
    void RemoveBody(BodyState& b) {
        if (b.inWorld) dynamics->removeRigidBody(b.body.get());
        b.inWorld = false;
    }

    /// The solid parts of the body: enabled non-trigger colliders of its object
    /// and its children (detail::BodyParts), relative to the object's position
    /// and rotation, as one compound shape.
    void RebuildCompoundIfNeeded(BodyState& b) {
        SceneObject& o = b.owner->Object();
        const Vec3 origin = o.Position();
        const Quat inv = glm::inverse(o.Rotation());
        std::vector<float> sig;
        std::vector<std::pair<ColliderShape, Collider*>> parts;
        for (Collider* c : detail::BodyParts(*b.owner)) {
            if (!c->IsRegistered() || c->isTrigger) continue;
            ColliderShape s = c->WorldShape();
            // The collider's own sync says why in its one line.
            if (!IsFinite(s) || Unsimulable(s)) continue;
            s.center = inv * (s.center - origin);
            s.rotation = glm::normalize(inv * s.rotation);
            sig.insert(sig.end(), {static_cast<float>(s.kind), s.center.x, s.center.y, s.center.z,
                                   s.rotation.w, s.rotation.x, s.rotation.y, s.rotation.z, s.halfExtents.x,
                                   s.halfExtents.y, s.halfExtents.z, s.radius, s.height});
            parts.emplace_back(s, c);
        }
        if (b.body && sig.size() == b.signature.size()) {
            bool same = true;
            for (size_t i = 0; i < sig.size() && same; ++i)
                same = Near(sig[i], b.signature[i]);
            if (same) return;
        }
        const bool wasIn = b.inWorld;
        RemoveBody(b);
        b.signature = std::move(sig);
        b.parts.clear();
        b.partRadius.clear();
        b.compound = std::make_unique<btCompoundShape>();
        for (auto& [s, c] : parts) {
            b.partRadius.push_back(SweepThreshold(s));
            std::unique_ptr<btConvexShape> shape = MakeShape(s);
            b.compound->addChildShape(Placement(s), shape.get());
            b.parts.push_back(std::move(shape));
        }
        btCollisionShape* shape = b.compound.get();
        int flags = 0;
        if (parts.empty()) {
            // Nothing solid: the body still falls and takes forces, touching nothing.
            if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
            shape = b.placeholder.get();
            flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
        }
        if (!b.body) {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape);
            b.body = std::make_unique<btRigidBody>(info);
            b.body->setUserIndex(detail::kProxyBody);
            b.body->setUserPointer(&b);
            b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        } else {
            b.body->setCollisionShape(shape);
        }
        b.body->setCollisionFlags(flags);
        b.builtMass = -1.0f;
        if (wasIn) {
            dynamics->addRigidBody(b.body.get());
            b.inWorld = true;
        }
    }

    void PrepareBody(BodyState& b, float dt) {
        Rigidbody& rb = *b.owner;
        if (rb.isKinematic) {
            RemoveBody(b);
            rb.pendingForce_ = Vec3(0.0f);
            rb.pendingAcceleration_ = Vec3(0.0f);
            return;
        }
        SceneObject& o = rb.Object();
        const Quat q = o.Rotation();
        if (!IsFinite(o.Position()) || !IsFinite(Vec3(q.x, q.y, q.z)) || !std::isfinite(q.w) ||
            !IsFinite(rb.velocity) || !IsFinite(rb.angularVelocity)) {
            RemoveBody(b); // not simulated until its object is sound again
            return;
        }
        const Vec3 reach = glm::abs(o.Position());
        const bool far = std::max({reach.x, reach.y, reach.z}) > kMaxReach;
        if (far && !b.warnedFar)
            Log::Error("physics: the rigid body of \"" + o.Name() +
                       "\" is more than 100000 units from the origin; it is not simulated until it is back");
        b.warnedFar = far;
        if (far) {
            RemoveBody(b);
            return;
        }
        RebuildCompoundIfNeeded(b);
        btRigidBody& body = *b.body;
        const btTransform placed(ToBt(q), ToBt(o.Position()));
        bool wake = false;
        if (!b.inWorld) {
            body.setWorldTransform(placed);
            body.setInterpolationWorldTransform(placed);
            dynamics->addRigidBody(b.body.get());
            b.inWorld = true;
            b.written = placed;
            wake = true;
        } else if (!SameTransform(placed, b.written)) {
            // Moved by code while simulated: the body jumps there.
            body.setWorldTransform(placed);
            body.setInterpolationWorldTransform(placed);
            b.written = placed;
            wake = true;
        }
        const float mass = rb.SafeMass();
        if (mass != b.builtMass) {
            btVector3 inertia(0, 0, 0);
            body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            body.setMassProps(mass, inertia);
            body.updateInertiaTensor();
            b.builtMass = mass;
            wake = true;
        }
        body.setGravity(rb.useGravity ? gravity : btVector3(0, 0, 0));
        const Vec3 v = rb.velocity + rb.pendingForce_ / mass * dt + rb.pendingAcceleration_ * dt;
        if (glm::length(rb.pendingForce_) > 0.0f || glm::length(rb.pendingAcceleration_) > 0.0f) wake = true;
        rb.pendingForce_ = Vec3(0.0f);
        rb.pendingAcceleration_ = Vec3(0.0f);
        if (ToBt(v) != b.readVelocity || ToBt(rb.angularVelocity) != b.readAngular) wake = true;
        body.setLinearVelocity(ToBt(v));
        body.setAngularVelocity(ToBt(rb.angularVelocity));
        if (wake || rb.useGravity) body.activate(true);
        b.before = body.getWorldTransform();
    }

    /// Continuous collision for small fast bodies. The library's own swept
    /// sphere test skips compound shapes, and every body is one, so the same
    /// test runs here after the step: each part whose centre moved farther
    /// than its inner radius in the step sweeps a sphere of 0.8 × that radius
    /// from its old to its new centre against the solid colliders of other
    /// objects, and the body is put back to the earliest hit (keeping its
    /// velocity, so the next step's contact stops it there). Bodies that move
    /// less than that per step are left to the discrete contacts.
    void ClampFastMotion(BodyState& b) {
        btRigidBody& body = *b.body;
        const btTransform after = body.getWorldTransform();
        const btVector3 motion = after.getOrigin() - b.before.getOrigin();
        if (b.partRadius.empty() || motion.length2() < 1e-12f) return;
        float earliest = 1.0f;
        for (int i = 0; i < b.compound->getNumChildShapes() && i < static_cast<int>(b.partRadius.size());
             ++i) {
            const btTransform& local = b.compound->getChildTransform(i);
            const btVector3 from = (b.before * local).getOrigin();
            const btVector3 to = (after * local).getOrigin();
            const float radius = b.partRadius[static_cast<size_t>(i)];
            if ((to - from).length() <= radius) continue;
            btSphereShape probe(std::max(0.8f * radius, kMinExtent));
            FastBodySweep cb(from, to, &b.owner->Object());
            dynamics->convexSweepTest(&probe, btTransform(btQuaternion::getIdentity(), from),
                                      btTransform(btQuaternion::getIdentity(), to), cb);
            if (cb.hasHit()) earliest = std::min(earliest, static_cast<float>(cb.m_closestHitFraction));
        }
        if (earliest >= 1.0f) return;
        btTransform clamped = after;
        clamped.setOrigin(b.before.getOrigin() + motion * earliest);
        body.proceedToTransform(clamped);
    }

    /// After the step: the simulated body moves its object.
    bool FinishBody(BodyState& b) {
        if (!b.inWorld) return false;
        Rigidbody& rb = *b.owner;
        if (IsFinite(ToGlm(b.body->getWorldTransform().getOrigin()))) ClampFastMotion(b);
        const btTransform& t = b.body->getWorldTransform();
        if (!IsFinite(ToGlm(t.getOrigin())) || !IsFinite(ToGlm(b.body->getLinearVelocity()))) {
            // The simulation blew up (absurd forces): stop the body where its object was.
            RemoveBody(b);
            rb.velocity = Vec3(0.0f);
            rb.angularVelocity = Vec3(0.0f);
            return false;
        }
        SceneObject& o = rb.Object();
        MoveKeepingClean([&] {
            o.SetPositionAndRotation(ToGlm(t.getOrigin()), glm::normalize(ToGlm(t.getRotation())));
            SyncBelow(o, Motion::Swept); // seen by the next query, swept at the next step
        });
        // Read back what the object now says, so rounding is not taken for a move by code.
        b.written = btTransform(ToBt(o.Rotation()), ToBt(o.Position()));
        b.readVelocity = b.body->getLinearVelocity();
        b.readAngular = b.body->getAngularVelocity();
        rb.velocity = ToGlm(b.readVelocity);
        rb.angularVelocity = ToGlm(b.readAngular);
        return true;
    }
};

PhysicsSystem::PhysicsSystem() : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
}
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Of(World& world) {
    PhysicsSystem& s = world.GetOrAddSystem<PhysicsSystem>();
    s.impl_->world = &world;
    return s;
}

Vec3 PhysicsSystem::Gravity() const {
    return ToGlm(impl_->gravity);
}
void PhysicsSystem::SetGravity(const Vec3& gravity) {
    impl_->gravity = ToBt(gravity);
    impl_->dynamics->setGravity(impl_->gravity);
}

int PhysicsSystem::ColliderCount() const {
    return static_cast<int>(impl_->colliders.size());
}
int PhysicsSystem::ParkedColliderCount() const {
    return static_cast<int>(impl_->parked.size());
}
int PhysicsSystem::NativeObjectCount() const {
    return impl_->dynamics->getNumCollisionObjects();
}
int PhysicsSystem::TrackedOverlapCount() const {
    return static_cast<int>(impl_->overlaps.size());
}
void PhysicsSystem::SyncTransforms() {
    impl_->SyncAll();
}

// ---------------------------------------------------------------------------
// [SECTION] Colliders

void PhysicsSystem::RegisterCollider(Collider& collider) {
    if (collider.body_) return;
    Impl& m = *impl_;
    std::unique_ptr<ColliderBody> b;
    if (ColliderBody* p = collider.parked_; p && p->system == this) {
        // Its own parked solid: the tests are turned back on where the object is now.
        collider.parked_ = nullptr;
        const std::size_t i = p->index;
        b = std::move(m.parked[i]);
        if (i + 1 != m.parked.size()) {
            m.parked[i] = std::move(m.parked.back());
            m.parked[i]->index = i;
        }
        m.parked.pop_back();
    } else if (collider.parked_) {
        UnregisterCollider(collider); // parked in another world's system
    }
    const bool unpark = b != nullptr;
    if (unpark) {
        // As a new registration for contacts: a new serial names its pairs.
    } else if (!m.spareColliders.empty()) {
        // A registration that went: its collision object (and its shape, when
        // the solid is the same) are built on again.
        b = std::move(m.spareColliders.back());
        m.spareColliders.pop_back();
        std::unique_ptr<btCollisionObject> object = std::move(b->object);
        std::unique_ptr<btCollisionShape> shape = std::move(b->shape);
        const ColliderShape built = b->built;
        std::vector<detail::TransformWatch> ancestors = std::move(b->ancestors);
        *b = ColliderBody{};
        b->object = std::move(object);
        b->shape = std::move(shape);
        b->built = built;
        b->ancestors = std::move(ancestors);
        b->ancestors.clear();
    } else {
        b = std::make_unique<ColliderBody>();
    }
    b->system = this;
    b->owner = &collider;
    b->serial = m.nextSerial++;
    if (m.nextSerial == 0) m.nextSerial = 1;
    b->index = m.colliders.size();
    m.watched.emplace_back();
    collider.body_ = b.get();
    const ColliderShape shape = collider.WorldShape();
    // One that cannot be placed or simulated yet is built from a stand-in and left out until it can.
    const bool usable = Impl::Usable(*b, shape) && Impl::Simulable(*b, shape);
    const ColliderShape solid = usable ? shape : Sanitised(shape);
    if (usable && unpark && b->inWorld && collider.isTrigger == b->trigger && SameSolid(solid, b->built))
        m.Unpark(*b, solid);
    else
        m.Build(*b, solid); // a solid of another size or kind: made anew
    b->parked = false;
    if (!usable) m.RemoveFromWorld(*b);
    b->fresh = true;
    m.colliders.push_back(std::move(b));
    m.newcomers.push_back(&collider);
}

void PhysicsSystem::ParkCollider(Collider& collider) {
    ColliderBody* b = collider.body_;
    if (!b) return;
    Impl& m = *b->system->impl_;
    if (!b->inWorld || m.parked.size() >= Impl::kParked) {
        UnregisterCollider(collider);
        return;
    }
    collider.body_ = nullptr;
    m.Forget(b->serial);
    std::erase(m.newcomers, &collider);
    const std::size_t i = b->index;
    std::unique_ptr<ColliderBody> gone = std::move(m.colliders[i]);
    if (i + 1 != m.colliders.size()) {
        m.colliders[i] = std::move(m.colliders.back());
        m.colliders[i]->index = i;
        m.watched[i] = m.watched.back();
    }
    m.colliders.pop_back();
    m.watched.pop_back();
    m.Park(*gone);
    gone->index = m.parked.size();
    collider.parked_ = gone.get();
    m.parked.push_back(std::move(gone));
}

void PhysicsSystem::UnregisterCollider(Collider& collider) {
    if (ColliderBody* p = collider.parked_) {
        // Destroyed (or freed) while parked: its solid leaves the simulation now.
        Impl& m = *p->system->impl_;
        collider.parked_ = nullptr;
        m.RemoveFromWorld(*p);
        const std::size_t i = p->index;
        std::unique_ptr<ColliderBody> gone = std::move(m.parked[i]);
        if (i + 1 != m.parked.size()) {
            m.parked[i] = std::move(m.parked.back());
            m.parked[i]->index = i;
        }
        m.parked.pop_back();
        gone->parked = false;
        if (m.spareColliders.size() < Impl::kSpares) m.spareColliders.push_back(std::move(gone));
    }
    ColliderBody* b = collider.body_;
    if (!b) return;
    Impl& m = *b->system->impl_;
    collider.body_ = nullptr;
    m.RemoveFromWorld(*b);
    m.Forget(b->serial);
    std::erase(m.newcomers, &collider);
    const std::size_t i = b->index;
    std::unique_ptr<ColliderBody> gone = std::move(m.colliders[i]);
    if (i + 1 != m.colliders.size()) {
        m.colliders[i] = std::move(m.colliders.back());
        m.colliders[i]->index = i;
        m.watched[i] = m.watched.back();
    }
    m.colliders.pop_back();
    m.watched.pop_back();
    // Kept for the next registration (a pooled object's next launch), a few at most.
    if (m.spareColliders.size() < Impl::kSpares) m.spareColliders.push_back(std::move(gone));
}

// ---------------------------------------------------------------------------
// [SECTION] Rigid bodies

void PhysicsSystem::RegisterBody(Rigidbody& body) {
    if (body.state_) return;
    Impl& m = *impl_;
    std::unique_ptr<BodyState> b;
    if (!m.spareBodies.empty()) {
        // A registration that went, never simulated (a kinematic body's):
        // nothing of it carries over but the allocation.
        b = std::move(m.spareBodies.back());
        m.spareBodies.pop_back();
        *b = BodyState{};
    } else {
        b = std::make_unique<BodyState>();
    }
    b->system = this;
    b->owner = &body;
    b->index = m.bodies.size();
    body.state_ = b.get();
    m.bodies.push_back(std::move(b));
}

void PhysicsSystem::UnregisterBody(Rigidbody& body) {
    BodyState* b = body.state_;
    if (!b) return;
    Impl& m = *b->system->impl_;
    body.state_ = nullptr;
    m.RemoveBody(*b);
    const std::size_t i = b->index;
    std::unique_ptr<BodyState> gone = std::move(m.bodies[i]);
    if (i + 1 != m.bodies.size()) {
        m.bodies[i] = std::move(m.bodies.back());
        m.bodies[i]->index = i;
    }
    m.bodies.pop_back();
    // Only a body that never had a simulated body is kept: a simulated one's
    // shapes and body are built for its old parts and mass.
    if (!gone->body && m.spareBodies.size() < Impl::kSpares) m.spareBodies.push_back(std::move(gone));
}

void PhysicsSystem::MoveBody(Rigidbody& body, const Vec3& position, const Quat& rotation) {
    Impl& m = *impl_;
    SceneObject& o = body.Object();
    if (!IsFinite(position) || !IsFinite(Vec3(rotation.x, rotation.y, rotation.z)) ||
        !std::isfinite(rotation.w)) {
        Log::Error("physics: the rigid body of \"" + o.Name() +
                   "\" was asked to move to a non-finite position or rotation; it stays where it was");
        return;
    }
    // Whatever code set before this move is a teleport; only this move is swept.
    m.SyncChangedBelow(o);
    m.MoveKeepingClean([&] {
        o.SetPositionAndRotation(position, rotation);
        m.SyncBelow(o, Impl::Motion::Swept);
    });
}

// ---------------------------------------------------------------------------
// [SECTION] Physics step and trigger contacts

namespace {

/// Every collider a fast mover's sweep touches, where a trigger is involved.
struct SweepAllCallback : btCollisionWorld::ConvexResultCallback {
    const ColliderBody* mover = nullptr;
    std::vector<std::uint64_t>* pairs = nullptr; // the step's overlap keys: each hit's pair joins them

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderBody* other = ColliderOf(ObjectOf(proxy));
        if (!other || other == mover) return false;
        if (&other->owner->Object() == &mover->owner->Object()) return false;
        return mover->trigger || other->trigger;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        if (ColliderBody* other = ColliderOf(r.m_hitCollisionObject))
            pairs->push_back(PairKey(mover->serial, other->serial));
        return m_closestHitFraction; // keep looking: every hit counts
    }
};

} // namespace

void PhysicsSystem::PhysicsStep(World& world, float fixedDelta) {
    Impl& m = *impl_;
    m.world = &world;
    m.SyncAll();

    // Fast movers: sweep the motion since the last step (teleports left out).
    // The pairs they touch go straight into this step's overlaps.
    m.nowPairs.clear();
    for (auto& c : m.colliders) {
        ColliderBody& b = *c;
        if (b.fresh || !b.moved || !b.inWorld) continue;
        const float travelled = (b.transform.getOrigin() - b.sweepFrom.getOrigin()).length();
        if (travelled <= b.sweepThreshold) continue;
        auto* convex = static_cast<btConvexShape*>(b.shape.get());
        SweepAllCallback cb;
        cb.mover = &b;
        cb.pairs = &m.nowPairs;
        m.dynamics->convexSweepTest(convex, b.sweepFrom, b.transform, cb);
    }

    for (auto& c : m.colliders) {
        c->object->forceActivationState((c->fresh || c->moved) ? ACTIVE_TAG : ISLAND_SLEEPING);
        // The motion is accounted for; bodies moved by this step start the next sweep here.
        c->sweepFrom = c->transform;
        c->fresh = false;
        c->moved = false;
    }
    for (auto& b : m.bodies)
        m.PrepareBody(*b, fixedDelta);

    m.dynamics->stepSimulation(fixedDelta, 0, fixedDelta);

    for (auto& b : m.bodies)
        m.FinishBody(*b);

    // Overlaps now: touching manifolds of collider pairs (with a trigger), plus the sweeps.
    const int manifolds = m.dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* man = m.dispatcher->getManifoldByIndexInternal(i);
        ColliderBody* a = ColliderOf(man->getBody0());
        ColliderBody* b = ColliderOf(man->getBody1());
        if (!a || !b || !(a->trigger || b->trigger)) continue;
        bool touches = false;
        for (int j = 0; j < man->getNumContacts() && !touches; ++j)
            touches = man->getContactPoint(j).getDistance() <= 0.0f;
        if (touches) m.nowPairs.push_back(PairKey(a->serial, b->serial));
    }
    std::sort(m.nowPairs.begin(), m.nowPairs.end());
    m.nowPairs.erase(std::unique(m.nowPairs.begin(), m.nowPairs.end()), m.nowPairs.end());

    // Began: overlapping now, not at the last step (both lists sorted), in key order.
    m.beganPairs.clear();
    std::set_difference(m.nowPairs.begin(), m.nowPairs.end(), m.overlaps.begin(), m.overlaps.end(),
                        std::back_inserter(m.beganPairs));
    if (!m.beganPairs.empty()) {
        m.bySerial.clear();
        for (auto& c : m.colliders)
            m.bySerial.emplace_back(c->serial, c.get());
        std::sort(m.bySerial.begin(), m.bySerial.end());
        auto find = [&](std::uint32_t serial) -> ColliderBody* {
            auto it = std::lower_bound(m.bySerial.begin(), m.bySerial.end(),
                                       std::pair<std::uint32_t, ColliderBody*>(serial, nullptr));
            return it != m.bySerial.end() && it->first == serial ? it->second : nullptr;
        };
        for (std::uint64_t key : m.beganPairs) {
            ColliderBody* a = find(static_cast<std::uint32_t>(key >> 32));
            ColliderBody* b = find(static_cast<std::uint32_t>(key));
            if (!a || !b) continue;
            m.pending.push_back(
                {key, Ref<Collider>(a->owner), Ref<Collider>(b->owner), a->serial, b->serial});
        }
    }
    m.overlaps.swap(m.nowPairs);
}

void PhysicsSystem::AfterPhysicsStep(World&) {
    Impl& m = *impl_;
    // Swapped out (and cleared after, keeping both lists' storage): handlers
    // may make contacts for a later step.
    m.dispatching.clear();
    m.dispatching.swap(m.pending);
    auto stillThere = [](const Ref<Collider>& ref, std::uint32_t serial) -> Collider* {
        Collider* c = ref.Get();
        return (c && c->body_ && c->body_->serial == serial) ? c : nullptr;
    };
    for (size_t k = 0; k < m.dispatching.size(); ++k) {
        const Impl::Contact contact = m.dispatching[k];
        Collider* a = stillThere(contact.a, contact.serialA);
        Collider* b = stillThere(contact.b, contact.serialB);
        if (!a || !b) continue; // an earlier handler of this step took one of them away
        // Take the receivers first: handlers may add components or disable these colliders. The two
        // objects' own components come first, then those of the objects carrying their bodies (a
        // collider on a child is part of its ancestor's body); a component on both lists hears once.
        m.receivers.clear();
        auto take = [&](SceneObject* o, bool hearsB) {
            if (!o) return;
            for (const auto& c : o->Components()) {
                if (!c) continue;
                const bool listed = std::any_of(m.receivers.begin(), m.receivers.end(),
                                                [&](const auto& r) { return r.first.Get() == c.get(); });
                if (!listed) m.receivers.emplace_back(Ref<Component>(c.get()), hearsB);
            }
        };
        SceneObject* bodyA = Impl::BodyObjectOf(a->Object());
        SceneObject* bodyB = Impl::BodyObjectOf(b->Object());
        take(&a->Object(), true);
        take(&b->Object(), false);
        take(bodyA, true);
        take(bodyB, false);
        const size_t count = m.receivers.size();
        const Ref<Collider> refA = contact.a, refB = contact.b;
        for (size_t i = 0; i < count; ++i) {
            // Read by index each time: nothing a handler does reaches this
            // list, but the Ref copy keeps it sound if one ever did.
            const auto [r, hearsB] = m.receivers[i];
            if (Component* c = r.Get())
                if (Collider* other = (hearsB ? refB : refA).Get()) c->OnTriggerEnter(*other);
        }
    }
    m.dispatching.clear();
}

// ---------------------------------------------------------------------------
// [SECTION] Ray casts

namespace {

/// True for a collider's collision object on a layer of `mask` (the layer
/// bit is kept on the object, see ReadLayer).
bool ColliderInMask(const btCollisionObject* co, int mask) {
    return co->getUserIndex() == detail::kProxyCollider && (co->getUserIndex2() & mask) != 0;
}

struct ClosestLayerRay : btCollisionWorld::ClosestRayResultCallback {
    int mask;
    ClosestLayerRay(const btVector3& from, const btVector3& to, int layerMask)
        : ClosestRayResultCallback(from, to), mask(layerMask) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ColliderInMask(ObjectOf(proxy), mask);
    }
};

struct AllLayerRay : btCollisionWorld::AllHitsRayResultCallback {
    int mask;
    AllLayerRay(const btVector3& from, const btVector3& to, int layerMask)
        : AllHitsRayResultCallback(from, to), mask(layerMask) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ColliderInMask(ObjectOf(proxy), mask);
    }
};

/// The ray's unit direction and length, or false for a ray that cannot hit.
bool RaySegment(const Ray& ray, float maxDistance, Vec3* dir, float* length) {
    const float lengthSquared = glm::dot(ray.direction, ray.direction);
    if (!(lengthSquared > 1e-24f) || !std::isfinite(lengthSquared) || !IsFinite(ray.origin)) return false;
    if (!(maxDistance > 0.0f)) return false; // also NaN
    // Most callers pass a unit direction already (a camera ray, a forward
    // vector): those skip the square root and the division.
    if (std::fabs(lengthSquared - 1.0f) <= 1e-6f)
        *dir = ray.direction;
    else
        *dir = ray.direction / std::sqrt(lengthSquared);
    *length = std::min(maxDistance, kMaxRayLength);
    return true;
}

RaycastHit MakeHit(const btCollisionObject* co, const btVector3& point, const btVector3& normal,
                   float distance) {
    RaycastHit h;
    h.point = ToGlm(point);
    const Vec3 n = ToGlm(normal);
    h.normal = Normalized(n);
    h.distance = distance;
    if (ColliderBody* b = ColliderOf(co)) {
        h.collider = Ref<Collider>(b->owner);
        h.object = ObjectRef(&b->owner->Object());
    }
    return h;
}

} // namespace

bool PhysicsSystem::Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit* hit) {
    Vec3 dir;
    float len;
    if (!RaySegment(ray, maxDistance, &dir, &len)) return false;
    impl_->EnsureSynced();
    const btVector3 from = ToBt(ray.origin);
    const btVector3 to = ToBt(ray.origin + dir * len);
    ClosestLayerRay cb(from, to, layerMask);
    impl_->dynamics->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    if (hit)
        *hit = MakeHit(cb.m_collisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld,
                       cb.m_closestHitFraction * len);
    return true;
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> out;
    Vec3 dir;
    float len;
    if (!RaySegment(ray, maxDistance, &dir, &len)) return out;
    impl_->EnsureSynced();
    const btVector3 from = ToBt(ray.origin);
    const btVector3 to = ToBt(ray.origin + dir * len);
    AllLayerRay cb(from, to, layerMask);
    impl_->dynamics->rayTest(from, to, cb);
    for (int i = 0; i < cb.m_collisionObjects.size(); ++i)
        out.push_back(MakeHit(cb.m_collisionObjects[i], cb.m_hitPointWorld[i], cb.m_hitNormalWorld[i],
                              cb.m_hitFractions[i] * len));
    std::sort(out.begin(), out.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

float PhysicsSystem::RaycastNative(const Ray& ray, float maxDistance) {
    const btVector3 from = ToBt(ray.origin);
    const btVector3 to = ToBt(ray.origin + ray.direction * maxDistance);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    impl_->dynamics->rayTest(from, to, cb);
    return cb.hasHit() ? cb.m_closestHitFraction * maxDistance : -1.0f;
}

// ---------------------------------------------------------------------------
// [SECTION] Character moves

namespace {

/// The nearest solid a controller's sweep runs into, ignoring its own object,
/// triggers, and surfaces it is moving away from or along.
struct ControllerSweep : btCollisionWorld::ClosestConvexResultCallback {
    const SceneObject* self;
    btVector3 dir;
    ControllerSweep(const btVector3& from, const btVector3& to, const SceneObject* selfObject,
                    const btVector3& d)
        : ClosestConvexResultCallback(from, to), self(selfObject), dir(d) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderBody* b = ColliderOf(ObjectOf(proxy));
        return b && !b->trigger && !SameOrBelow(b->owner->Object(), *self);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(dir) > -1e-3f) return m_closestHitFraction; // leaving or grazing: no block
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

struct SweepResult {
    bool hit = false;
    float distance = 0.0f;
    Vec3 normal{0.0f};
    Vec3 point{0.0f};
};

SweepResult SweepCapsule(btDiscreteDynamicsWorld& world, const btConvexShape& shape, const Vec3& from,
                         const Vec3& delta, const SceneObject& self) {
    SweepResult out;
    const float len = glm::length(delta);
    if (len < 1e-6f) return out;
    const btVector3 a = ToBt(from), b = ToBt(from + delta);
    ControllerSweep cb(a, b, &self, ToBt(delta / len));
    const btTransform ta(btQuaternion::getIdentity(), a), tb(btQuaternion::getIdentity(), b);
    world.convexSweepTest(&shape, ta, tb, cb);
    if (!cb.hasHit()) return out;
    out.hit = true;
    out.distance = cb.m_closestHitFraction * len;
    out.normal = Normalized(ToGlm(cb.m_hitNormalWorld));
    out.point = ToGlm(cb.m_hitPointWorld);
    return out;
}

} // namespace

std::uint32_t PhysicsSystem::MoveController(CharacterController& controller, const Vec3& motion) {
    Impl& m = *impl_;
    ColliderBody* self = controller.body_;
    if (!self || !IsFinite(motion)) return kCollidedNone;
    m.EnsureSynced();
    const ColliderShape s = controller.WorldShape();
    // A controller left out of the world (or not yet placed) neither moves nor blocks.
    if (!self->inWorld || !IsFinite(s) || Unsimulable(s)) return kCollidedNone;
    const float r = std::max(s.radius, kMinExtent);
    const float halfHeight = std::max(s.height * 0.5f, r);
    btCapsuleShape capsule(r, std::max(0.0f, s.height - 2.0f * r));
    const SceneObject& object = controller.Object();
    const float skin = std::max(0.0f, controller.skinWidth);
    const Vec3 start = s.center;
    const Vec3 horizontal(motion.x, 0.0f, motion.z);
    const bool walking = glm::length(horizontal) > 1e-6f;
    const float step = walking ? std::max(0.0f, controller.stepOffset) : 0.0f;

    Vec3 pos = start;
    std::uint32_t flags = kCollidedNone;
    float lowestSideContact = std::numeric_limits<float>::infinity(); // height of the lowest wall contact

    auto sweep = [&](const Vec3& delta) { return SweepCapsule(*m.dynamics, capsule, pos, delta, object); };

    // Moves along `delta`, sliding along what it meets. Walkable slopes (when
    // `climbSlopes`) are followed; anything steeper is treated as an upright
    // wall, so a level move neither climbs it nor sinks.
    auto slide = [&](Vec3 delta, bool climbSlopes) {
        const Vec3 wanted = delta;
        for (int iteration = 0; iteration < 4; ++iteration) {
            const float len = glm::length(delta);
            if (len < 1e-5f) break;
            const Vec3 dir = delta / len;
            const SweepResult hit = sweep(delta);
            if (!hit.hit) {
                pos += delta;
                break;
            }
            const float travel = std::max(0.0f, hit.distance - skin);
            pos += dir * travel;
            Vec3 n = hit.normal;
            if (climbSlopes && n.y >= 0.7f) {
                flags |= kCollidedBelow;
            } else if (n.y <= -0.7f) {
                flags |= kCollidedAbove;
            } else {
                n.y = 0.0f;
                flags |= kCollidedSides;
                lowestSideContact = std::min(lowestSideContact, hit.point.y);
            }
            n = Normalized(n);
            if (glm::length(n) < 0.5f) n = -dir;
            const Vec3 rest = delta - dir * travel;
            delta = rest - n * glm::dot(rest, n);
            if (glm::dot(delta, wanted) <= 0.0f) break; // would turn back: stop here
        }
    };

    // Goes down by at most `down`, landing a skin above what lies there. The
    // probe looks two skins further so that a character hovering within them
    // counts as grounded, but it never pulls the capsule down by that extra:
    // a level move keeps its height.
    // Returns the height of what it landed on (minus infinity: nothing).
    auto settle = [&](float down) {
        const float probe = down + 2.0f * skin;
        const SweepResult floor = sweep(-kUp * probe);
        if (floor.hit) {
            pos.y -= std::min(down, std::max(0.0f, floor.distance - skin));
            flags |= floor.normal.y > 0.5f ? kCollidedBelow : kCollidedSides;
            return floor.point.y;
        }
        pos.y -= down;
        return -std::numeric_limits<float>::infinity();
    };

    // Upward motion first.
    if (motion.y > 0.0f) {
        const SweepResult hit = sweep(kUp * motion.y);
        pos.y += hit.hit ? std::max(0.0f, hit.distance - skin) : motion.y;
        if (hit.hit) flags |= kCollidedAbove;
    }
    const Vec3 base = pos;

    // Stepped attempt: up by the step height, across, back down. It is kept
    // unless something taller than the step stopped the lower cap on the way.
    bool stepped = false;
    if (step > 0.0f) {
        const SweepResult hit = sweep(kUp * step);
        const float rise = hit.hit ? std::max(0.0f, hit.distance - skin) : step;
        pos.y += rise;
        const float capCentre = pos.y - halfHeight + r;
        slide(horizontal, false);
        if (lowestSideContact >= capCentre - 1e-3f) {
            const std::uint32_t before = flags;
            const float landedOn = settle(rise + std::max(0.0f, -motion.y));
            // Landing on an edge higher than the step (the cap's side resting
            // on a tall block's corner) is not a step either.
            stepped = landedOn <= base.y - halfHeight + step + 1e-3f;
            if (!stepped) flags = before;
        }
    }
    if (!stepped) {
        pos = base;
        flags &= kCollidedAbove;
        slide(horizontal, true);
        settle(std::max(0.0f, -motion.y));
    }

    SceneObject& o = controller.Object();
    m.MoveKeepingClean([&] {
        o.SetPosition(o.Position() + (pos - start));
        m.SyncBelow(o, Impl::Motion::Swept);
    });
    return flags;
}

} // namespace platform
