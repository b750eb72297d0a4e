#include "game/combat/Bullet.h"

#include "platform/core/SceneObject.h"

void Bullet::SetBulletLaunch(platform::Vec3 targetPoint, platform::Vec3 initPos,
                             std::function<void(Giants*)> GiantsCallBack, std::function<void()> BuildCallBack) {
    TriggerGiantsAction = std::move(GiantsCallBack);
    TriggerBuildAction = std::move(BuildCallBack);
    if (platform::SceneObject* tail = TailTran.Get()) tail->SetActive(true);
    Object().SetPosition(initPos);
    Object().LookAt(targetPoint);
    Object().SetActive(true);
}
void Bullet::OnFrame() {}
void Bullet::OnDisabled() {
    if (platform::SceneObject* tail = TailTran.Get()) tail->SetActive(false);
}
void Bullet::OnTriggerEnter(platform::Collider& other) {
    (void)other;
}
void Bullet::Advance(const platform::Vec3& delta) {
    Object().Translate(delta);
}
