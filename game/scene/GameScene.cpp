#include "game/scene/GameScene.h"

#include "game/combat/GameManager.h"
#include "game/combat/LevelItem.h"
#include "game/content/ContentRegistry.h"
#include "game/progress/GameData.h"
#include "game/progress/WeaponInfoList.h"
#include "game/scene/GameContent.h"
#include "game/ui/FinishUI.h"
#include "game/ui/GameAudio.h"
#include "game/ui/GamePanel.h"
#include "game/ui/LogUI.h"
#include "game/ui/PauseUI.h"
#include "game/ui/PressFeedback.h"
#include "game/ui/SourceBase.h"
#include "game/ui/StartUI.h"
#include "game/ui/UIManager.h"
#include "game/weapons/GunItem.h"
#include "game/weapons/GunUI.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Panel.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace giants {

using namespace platform;

namespace {

// The screens and the HUD are files under ASSETS/game/screens, laid out on
// a 1080 x 1920 portrait canvas with every element anchored to the edge or
// corner it belongs to (a landscape window keeps the HUD in its corners).
// Here they are only put on the canvas and wired to what lies outside them.

/// A copy of the screen file under the canvas, named as its root (null when the file cannot be read).
SceneObject* Screen(World& w, SceneObject& canvas, const std::string& file) {
    SceneObject* screen = LoadContentFile(w, "screens/" + file);
    if (!screen) return nullptr;
    SceneObject& copy = w.Instantiate(*screen, &canvas);
    copy.SetName(screen->Name());
    return &copy;
}

/// The button of the control `name` inside `screen`, or null with one error line.
Button* ControlOf(SceneObject* screen, const std::string& name) {
    if (!screen) return nullptr;
    Button* button = nullptr;
    for (Button* b : screen->GetComponentsInChildren<Button>(true))
        if (b->Object().Name() == name) {
            button = b;
            break;
        }
    if (!button) Log::Error("game/screens: " + screen->Name() + " has no control \"" + name + "\"");
    return button;
}

/// The level templates in play order, from ASSETS/game/levels/levels.json.
std::vector<std::string> LevelNames() {
    const std::string file = "game/levels/levels.json";
    std::vector<std::string> names;
    const std::optional<nlohmann::json> doc = ReadContentFile(file);
    if (!doc) return names;
    ContentFile content(file);
    ContentReader r(content, *doc, "");
    // Read entry by entry: a bad entry is one line and the others still play.
    const nlohmann::json* levels = r.Raw("levels");
    if (!levels || !levels->is_array()) {
        r.Error("levels", "expected an array of level names");
    } else {
        for (size_t i = 0; i < levels->size(); ++i) {
            if ((*levels)[i].is_string())
                names.push_back((*levels)[i].get<std::string>());
            else
                content.Error("levels[" + std::to_string(i) + "]", "expected a string");
        }
    }
    r.ReportUnread();
    return names;
}

void BuildStartScreen(World& w, SceneObject& canvas, UIManager& ui, GameManager& gm) {
    SceneObject* screen = Screen(w, canvas, "start.json");
    if (!screen) return;
    if (Button* start = ControlOf(screen, "start")) {
        start->AddTarget(gm, "StartGame");
        start->AddTarget(ui, "ShowGameUI");
        start->AddListener([] { GameAudio::OnPlayStarted(); });
    }
    if (Button* guns = ControlOf(screen, "guns")) guns->AddTarget(ui, "ShowGunUI");
    ui.startUI =
        screen->GetComponent<StartUI>(); // shown by UIManager.Init, once the saved progress is loaded
}

void BuildHud(World& w, SceneObject& canvas, UIManager& ui) {
    SceneObject* hud = Screen(w, canvas, "hud.json");
    GamePanel* panel = hud ? hud->GetComponent<GamePanel>() : nullptr;
    if (!panel) return;
    // The carried gun's picture by gun id, from the catalogue.
    for (const Weapon& weapon : WeaponInfoList::Catalogue().weapons) {
        if (weapon.WeaponId < 0 || weapon.WeaponId > 64) continue;
        const auto index = static_cast<size_t>(weapon.WeaponId);
        if (panel->gunSprite.size() <= index) panel->gunSprite.resize(index + 1);
        panel->gunSprite[index] = weapon.GunSprite;
    }
    ui.gameUI = *panel;
    // The HUD is hidden until play begins, yet it keeps its bars and counter.
    panel->Listen(w.Events());
}

void BuildJoystick(World& w, SceneObject& canvas, UIManager& ui) {
    if (SceneObject* zone = Screen(w, canvas, "joystick.json"))
        ui.joystickUI = zone->GetComponent<Joystick>();
}

void BuildGunScreen(World& w, SceneObject& canvas, UIManager& ui) {
    SceneObject* screen = Screen(w, canvas, "guns.json");
    if (!screen) return;
    // Closed before play, the gun screen gives way to the start screen again
    // (it replaced it); opened during play (debug key I) it just closes.
    if (Button* close = ControlOf(screen, "gun-close")) {
        platform::Ref<UIManager> manager(ui);
        close->AddListener([manager] {
            UIManager* m = manager.Get();
            GameManager* gm = GameManager::instance.Get();
            if (!m || m->LevelEnded() || (gm && gm->GameIsPlay)) return;
            if (StartUI* start = m->startUI.Get()) start->Object().SetActive(true);
        });
    }
    ui.gunUI = screen->GetComponent<GunUI>();
}

void BuildFinishScreen(World& w, SceneObject& canvas, UIManager& ui, GameManager& gm) {
    SceneObject* screen = Screen(w, canvas, "finish.json");
    if (!screen) return;
    if (Button* next = ControlOf(screen, "next")) next->AddTarget(gm, "NextLevel");
    if (Button* restart = ControlOf(screen, "restart")) restart->AddTarget(gm, "RestartLevel");
    ui.finishUI = screen->GetComponent<FinishUI>();
}

void BuildFade(World& w, SceneObject& canvas, UIManager& ui) {
    if (SceneObject* fade = Screen(w, canvas, "fade.json")) ui.blackAni = fade->GetComponent<ClipPlayer>();
}

/// Last on the canvas, so it lies over every other screen while the game is paused.
void BuildPauseScreen(World& w, SceneObject& canvas) {
    SceneObject* screen = Screen(w, canvas, "pause.json");
    PauseUI* pause = screen ? screen->GetComponent<PauseUI>() : nullptr;
    if (screen && !pause) Log::Error("game/screens/pause.json: (root): the root has no PauseUI");
    if (pause) pause->Listen(w.Events());
}

} // namespace

void BuildGameScene(World& world) {
    RegisterGameContent();
    world.CreateObject("Game");
    GameAudio::BuildObjects(world);
    if (!LogUI::instance) {
        SceneObject& log = world.CreateObject("LogUI");
        log.AddComponent<LogUI>();
    }

    // Creation order is first-frame order: GameData loads the progress before
    // GameManager reads it, and the screens come after the level is built.
    world.CreateObject("GameData").AddComponent<GameData>();
    SceneObject& managerObject = world.CreateObject("GameManager");
    auto& manager = managerObject.AddComponent<GameManager>();
    manager.bulletParent = world.CreateObject("BulletParent");
    manager.Prefab_Explode = ContentTemplate(world, "explosion");
    // The weak-point marker is optional: nothing in play places markers.
    if (std::filesystem::exists(Paths::AssetsDir() / "game/templates/indicator.json"))
        manager.Prefab_Indicator = ContentTemplate(world, "indicator");
    for (const std::string& name : LevelNames()) {
        SceneObject* level = LoadContentFile(world, "levels/" + name + ".json");
        LevelItem* item = level ? level->GetComponent<LevelItem>() : nullptr;
        if (level && !item) Log::Error("game/levels/" + name + ".json: (root): the root has no LevelItem");
        manager.levelItems.emplace_back(item);
    }

    SceneObject& uiObject = world.CreateObject("UIManager");
    auto& ui = uiObject.AddComponent<UIManager>();
    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    BuildStartScreen(world, canvas, ui, manager);
    BuildJoystick(world, canvas, ui);
    BuildHud(world, canvas, ui);
    // The level's player aims through the HUD's crosshair and steers with the joystick.
    if (GamePanel* hud = ui.gameUI.Get()) manager.crosshair = hud->Collimator;
    if (Joystick* stick = ui.joystickUI.Get()) manager.joystickHandle = stick->handle;
    BuildGunScreen(world, canvas, ui);
    BuildFinishScreen(world, canvas, ui, manager);
    BuildFade(world, canvas, ui);
    BuildPauseScreen(world, canvas);
}

} // namespace giants
