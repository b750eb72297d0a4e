/*
 * Builds the stored level into the game scene and later moves the game on to another one. The
 * first frame writes the gun levels into the catalogue and then copies in the level template whose
 * index is held in the settings. Leaving a level stores the index to play there and reloads the
 * scene, so the settings carry the choice from one scene's manager to the next.
 */
#include "game/combat/GameManager.h"

#include "game/combat/CombatEvents.h"
#include "game/combat/LevelItem.h"
#include "game/progress/GameData.h"
#include "game/progress/WeaponInfoList.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/navigation/NavMeshSystem.h"
#include "platform/settings/SettingsStore.h"

namespace giants {

platform::Ref<GameManager> GameManager::instance;

void GameManager::OnCreated() {
    instance = this;
}

void GameManager::OnFirstFrame() {
    giants::WeaponInfoList* list =
        GameData::data ? GameData::data->WeaponInfoList : &WeaponInfoList::Catalogue();
    // Saved data can exist with no list of its own; the shared catalogue then takes its place, so
    // the loop has a target.
    if (!list) list = &WeaponInfoList::Catalogue();
    for (int id = 0; id <= 2; ++id) {
        const int level = platform::Settings().GetInt(WeaponInfoList::LevelKey(id), 0);
        list->SetWeaponInfo(id, id == 0, level);
    }
    InitLevel();
}

void GameManager::InitLevel() {
    const int stored = platform::Settings().GetInt("LevelId", 0);
    levelId = stored;
    if (levelItems.empty()) {
        platform::Log::Error("no level templates: nothing to build");
        return;
    }
    // Checked before indexing: with 5 templates only 0 to 4 pass, and a stored 5 or -1 becomes 0.
    if (levelId < 0 || levelId >= static_cast<int>(levelItems.size())) {
        platform::Log::Error("stored \"LevelId\" " + std::to_string(stored) + " is outside the " +
                             std::to_string(levelItems.size()) + " level templates; building level 0");
        levelId = 0;
    }
    LevelItem* source = levelItems[static_cast<size_t>(levelId)].Get();
    if (!source && levelId != 0) {
        // A template that cannot be read would leave a level that never ends.
        platform::Log::Error("level template " + std::to_string(levelId) +
                             " could not be read; building level 0");
        levelId = 0;
        source = levelItems[0].Get();
    }
    if (!source) {
        platform::Log::Error("level template " + std::to_string(levelId) + " could not be read");
        return;
    }
    platform::World& world = GetWorld();
    platform::SceneObject& copy = world.Instantiate(source->Object());
    levelItem = copy.GetComponent<LevelItem>();
    if (!levelItem) return;
    // Handed over before Init, so code that Init runs can already find the player through the
    // manager.
    _player = levelItem->player;
    levelItem->Init();
    // The level's ground, walls and buildings were not there when the scene loaded.
    world.GetOrAddSystem<platform::NavMeshSystem>().Build(world);
}

void GameManager::StartGame() {
    GameIsPlay = true;
    AddCoin = 0;
}

void GameManager::NextLevel() {
    // One switch per scene: a second press before the reload would skip a level.
    if (leaving_) return;
    leaving_ = true;
    levelId += 1;
    // With 5 templates, leaving level 4 gives 5, which wraps to 0 and raises the stage; leaving
    // level 2 just gives 3.
    if (levelId >= static_cast<int>(levelItems.size())) {
        levelId = 0;
        if (GameData::data) GameData::data->NextStage(1);
    }
    platform::Settings().SetInt("LevelId", levelId);
    if (GameData::data) GameData::data->NextLevel(1);
    GetWorld().LoadSceneAsync("Game");
    GetWorld().Events().Send(LevelLeaving{});
}

void GameManager::RestartLevel() {
    if (leaving_) return;
    leaving_ = true;
    if (GameData::data) GameData::data->NextLevel(0);
    // Stores the index really played, which differs from the stored one after a fallback to level
    // 0.
    platform::Settings().SetInt("LevelId", levelId);
    GetWorld().LoadSceneAsync("Game");
    GetWorld().Events().Send(LevelLeaving{});
}

bool GameManager::CallOperation(std::string_view name) {
    if (name == "StartGame") return StartGame(), true;
    if (name == "NextLevel") return NextLevel(), true;
    if (name == "RestartLevel") return RestartLevel(), true;
    return Component::CallOperation(name);
}

} // namespace giants
