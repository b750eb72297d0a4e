#include "game/combat/Bullet.h"

#include "game/combat/Giants.h"
#include "game/combat/ObjectPool.h"
#include "game/combat/UniversalScript.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace giants {

void Bullet::SetBulletLaunch(platform::Vec3 targetPoint, platform::Vec3 initPos,
                             std::function<void(Giants*)> GiantsCallBack,
                             std::function<void()> BuildCallBack) {
    TriggerGiantsAction = std::move(GiantsCallBack);
    TriggerBuildAction = std::move(BuildCallBack);
    if (platform::SceneObject* tail = TailTran.Get()) tail->SetActive(true);
    Object().SetPosition(initPos);
    if (targetPoint != initPos) Object().LookAt(targetPoint);
    Object().SetActive(true);
}

void Bullet::OnFrame() {
    Advance(Object().Forward() * Speed * GetWorld().Time().DeltaTime());
}

void Bullet::Advance(const platform::Vec3& delta) {
    // A plain move of the object is a teleport for the physics: a fast bullet
    // would pass a giant between two frames without a contact. Moved as a
    // kinematic body's motion it touches everything on its way.
    if (platform::Rigidbody* body = GetComponent<platform::Rigidbody>()) {
        body->MovePosition(Object().Position() + delta);
        return;
    }
    // Without a body the bullet is only placed: it can pass thin colliders.
    Object().Translate(delta);
}

void Bullet::OnDisabled() {
    if (platform::SceneObject* tail = TailTran.Get()) tail->SetActive(false);
    // A timed return still pending from this flight would otherwise end the
    // bullet's next flight early (delayed calls outlive deactivation).
    if (UniversalScript* timer = GetComponent<UniversalScript>()) timer->CancelInvoke("RecycleObj");
}

void Bullet::OnTriggerEnter(platform::Collider& other) {
    const bool giant = other.CompareTag("Giants");
    if (!giant && !other.CompareTag("Build") && !other.CompareTag("Wall")) return;
    ++contacts_;
    if (giant) {
        Giants* target = other.Object().GetComponentInParent<Giants>();
        // Taken out first: a contact calls its shot's callback once.
        std::function<void(Giants*)> action = std::move(TriggerGiantsAction);
        TriggerGiantsAction = nullptr;
        TriggerBuildAction = nullptr;
        ObjectPool::GetInstance().RecycleObj(&Object());
        if (action) action(target);
        return;
    }
    std::function<void()> action = std::move(TriggerBuildAction);
    TriggerGiantsAction = nullptr;
    TriggerBuildAction = nullptr;
    ObjectPool::GetInstance().RecycleObj(&Object());
    if (action) action();
}

} // namespace giants
