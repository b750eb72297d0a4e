/*
 * Publishes the manager through `instance` on creation and turns operation names into method
 * calls. StartGame sets GameIsPlay and zeroes AddCoin; a name not matched here goes to the base
 * Component.
 */
#include "game/flow/GameManager.h"

platform::Ref<GameManager> GameManager::instance;

void GameManager::OnCreated() {
    instance = this;
}
void GameManager::OnFirstFrame() {}
void GameManager::StartGame() {
    GameIsPlay = true;
    AddCoin = 0;
}
void GameManager::NextLevel() {}
void GameManager::RestartLevel() {}
void GameManager::InitLevel() {}
bool GameManager::CallOperation(std::string_view name) {
    if (name == "StartGame") return StartGame(), true;
    if (name == "NextLevel") return NextLevel(), true;
    if (name == "RestartLevel") return RestartLevel(), true;
    return Component::CallOperation(name);
}
