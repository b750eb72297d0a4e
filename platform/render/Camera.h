#pragma once
// Camera: a perspective view from its object, looking along the object's
// forward axis (+Z) with its up (+Y) as up and +X to the right: the world's
// left-handed, Y-up, Z-forward convention carries over to camera space.
//
// Screen points are in pixels of the screen the camera draws to, with (0,0)
// at the BOTTOM-LEFT corner, x to the right and y up; (PixelWidth,
// PixelHeight) is the top-right corner. A screen point's z is the distance in
// world units in front of the camera, measured along its forward axis (not
// along the ray); a negative z means behind the camera. Viewport points are
// the same with x and y in 0..1.
//
// Matrices, for a renderer: WorldToCameraMatrix maps the world into camera
// space (+Z forward), ProjectionMatrix maps camera space to OpenGL clip space
// (x, y, z in -1..1 after the divide; z = -1 at the near plane), so the usual
// projection x view x model chain works with depth test LESS. The object's
// scale is ignored.
//
// The main camera (Camera::Main) is the first camera in creation order that
// is enabled on an active object and either flagged main (SetMain) or tagged
// "MainCamera". Enabled cameras list themselves (OnEnabled, and leave at
// OnDisabled or destruction), so finding it costs a look at each enabled
// camera, not at every component of the world. Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Color.h"

#include <cstdint>

namespace platform {

class World;

class Camera final : public Component {
    GIANTS_COMPONENT(Camera)
public:
    Camera() = default;
    /// A copy starts unlisted: it lists itself when it is enabled in a scene.
    Camera(const Camera& other) = default;
    ~Camera() override;

    /// Vertical field of view in degrees (clamped to 1..179).
    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees);
    float NearClip() const { return nearClip_; }
    float FarClip() const { return farClip_; }
    /// Near above 0 and far beyond near; other values are adjusted to fit.
    void SetClipPlanes(float nearClip, float farClip);
    /// The pixel size of the target: its own if set, else the Screen's.
    int PixelWidth() const;
    int PixelHeight() const;
    /// Gives the camera its own target size; 0 x 0 follows the Screen again.
    void SetPixelSize(int width, int height);
    float Aspect() const { return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight()); }

    /// Flags this camera as the main one (as the "MainCamera" tag does).
    void SetMain(bool main) { main_ = main; }
    bool IsFlaggedMain() const { return main_; }
    /// Layers drawn: bit n for layer n (all by default).
    std::uint32_t CullingMask() const { return cullingMask_; }
    void SetCullingMask(std::uint32_t mask) { cullingMask_ = mask; }
    bool SeesLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask_ >> layer) & 1u; }
    Color BackgroundColor() const { return background_; }
    void SetBackgroundColor(const Color& c) { background_ = c; }
    /// Cameras draw in increasing depth order.
    float Depth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }

    Mat4 WorldToCameraMatrix() const;
    Mat4 ProjectionMatrix() const;

    /// World point to screen pixels (bottom-left origin) and depth in front of the camera.
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    /// Screen pixels plus a depth in front of the camera to a world point.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    /// The ray from the near plane through a screen pixel (z ignored); unit direction.
    Ray ScreenPointToRay(const Vec3& screen) const;
    Ray ScreenPointToRay(const Vec2& screen) const { return ScreenPointToRay(Vec3(screen, 0.0f)); }
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Ray ViewportPointToRay(const Vec2& viewport) const;

    /// The main camera of the current world, or null.
    static Camera* Main();
    /// The main camera of `world`, or null.
    static Camera* Main(const World& world);

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    /// Camera-space direction (z = 1) through a viewport point.
    Vec3 CameraDirection(float vx, float vy) const;

    float fieldOfView_ = 60.0f;
    float nearClip_ = 0.3f;
    float farClip_ = 1000.0f;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    bool main_ = false;
    std::uint32_t cullingMask_ = 0xffffffffu;
    Color background_{0.19f, 0.3f, 0.47f, 1.0f};
    float depth_ = 0.0f;
};

} // namespace platform
