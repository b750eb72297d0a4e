/*
 * Runs the camera as two loops joined by targetPos. The per-frame ray test chooses targetPos and
 * the see-through mesh, and the glide routine moves the camera's local position towards targetPos
 * on physics steps. The first frame must record defaultCamera before the glide starts, since the
 * glide changes the very position being recorded.
 */
#include "game/camera/CameraControl.h"

#include "game/combat/Build.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

namespace giants {

namespace {

constexpr float kViewRayLength = 34.0f;
constexpr float kGlideSpeed = 5.0f; // units per second
constexpr float kSettled = 0.01f;   // close enough to the target
constexpr float kSeeThroughAlpha = 0.5f;
constexpr int kSeeThroughLayer = 0; // off the aiming ray's layers
constexpr int kBuildingLayer = 11;

} // namespace

void CameraControl::OnFirstFrame() {
    aniTime = 0.0f;
    platform::Camera* camera = platform::Camera::Main(GetWorld());
    // Without a main camera the component moves its own object, so _camera is set either way.
    _camera = camera ? &camera->Object() : &Object();
    defaultCamera = _camera->LocalPosition();
    StartRoutine(Glide(platform::Ref<CameraControl>(this)));
}

platform::Routine CameraControl::Glide(platform::Ref<CameraControl> self) {
    while (self && self->Object().ActiveInHierarchy()) {
        while (true) {
            // The component may have been destroyed during the wait below, so the reference is
            // tested again before each use.
            if (!self) co_return;
            platform::SceneObject* camera = self->_camera.Get();
            if (!camera) break;
            const platform::Vec3 at = camera->LocalPosition();
            if (platform::Distance(at, self->targetPos) <= kSettled) break;
            const float dt = self->GetWorld().Time().fixedDeltaTime;
            // The step is capped by distance: with a fixed step of 0.02 s the camera moves at most
            // 0.1 units, and MoveTowards stops at the target without overshooting.
            camera->SetLocalPosition(platform::MoveTowards(at, self->targetPos, kGlideSpeed * dt));
            co_await platform::NextPhysicsStep{};
        }
        // This wait also runs when the camera is settled or missing; without it the outer loop
        // would spin forever inside one step.
        co_await platform::NextPhysicsStep{};
    }
    co_await platform::NextFrame{};
}

void CameraControl::OnFrame() {
    const platform::SceneObject* from = CameraPoint.Get();
    const platform::SceneObject* towards = _cameraPos.Get();
    if (!from || !towards) return;
    const platform::Vec3 origin = from->Position();
    const platform::Vec3 direction = platform::Normalized(towards->Position() - origin);
    // Coinciding points give no direction to cast along, so the frame keeps targetPos and the
    // see-through mesh as they are.
    if (direction == platform::Vec3(0.0f)) return;
    ++casts_;
    platform::RaycastHit h;
    if (!platform::Physics::Raycast(platform::Ray{origin, direction}, &h, kViewRayLength,
                                    platform::kDefaultRaycastLayers)) {
        targetPos = defaultCamera;
        // SetSeeThrough works on RayHitMesh, so restoring has to come before the reference is
        // cleared or replaced.
        if (RayHitMesh) SetSeeThrough(false);
        RayHitMesh.Reset();
        return;
    }
    platform::SceneObject* struck = h.object.Get();
    if (struck && struck->CompareTag("Build")) {
        platform::MeshRenderer* mesh = struck->GetComponent<platform::MeshRenderer>();
        // The same mesh is still in the way, so its materials and layers are not written again.
        if (mesh && RayHitMesh.Get() == mesh) return;
        if (RayHitMesh) SetSeeThrough(false);
        RayHitMesh = mesh;
        if (mesh) SetSeeThrough(true);
        return;
    }
    if (struck && struck->CompareTag("Wall")) {
        if (platform::SceneObject* camera = _camera.Get()) {
            const platform::SceneObject* parent = camera->Parent();
            // The glide works in local space, so the world hit point is converted to the parent's
            // space; a camera without a parent uses it directly.
            targetPos = parent ? parent->InverseTransformPoint(h.point) : h.point;
        }
        if (RayHitMesh) SetSeeThrough(false);
        RayHitMesh.Reset();
        return;
    }
    if (RayHitMesh) SetSeeThrough(false);
    RayHitMesh.Reset();
    targetPos = defaultCamera;
}

void CameraControl::SetSeeThrough(bool seeThrough) {
    platform::MeshRenderer* mesh = RayHitMesh.Get();
    if (!mesh) return;
    const float alpha = seeThrough ? kSeeThroughAlpha : 1.0f;
    const int layer = seeThrough ? kSeeThroughLayer : kBuildingLayer;
    platform::Color colour = mesh->GetMaterial().GetColor();
    // Only alpha changes, so the mesh keeps its red, green and blue.
    colour.a = alpha;
    // The stages take the colour of the mesh that was hit, whatever their own.
    if (const Build* building = mesh->Object().GetComponentInParent<Build>()) {
        // All listed stages change together, including those already collapsed; a stage without a
        // mesh still changes layer.
        for (const BuildStage& stage : building->State) {
            platform::SceneObject* piece = stage.Obj.Get();
            if (!piece) continue;
            piece->SetLayer(layer);
            if (platform::MeshRenderer* r = piece->GetComponent<platform::MeshRenderer>())
                r->GetMaterial().SetColor(colour);
        }
        return;
    }
    mesh->GetMaterial().SetColor(colour);
    mesh->Object().SetLayer(layer);
}

} // namespace giants
