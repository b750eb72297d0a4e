#include "game/ui/UIManager.h"

platform::Ref<UIManager> UIManager::instance;

void UIManager::OnCreated() {
    instance = this;
}
void UIManager::OnFirstFrame() {
    Init();
}
void UIManager::OnFrame() {}
void UIManager::Init() {}
void UIManager::ShowGameUI() {}
void UIManager::ShowGunUI() {}
void UIManager::ShowFinish(bool isVictory) {
    (void)isVictory;
}
platform::Routine UIManager::ShowFinishLater(platform::Ref<UIManager> self, bool isVictory) {
    (void)isVictory;
    co_await platform::WaitSeconds{4.0};
    (void)self;
}
bool UIManager::CallOperation(std::string_view name) {
    if (name == "ShowGameUI") return ShowGameUI(), true;
    if (name == "ShowGunUI") return ShowGunUI(), true;
    return Component::CallOperation(name);
}
