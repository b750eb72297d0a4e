#include "game/ui/GamePanel.h"

void GamePanel::OnFirstFrame() {}
void GamePanel::OnFrame() {}
void GamePanel::CutPlayerControlMode(bool IsMove) {
    (void)IsMove;
}
void GamePanel::SetBuildTotalHealth(float _health) {
    (void)_health;
}
void GamePanel::SetTitan(int num, int max) {
    (void)num;
    (void)max;
}
void GamePanel::Attack() {}
void GamePanel::SetGunInfo(int GunId, int bullet) {
    (void)GunId;
    (void)bullet;
}
bool GamePanel::CallOperation(std::string_view name) {
    return Component::CallOperation(name);
}
