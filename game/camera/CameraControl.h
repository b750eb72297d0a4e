#pragma once
// CameraControl: keeps walls out of the view and makes a building that hides
// the player see-through. It sits on the main camera's object, which hangs in
// a rig around the player's camera point; only the camera's local position
// is moved here.
//
// Lifecycle:
//   OnFirstFrame  _camera = the main camera's object, defaultCamera = its
//                 local position; starts the glide routine.
//   OnFrame       the view test: one ray from CameraPoint towards _cameraPos,
//                 34 units long, every layer but 2.
//                   nothing hit      -> targetPos = defaultCamera, restore the see-through mesh;
//                   tag "Build"      -> that mesh (all of its building's stages) see-through:
//                                       alpha 0.5, layer 0; targetPos unchanged;
//                   tag "Wall"       -> targetPos = the hit point in the camera's parent space;
//                                       restore;
//                   anything else    -> restore; targetPos = defaultCamera.
//                 Restoring puts the stages (or the mesh) back on layer 11 at alpha 1.
// Glide routine: while the object is active, moves the local position towards
// targetPos at 5 units per second, one physics step at a time, until within 0.01.
// Colours are written only when the see-through mesh changes. Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {
class MeshRenderer;
}

namespace giants {

class Player;

class CameraControl : public platform::Component {
    GIANTS_COMPONENT(CameraControl)
public:
    platform::Ref<Player> _player;      ///< unused by the camera's behaviour
    platform::ObjectRef CameraPoint;    ///< start of the view ray
    bool isFollow = false;              ///< unused
    platform::ObjectRef mainCamera;     ///< unused
    platform::ObjectRef _cameraPos;     ///< where the camera should be; the view ray points at it
    platform::ObjectRef _camera;        ///< the main camera's object, set at the first frame
    platform::Vec3 defaultCamera{0.0f}; ///< the camera's local position at the first frame
    platform::Vec3 defaultPos{0.0f};    ///< unused
    platform::Vec3 targetPos{0.0f};     ///< the local position the camera glides to
    platform::Vec3 vec{0.0f};           ///< unused
    platform::Vec3 _mousePos{0.0f};     ///< unused
    float speed = 8.0f;                 ///< unused
    float aniTime = 0.0f;               ///< set to 0 at the first frame
    platform::Ref<platform::MeshRenderer> RayHitMesh; ///< the mesh made see-through, or none

    /// View rays cast so far (one per frame).
    int CastCount() const { return casts_; }

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    static platform::Routine Glide(platform::Ref<CameraControl> self);
    /// Makes RayHitMesh (and its building's stages) see-through or solid again.
    void SetSeeThrough(bool seeThrough);

    int casts_ = 0;
};

} // namespace giants
