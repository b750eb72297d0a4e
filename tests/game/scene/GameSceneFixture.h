#pragma once
// A headless game scene for the game's tests: a fresh world with the input,
// UI and animation systems, a private settings store and data folder, the
// shipped catalogue read anew, and the scene "Game" built from the shipped
// content under assets/game.

#include "game/combat/GameManager.h"
#include "game/combat/LevelItem.h"
#include "game/combat/Player.h"
#include "game/progress/GameData.h"
#include "game/progress/GameOptions.h"
#include "game/progress/WeaponInfoList.h"
#include "game/scene/GameScene.h"
#include "game/ui/FinishUI.h"
#include "game/ui/GamePanel.h"
#include "game/ui/LogUI.h"
#include "game/ui/StartUI.h"
#include "game/ui/UIManager.h"
#include "game/weapons/GunUI.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"
#include "tests/support/TestWorld.h"

#include <memory>
#include <string>

using namespace giants;

class GameSceneTest : public testing_support::WorldTest {
protected:
    GameSceneTest() {
        platform::SettingsStore::SetCurrent(
            std::make_unique<platform::SettingsStore>(dataDir.Path() / "settings.sqlite"));
        WeaponInfoList::ResetCatalogue();
        // A world made for this test: Refs from an earlier test's world must not resolve here.
        GameManager::instance.Reset();
        UIManager::instance.Reset();
        GameData::data.Reset();
        LogUI::instance.Reset();
        platform::InputSystem::Install(*world);
        platform::UISystem::Install(*world);
        platform::AnimationSystem::Install(*world);
        world->RegisterScene("Game", BuildGameScene);
        savedDebugKeys_ = GameOptions::debugKeys;
    }
    ~GameSceneTest() override {
        world.reset();
        GameOptions::debugKeys = savedDebugKeys_;
        platform::SettingsStore::SetCurrent(nullptr);
        WeaponInfoList::ResetCatalogue();
    }

    platform::SettingsStore& Store() { return platform::Settings(); }

    /// Loads "Game" and runs its first frames (the level is built, the start screen shows).
    void LoadGame() {
        ASSERT_TRUE(world->LoadScene("Game"));
        Step(2);
        ASSERT_TRUE(GameManager::instance);
        ASSERT_TRUE(UIManager::instance);
        ASSERT_TRUE(GameData::data);
    }

    /// Clicks the visible button of that control name.
    void Press(const std::string& name) {
        auto found = platform::UISystem::Install(*world).FindButton(*world, name);
        ASSERT_NE(found.button, nullptr) << "no visible control \"" << name << "\"";
        found.button->Click();
    }
    bool CanPress(const std::string& name) {
        return platform::UISystem::Install(*world).FindButton(*world, name).button != nullptr;
    }

    /// True when a tap at the centre of the visible control of that name reaches it (nothing covers it).
    bool Tappable(const std::string& name) {
        auto& ui = platform::UISystem::Install(*world);
        auto found = ui.FindButton(*world, name);
        if (!found.button) return false;
        const auto* rt = found.button->Object().GetComponent<platform::RectTransform>();
        return rt && ui.HitTest(rt->ScreenRect().Center()) == found.button;
    }

    /// Presses a key in the next frame.
    void PressKey(platform::Key key) {
        auto script = std::make_shared<platform::ScriptedInput>();
        script->At(world->Time().frameCount + 1, platform::InputEvent::Pressed(key));
        script->At(world->Time().frameCount + 2, platform::InputEvent::Released(key));
        platform::InputSystem::Install(*world).AddSource(script);
        Step(2);
    }

    /// Runs frames until the game clock advanced by `seconds`.
    void Run(double seconds) { platform::RunFor(*world, seconds); }

    GameManager& Manager() { return *GameManager::instance; }
    UIManager& UI() { return *UIManager::instance; }
    GameData& Data() { return *GameData::data; }
    LevelItem& Level() { return *GameManager::instance->levelItem; }

private:
    bool savedDebugKeys_ = false;
};
