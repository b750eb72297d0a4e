#pragma once
// The scene-wide objects the combat classes reach (GameManager, GameData,
// LevelItem), set up on template objects so that none of their own
// start-up runs: each test fills in exactly what it needs.

#include "game/flow/GameData.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelItem.h"
#include "tests/support/TestWorld.h"

#include "platform/core/World.h"

namespace combat_testing {

class CombatTest : public testing_support::WorldTest {
protected:
    CombatTest() {
        platform::SceneObject& holder = world->CreateTemplate("Scene");
        manager = &holder.AddComponent<GameManager>();
        data = &holder.AddComponent<GameData>();
        level = &holder.AddComponent<LevelItem>();
        GameManager::instance = platform::Ref<GameManager>(manager);
        GameData::data = platform::Ref<GameData>(data);
        manager->levelItem = platform::Ref<LevelItem>(level);
        manager->GameIsPlay = true;
    }
    ~CombatTest() override {
        GameManager::instance.Reset();
        GameData::data.Reset();
    }

    GameManager* manager = nullptr;
    GameData* data = nullptr;
    LevelItem* level = nullptr;
};

} // namespace combat_testing
