#pragma once
// Bullet: a pooled shot flying from the gun to where the aiming ray hit.
//
// Lifecycle: taken from ObjectPool by Player::FireGun; SetBulletLaunch stores
// the shot's callbacks, shows the trail, places and turns the bullet and
// activates it. Each frame (OnFrame) it flies along its forward axis at
// Speed. A trigger contact with a collider tagged "Giants" returns it to the
// pool and calls TriggerGiantsAction with the Giants component on that
// collider's object or its nearest ancestor; "Build" or "Wall" returns it and
// calls TriggerBuildAction; any other tag leaves it flying. Deactivation
// (OnDisabled) hides the trail. The template's UniversalScript returns it to
// the pool 3 s after each launch, so a bullet that meets nothing ends too.
//
// The template carries a small trigger sphere and a kinematic Rigidbody. The
// flight goes through Advance alone: the bullet moves as the body's swept
// motion (so it touches what it passes between two frames), while the launch
// places it with a teleport that touches nothing on the way. Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

#include <functional>

namespace giants {

class Giants;

class Bullet : public platform::Component {
    GIANTS_COMPONENT(Bullet)
public:
    float Speed = 100.0f;                             ///< units per second
    std::function<void(Giants*)> TriggerGiantsAction; ///< called on touching a giant
    std::function<void()> TriggerBuildAction;         ///< called on touching a building or a wall
    platform::ObjectRef TailTran;                     ///< the trail, active while flying

    /// Stores the callbacks, shows the trail, places the bullet at `initPos` looking at `targetPoint`,
    /// activates it.
    void SetBulletLaunch(platform::Vec3 targetPoint, platform::Vec3 initPos,
                         std::function<void(Giants*)> GiantsCallBack, std::function<void()> BuildCallBack);

    /// Contacts so far that returned the bullet (tests, reports).
    int ContactCount() const { return contacts_; }

protected:
    void OnFrame() override;
    void OnDisabled() override;
    void OnTriggerEnter(platform::Collider& other) override;

private:
    /// Moves the bullet by `delta` through the physics world.
    void Advance(const platform::Vec3& delta);

    int contacts_ = 0;
};

} // namespace giants
