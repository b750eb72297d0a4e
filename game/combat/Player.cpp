#include "game/combat/Player.h"

void Player::SetControlMode(int ModeId) {
    CMode = static_cast<ControlMode>(ModeId);
}
platform::Vec3 Player::GetTarDirPos(platform::Vec3 tart, float angle) {
    (void)tart;
    (void)angle;
    return platform::Vec3(0.0f);
}
void Player::SwitchingGun(int ID) {
    (void)ID;
}
void Player::FireGun() {}
void Player::CrucialInjury(int harm) {
    health -= static_cast<float>(harm);
}
float Player::ShotDamage(const ShotRecord& record) {
    return record.Crit < record._crit ? record._force * 2.0f : record._force;
}
bool Player::CallOperation(std::string_view name) {
    return Component::CallOperation(name);
}
void Player::OnFirstFrame() {}
void Player::OnPhysicsStep() {}
void Player::OnTriggerEnter(platform::Collider& other) {
    (void)other;
}
