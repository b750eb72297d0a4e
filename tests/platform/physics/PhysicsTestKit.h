#pragma once
// Builders and recorders shared by the physics suites.

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "tests/support/TestWorld.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace physics_kit {

using namespace platform;

/// Remembers every trigger contact its object hears.
class ContactRecorder : public Component {
    GIANTS_COMPONENT(ContactRecorder)
public:
    std::vector<std::string> others; // names of the other colliders' objects
    std::vector<std::string> otherTags;
    std::vector<std::uint64_t> steps; // physics step count at each contact
    void OnTriggerEnter(Collider& other) override {
        others.push_back(other.Object().Name());
        otherTags.push_back(other.Tag());
        steps.push_back(GetWorld().Time().physicsStepCount);
    }
};

/// Runs `script` once, in its object's next per-frame step (game code's place).
class FrameScript : public Component {
    GIANTS_COMPONENT(FrameScript)
public:
    std::function<void()> script;
    bool ran = false;
    void OnFrame() override {
        if (ran || !script) return;
        ran = true;
        script();
    }
};

/// Runs `script` inside the next frame's per-frame step, then finishes that frame.
inline void InOneFrame(World& w, std::function<void()> script) {
    auto& runner = w.CreateObject("Script").AddComponent<FrameScript>();
    runner.script = std::move(script);
    platform::StepFrames(w, 1, 1.0f / 60.0f);
}

inline SceneObject& Box(World& w, const std::string& name, const Vec3& pos, const Vec3& size, int layer = 0,
                        bool trigger = false, const std::string& tag = "Untagged") {
    SceneObject& o = w.CreateObject(name);
    o.SetPosition(pos);
    o.SetLayer(layer);
    o.SetTag(tag);
    auto& c = o.AddComponent<BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return o;
}

inline SceneObject& Sphere(World& w, const std::string& name, const Vec3& pos, float radius,
                           bool trigger = false, const std::string& tag = "Untagged") {
    SceneObject& o = w.CreateObject(name);
    o.SetPosition(pos);
    o.SetTag(tag);
    auto& c = o.AddComponent<SphereCollider>();
    c.radius = radius;
    c.isTrigger = trigger;
    return o;
}

inline bool IsFiniteVec(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// A ray from `origin` towards +Z.
inline Ray AlongZ(const Vec3& origin) {
    return Ray{origin, kForward};
}

/// Name of the object the ray hits first, or "" for no hit.
inline std::string FirstHit(const Ray& ray, float length, int mask) {
    RaycastHit hit;
    if (!Physics::Raycast(ray, length, mask, &hit)) return "";
    return hit.object ? hit.object->Name() : "<gone>";
}

} // namespace physics_kit
