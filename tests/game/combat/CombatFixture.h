#pragma once
// The scene-wide objects the combat classes reach (GameManager, GameData,
// LevelItem), set up on template objects so that none of their own
// start-up runs: each test fills in exactly what it needs. A recorder hears
// the events the level sends up, where the scene's HUD and screens would.

#include "game/combat/CombatContent.h"
#include "game/combat/CombatEvents.h"
#include "game/combat/GameManager.h"
#include "game/combat/LevelContent.h"
#include "game/combat/LevelItem.h"
#include "game/combat/Player.h"
#include "game/combat/PlayerContent.h"
#include "game/combat/WeaponsContent.h"
#include "game/content/EngineContent.h"
#include "game/progress/GameData.h"
#include "tests/support/TestWorld.h"

#include "platform/core/Component.h"
#include "platform/core/World.h"

#include <optional>
#include <string>
#include <vector>

using namespace giants;

namespace combat_testing {

/// The content readers of combat and the folders below it (the game registers
/// the screens', sound's and camera's readers on top of these).
inline void RegisterCombatReaders() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterEngineContent();
    RegisterLevelContent();
    RegisterWeaponsContent();
    RegisterCombatContent();
    RegisterPlayerContent();
}

/// Listens to what a level sends up and keeps it for the test to read; a
/// mode request it hands to the player, as the HUD would.
class EventRecorder : public platform::Component {
    GIANTS_COMPONENT(EventRecorder)
public:
    /// Bullets as last announced ("" before any announcement), as the HUD would show them.
    std::string bullets;
    int shots = 0;
    std::vector<bool> modeRequests; // true: Move
    std::vector<int> pickedUp;
    std::vector<int> trampled;
    std::optional<GiantsCounted> counted;
    std::optional<float> buildingsHealth;
    int ends = 0;
    bool victory = false;

protected:
    void OnCreated() override {
        auto& events = GetWorld().Events();
        events.Listen<&EventRecorder::OnMode>(*this);
        events.Listen<&EventRecorder::OnShot>(*this);
        events.Listen<&EventRecorder::OnAmmo>(*this);
        events.Listen<&EventRecorder::OnPickUp>(*this);
        events.Listen<&EventRecorder::OnTrample>(*this);
        events.Listen<&EventRecorder::OnCount>(*this);
        events.Listen<&EventRecorder::OnHealth>(*this);
        events.Listen<&EventRecorder::OnEnd>(*this);
    }

private:
    // As the HUD does: the requested mode goes to the level's player.
    void OnMode(const ControlModeRequested& e) {
        modeRequests.push_back(e.isMove);
        if (GameManager* manager = GameManager::instance.Get())
            if (Player* player = manager->_player.Get()) player->SetControlMode(e.isMove ? 1 : 2);
    }
    void OnShot(const ShotFired&) { ++shots; }
    void OnAmmo(const AmmunitionChanged& e) { bullets = std::to_string(e.bullets); }
    void OnPickUp(const GunPickedUp& e) { pickedUp.push_back(e.gunId); }
    void OnTrample(const PlayerTrampled& e) { trampled.push_back(e.harm); }
    void OnCount(const GiantsCounted& e) { counted = e; }
    void OnHealth(const BuildingsHealthChanged& e) { buildingsHealth = e.health; }
    void OnEnd(const LevelEnded& e) {
        ++ends;
        victory = e.isVictory;
    }
};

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
        level->Listen(world->Events());
        events = &world->CreateObject("Recorder").AddComponent<EventRecorder>();
    }
    ~CombatTest() override {
        GameManager::instance.Reset();
        GameData::data.Reset();
    }

    GameManager* manager = nullptr;
    GameData* data = nullptr;
    LevelItem* level = nullptr;
    EventRecorder* events = nullptr;
};

} // namespace combat_testing
