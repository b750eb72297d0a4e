/*
 * Converts points between world, viewport and screen space and finds the main camera. The screen
 * conversions scale by the pixel size and hand over to the viewport ones, which rest on the
 * object's pose and the tangent of half the vertical field of view, widened by the aspect for x.
 * Cameras enter one static list on enabling and leave it on disabling or destruction; Main
 * searches that list.
 */
#include "platform/render/Camera.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/render/Screen.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// Every enabled camera of every world (main thread only); a handful at most.
std::vector<Camera*>& EnabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

} // namespace

Camera::~Camera() {
    std::erase(EnabledCameras(), this); // a camera never reaped leaves no dangling entry
}

void Camera::OnEnabled() {
    std::vector<Camera*>& cameras = EnabledCameras();
    // The search keeps a camera listed once even when this runs twice in a row.
    if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) cameras.push_back(this);
}

void Camera::OnDisabled() {
    std::erase(EnabledCameras(), this);
}

void Camera::SetFieldOfView(float degrees) {
    fieldOfView_ = std::clamp(degrees, 1.0f, 179.0f);
}

void Camera::SetClipPlanes(float nearClip, float farClip) {
    nearClip_ = std::max(nearClip, 0.001f);
    // Measured from the near plane already adjusted above, so the order matters: (5, 2) becomes 5
    // and 5.001.
    farClip_ = std::max(farClip, nearClip_ + 0.001f);
}

int Camera::PixelWidth() const {
    return pixelWidth_ > 0 ? pixelWidth_ : Screen::Width();
}
int Camera::PixelHeight() const {
    return pixelHeight_ > 0 ? pixelHeight_ : Screen::Height();
}

void Camera::SetPixelSize(int width, int height) {
    // One non-positive side resets both, so 800 x 0 follows the Screen entirely instead of mixing
    // two sizes.
    if (width <= 0 || height <= 0) width = height = 0;
    pixelWidth_ = width;
    pixelHeight_ = height;
}

Mat4 Camera::WorldToCameraMatrix() const {
    const SceneObject& o = Object();
    // The conjugate undoes a unit rotation without a matrix inverse. The translation acts first,
    // bringing the camera to the origin before the turn.
    return glm::mat4_cast(glm::conjugate(o.Rotation())) * glm::translate(Mat4(1.0f), -o.Position());
}

Mat4 Camera::ProjectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView_), Aspect(), nearClip_, farClip_);
}

Vec3 Camera::CameraDirection(float vx, float vy) const {
    const float tanHalf = std::tan(glm::radians(fieldOfView_) * 0.5f);
    // With a 90 degree field of view and aspect 2, viewport (1, 0.5) gives (2, 0, 1). Leaving z at
    // 1 lets callers multiply by a forward depth directly.
    return {(vx * 2.0f - 1.0f) * tanHalf * Aspect(), (vy * 2.0f - 1.0f) * tanHalf, 1.0f};
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Vec3 c = Vec3(WorldToCameraMatrix() * Vec4(world, 1.0f));
    const float tanHalf = std::tan(glm::radians(fieldOfView_) * 0.5f);
    // A point on the camera plane has no projection; keep it finite.
    const float z = std::abs(c.z) < 1e-20f ? 1e-20f : c.z;
    const float nx = c.x / (z * tanHalf * Aspect());
    const float ny = c.y / (z * tanHalf);
    // The untouched depth is returned, so a negative z still marks a point behind the camera,
    // whose x and y come out mirrored about the centre.
    return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, c.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    const Vec3 c = CameraDirection(viewport.x, viewport.y) * viewport.z;
    const SceneObject& o = Object();
    return o.Position() + o.Rotation() * c;
}

Ray Camera::ViewportPointToRay(const Vec2& viewport) const {
    const Vec3 dir = CameraDirection(viewport.x, viewport.y);
    const SceneObject& o = Object();
    Ray ray;
    // Scaling before normalising puts the origin on the near plane, since dir has z = 1.
    ray.origin = o.Position() + o.Rotation() * (dir * nearClip_);
    ray.direction = Normalized(o.Rotation() * dir);
    return ray;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Vec3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(PixelWidth()), v.y * static_cast<float>(PixelHeight()), v.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    return ViewportToWorldPoint({screen.x / static_cast<float>(PixelWidth()),
                                 screen.y / static_cast<float>(PixelHeight()), screen.z});
}

Ray Camera::ScreenPointToRay(const Vec3& screen) const {
    return ViewportPointToRay(
        {screen.x / static_cast<float>(PixelWidth()), screen.y / static_cast<float>(PixelHeight())});
}

Camera* Camera::Main() {
    const World* world = World::Current();
    return world ? Main(*world) : nullptr;
}

Camera* Camera::Main(const World& world) {
    // The earliest created qualifying camera: the list is in enabling order.
    Camera* best = nullptr;
    for (Camera* c : EnabledCameras()) {
        if (&c->GetWorld() != &world || c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
        if (!c->main_ && !c->Object().CompareTag("MainCamera")) continue;
        if (!best || c->CreationOrder() < best->CreationOrder()) best = c;
    }
    return best;
}

} // namespace platform
