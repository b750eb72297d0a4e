#include "game/scene/GameScene.h"

#include "game/content/ContentRegistry.h"
#include "game/scene/GameContent.h"
#include "game/progress/GameData.h"
#include "game/combat/GameManager.h"
#include "game/combat/LevelItem.h"
#include "game/ui/FinishUI.h"
#include "game/ui/GameAudio.h"
#include "game/ui/GamePanel.h"
#include "game/ui/LogUI.h"
#include "game/ui/PressFeedback.h"
#include "game/ui/SourceBase.h"
#include "game/ui/StartUI.h"
#include "game/ui/UIManager.h"
#include "game/weapons/GunItem.h"
#include "game/weapons/GunUI.h"
#include "game/progress/WeaponInfoList.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Resources.h"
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

// The screens are laid out on a 1080 x 1920 portrait canvas. Every element is
// anchored to the edge or corner it belongs to, so a landscape window keeps
// the HUD in its corners: thumbs at the bottom (joystick left, modes right),
// the building bar and the giant counter at the top.

const Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Vec4 kPlate{0.08f, 0.08f, 0.1f, 0.6f};
const Vec4 kGold{1.0f, 0.86f, 0.3f, 1.0f};

SceneObject& Element(World& w, SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 position,
                     Vec2 size) {
    SceneObject& o = w.CreateObject(name, parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = anchor;
    rt.anchorMax = anchor;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return o;
}

SceneObject& Stretched(World& w, SceneObject* parent, const std::string& name) {
    SceneObject& o = w.CreateObject(name, parent);
    o.AddComponent<RectTransform>().StretchToParent();
    return o;
}

Image& AddImage(SceneObject& o, const std::string& sprite, Vec4 color = kWhite, bool takesPointer = true) {
    auto& image = o.AddComponent<Image>(sprite);
    image.color = color;
    image.raycastTarget = takesPointer;
    return image;
}

Text& AddText(SceneObject& o, const std::string& text, float size, Vec4 color = kWhite) {
    auto& t = o.AddComponent<Text>(text);
    t.fontSize = size;
    t.color = color;
    return t;
}

Text& Label(World& w, SceneObject* parent, const std::string& name, const std::string& text, Vec2 anchor,
            Vec2 position, Vec2 size, float fontSize, Vec4 color = kWhite) {
    return AddText(Element(w, parent, name, anchor, position, size), text, fontSize, color);
}

void PlayClick() {
    if (SourceBase* source = SourceBase::instance.Get()) source->PlaySound(AudioClipLibrary::Get("click"));
}

/// A control: an image that takes the pointer, a button, a press tint, a click sound and a label.
Button& Control(World& w, SceneObject* parent, const std::string& name, const std::string& sprite,
                const std::string& label, Vec2 anchor, Vec2 position, Vec2 size) {
    SceneObject& o = Element(w, parent, name, anchor, position, size);
    AddImage(o, sprite);
    auto& button = o.AddComponent<Button>();
    o.AddComponent<PressFeedback>();
    button.AddListener(PlayClick);
    if (!label.empty()) {
        SceneObject& l = Stretched(w, &o, "Label");
        AddText(l, label, 52.0f);
    }
    return button;
}

std::shared_ptr<AnimationClip> AlphaClip(const std::string& name, float from, float to, float length) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->Curve("alpha", {{0.0f, from}, {length, to}});
    return clip;
}

/// The level templates in play order, from ASSETS/game/levels/levels.json.
std::vector<std::string> LevelNames() {
    const std::string file = "game/levels/levels.json";
    std::vector<std::string> names;
    auto text = ReadFile((Paths::AssetsDir() / file).string());
    if (!text) {
        Log::Error(file + ": (root): missing file");
        return names;
    }
    if (JsonNestsDeeperThan(*text)) {
        Log::Error(file + ": (root): nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
        return names;
    }
    try {
        const auto doc = nlohmann::json::parse(*text);
        const auto it = doc.is_object() ? doc.find("levels") : doc.end();
        if (!doc.is_object() || it == doc.end() || !it->is_array()) {
            Log::Error(file + ": levels: expected an array of level names");
            return names;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            if ((*it)[i].is_string())
                names.push_back((*it)[i].get<std::string>());
            else
                Log::Error(file + ": levels[" + std::to_string(i) + "]: expected a string");
        }
    } catch (const nlohmann::json::exception& e) {
        Log::Error(file + ": (root): not valid JSON: " + e.what());
    }
    return names;
}

void BuildStartScreen(World& w, SceneObject* canvas, UIManager& ui, GameManager& gm) {
    SceneObject& screen = Stretched(w, canvas, "StartUI");
    screen.AddComponent<Panel>();
    AddImage(screen, "panel_dark", {0.0f, 0.0f, 0.0f, 0.25f}, false);
    auto& start = screen.AddComponent<StartUI>();
    Label(w, &screen, "Title", "GIANTS", {0.5f, 1.0f}, {0.0f, -300.0f}, {1000.0f, 160.0f}, 140.0f, kGold);
    start.LevelText =
        Label(w, &screen, "LevelText", "LEVEL 1", {0.5f, 1.0f}, {0.0f, -520.0f}, {800.0f, 110.0f}, 88.0f);
    SceneObject& coins = Element(w, &screen, "Coins", {0.5f, 1.0f}, {0.0f, -660.0f}, {420.0f, 100.0f});
    AddImage(coins, "panel_dark", kPlate, false);
    AddImage(Element(w, &coins, "Icon", {0.0f, 0.5f}, {60.0f, 0.0f}, {80.0f, 80.0f}), "icon_coin", kWhite,
             false);
    start.CoinText =
        Label(w, &coins, "CoinText", "0", {0.5f, 0.5f}, {40.0f, 0.0f}, {300.0f, 90.0f}, 64.0f, kGold);
    Button& startButton =
        Control(w, &screen, "start", "btn_green", "START", {0.5f, 0.0f}, {0.0f, 420.0f}, {620.0f, 180.0f});
    startButton.AddTarget(gm, "StartGame");
    startButton.AddTarget(ui, "ShowGameUI");
    startButton.AddListener([] { GameAudio::OnPlayStarted(); });
    Button& guns =
        Control(w, &screen, "guns", "btn_blue", "GUNS", {0.5f, 0.0f}, {0.0f, 200.0f}, {460.0f, 140.0f});
    guns.AddTarget(ui, "ShowGunUI");
    screen.SetActive(false); // shown by UIManager.Init, once the saved progress is loaded
    ui.startUI = start;
}

void BuildHud(World& w, SceneObject* canvas, UIManager& ui) {
    SceneObject& hud = Stretched(w, canvas, "GamePanel");
    hud.AddComponent<Panel>();
    auto& panel = hud.AddComponent<GamePanel>();
    // The carried gun's picture by gun id, from the catalogue.
    for (const Weapon& weapon : WeaponInfoList::Catalogue().weapons) {
        if (weapon.WeaponId < 0 || weapon.WeaponId > 64) continue;
        const auto index = static_cast<size_t>(weapon.WeaponId);
        if (panel.gunSprite.size() <= index) panel.gunSprite.resize(index + 1);
        panel.gunSprite[index] = weapon.GunSprite;
    }

    // Top: the buildings' health with its trailing shadow, and the giant counter.
    SceneObject& bar = Element(w, &hud, "HealthFrame", {0.5f, 1.0f}, {-90.0f, -110.0f}, {720.0f, 70.0f});
    AddImage(bar, "bar_frame", kWhite, false);
    SceneObject& shadow = Element(w, &bar, "HealthShadow", {0.5f, 0.5f}, {0.0f, 0.0f}, {690.0f, 44.0f});
    auto& shadowImage = AddImage(shadow, "bar_fill", {0.95f, 0.35f, 0.25f, 1.0f}, false);
    shadowImage.type = Image::Type::Filled;
    SceneObject& health = Element(w, &bar, "HealthBar", {0.5f, 0.5f}, {0.0f, 0.0f}, {690.0f, 44.0f});
    auto& healthImage = AddImage(health, "bar_fill", {0.35f, 0.85f, 0.35f, 1.0f}, false);
    healthImage.type = Image::Type::Filled;
    AddImage(Element(w, &bar, "HouseIcon", {0.0f, 0.5f}, {-50.0f, 0.0f}, {80.0f, 80.0f}), "icon_house",
             kWhite, false);
    panel.HealthBar = healthImage;
    panel.HealthShadow = shadowImage;
    SceneObject& counter = Element(w, &hud, "Counter", {1.0f, 1.0f}, {-150.0f, -110.0f}, {240.0f, 90.0f});
    AddImage(counter, "panel_dark", kPlate, false);
    AddImage(Element(w, &counter, "GiantIcon", {0.0f, 0.5f}, {45.0f, 0.0f}, {70.0f, 70.0f}), "icon_giant",
             kWhite, false);
    panel.TitanNum =
        Label(w, &counter, "TitanNum", "0/0", {0.5f, 0.5f}, {30.0f, 0.0f}, {160.0f, 80.0f}, 56.0f);

    // The crosshair sits at the screen's upper middle; it lets presses through.
    SceneObject& cross = Element(w, &hud, "Collimator", {0.5f, 0.62f}, {0.0f, 0.0f}, {140.0f, 140.0f});
    AddImage(cross, "crosshair", kWhite, false);
    auto& pulse = cross.AddComponent<ClipPlayer>();
    auto attack = std::make_shared<AnimationClip>();
    attack->name = "CollimatorAttack";
    attack->length = 0.15f;
    attack->Curve("scale", {{0.0f, 1.0f}, {0.05f, 1.3f}, {0.15f, 1.0f}});
    pulse.AddClip(attack);
    cross.SetActive(false);
    panel.Collimator = cross;
    panel.AttackAni = pulse;

    // Bottom right: the mode controls, with the carried gun and its shots beside them.
    Button& move =
        Control(w, &hud, "mode-move", "btn_blue", "", {1.0f, 0.0f}, {-150.0f, 150.0f}, {200.0f, 200.0f});
    AddImage(Element(w, &move.Object(), "Icon", {0.5f, 0.5f}, {0.0f, 0.0f}, {120.0f, 120.0f}), "icon_move",
             kWhite, false);
    move.AddTarget(panel, "CutPlayerControlModeMove");
    Button& lens =
        Control(w, &hud, "mode-lens", "btn_red", "", {1.0f, 0.0f}, {-150.0f, 380.0f}, {200.0f, 200.0f});
    AddImage(Element(w, &lens.Object(), "Icon", {0.5f, 0.5f}, {0.0f, 0.0f}, {120.0f, 120.0f}), "icon_lens",
             kWhite, false);
    lens.AddTarget(panel, "CutPlayerControlModeLens");
    panel.CutBtnTure = move.Object();
    panel.CutBtnFalse = lens.Object();
    SceneObject& gun = Element(w, &hud, "GunImage", {1.0f, 0.0f}, {-430.0f, 170.0f}, {300.0f, 150.0f});
    panel.GunImage = AddImage(gun, "gun0_big", kWhite, false);
    gun.SetActive(false);
    SceneObject& shots = Element(w, &hud, "Shots", {1.0f, 0.0f}, {-430.0f, 60.0f}, {200.0f, 70.0f});
    AddImage(shots, "panel_dark", kPlate, false);
    panel.GunBullets =
        Label(w, &shots, "GunBullets", "0", {0.5f, 0.5f}, {0.0f, 0.0f}, {190.0f, 66.0f}, 50.0f);
    hud.SetActive(false);
    ui.gameUI = panel;
    panel.Listen(w.Events());
}

void BuildJoystick(World& w, SceneObject* canvas, UIManager& ui) {
    // The zone: the lower left of the screen, where the left thumb rests.
    SceneObject& zone = w.CreateObject("Joystick", canvas);
    auto& rt = zone.AddComponent<RectTransform>();
    rt.anchorMin = {0.0f, 0.0f};
    rt.anchorMax = {0.55f, 0.42f};
    rt.sizeDelta = {0.0f, 0.0f};
    auto& stick = zone.AddComponent<Joystick>();
    stick.radius = 130.0f;
    SceneObject& base = Element(w, &zone, "Background", {0.5f, 0.5f}, {0.0f, 0.0f}, {300.0f, 300.0f});
    AddImage(base, "joystick_base", {1.0f, 1.0f, 1.0f, 0.8f}, false);
    SceneObject& knob = Element(w, &base, "Handle", {0.5f, 0.5f}, {0.0f, 0.0f}, {140.0f, 140.0f});
    AddImage(knob, "joystick_handle", kWhite, false);
    stick.background = base.GetComponent<RectTransform>();
    stick.handle = knob.GetComponent<RectTransform>();
    zone.SetActive(false);
    ui.joystickUI = stick;
}

/// The gun screen's entry template (a world template: the screen copies it per record).
SceneObject& BuildGunItemTemplate(World& w) {
    SceneObject& root = w.CreateTemplate("GunItem");
    auto& rt = root.AddComponent<RectTransform>();
    rt.sizeDelta = {240.0f, 240.0f};
    AddImage(root, "btn_grey");
    auto& item = root.AddComponent<GunItem>();
    auto& button = root.AddComponent<Button>();
    root.AddComponent<PressFeedback>();
    button.AddTarget(item, "ClickItem");
    button.AddListener(PlayClick);
    SceneObject& white = Element(w, &root, "GunWhiteImage", {0.5f, 0.5f}, {0.0f, 0.0f}, {210.0f, 120.0f});
    item.GunWhiteImage = AddImage(white, "", kWhite, false);
    SceneObject& yellow = Element(w, &root, "GunYellowImage", {0.5f, 0.5f}, {0.0f, 0.0f}, {210.0f, 120.0f});
    item.GunYellowImage = AddImage(yellow, "", kWhite, false);
    SceneObject& overlay = Element(w, &root, "WhiteObj", {0.5f, 0.5f}, {0.0f, 0.0f}, {240.0f, 240.0f});
    AddImage(overlay, "panel_dark", {0.0f, 0.0f, 0.0f, 0.45f}, false);
    item.WhiteObj = overlay;
    SceneObject& lock = Element(w, &root, "LevelText", {0.5f, 0.0f}, {0.0f, 40.0f}, {230.0f, 70.0f});
    AddImage(Element(w, &lock, "Lock", {0.0f, 0.5f}, {30.0f, 0.0f}, {50.0f, 50.0f}), "icon_lock", kWhite,
             false);
    item.LevelText = AddText(lock, "", 44.0f, kGold);
    lock.SetActive(false); // shown by SetInfo while the entry is locked
    return root;
}

void BuildGunScreen(World& w, SceneObject* canvas, UIManager& ui) {
    SceneObject& screen = Stretched(w, canvas, "GunUI");
    screen.AddComponent<Panel>();
    AddImage(screen, "panel_dark", {0.05f, 0.06f, 0.08f, 0.94f});
    auto& gun = screen.AddComponent<GunUI>();
    Label(w, &screen, "Title", "GUNS", {0.5f, 1.0f}, {0.0f, -140.0f}, {600.0f, 120.0f}, 96.0f, kGold);
    SceneObject& coins = Element(w, &screen, "Coins", {1.0f, 1.0f}, {-230.0f, -140.0f}, {360.0f, 100.0f});
    AddImage(coins, "panel_dark", kPlate, false);
    AddImage(Element(w, &coins, "Icon", {0.0f, 0.5f}, {55.0f, 0.0f}, {76.0f, 76.0f}), "icon_coin", kWhite,
             false);
    gun.CoinText =
        Label(w, &coins, "CoinText", "0", {0.5f, 0.5f}, {40.0f, 0.0f}, {260.0f, 90.0f}, 60.0f, kGold);
    Button& close =
        Control(w, &screen, "gun-close", "btn_red", "X", {0.0f, 1.0f}, {120.0f, -140.0f}, {140.0f, 140.0f});
    close.AddTarget(gun, "CloseUI");
    // Closed before play, the gun screen gives way to the start screen again
    // (it replaced it); opened during play (debug key I) it just closes.
    platform::Ref<UIManager> manager(ui);
    close.AddListener([manager] {
        UIManager* m = manager.Get();
        GameManager* gm = GameManager::instance.Get();
        if (!m || m->LevelEnded() || (gm && gm->GameIsPlay)) return;
        if (StartUI* start = m->startUI.Get()) start->Object().SetActive(true);
    });
    gun.GunImage = AddImage(Element(w, &screen, "GunImage", {0.5f, 1.0f}, {0.0f, -480.0f}, {760.0f, 380.0f}),
                            "gun0_big", kWhite, false);
    gun.GunNameText =
        Label(w, &screen, "GunNameText", "", {0.5f, 1.0f}, {0.0f, -740.0f}, {900.0f, 100.0f}, 72.0f);
    SceneObject& levelBar =
        Element(w, &screen, "GunlevelFrame", {0.5f, 1.0f}, {0.0f, -850.0f}, {700.0f, 56.0f});
    AddImage(levelBar, "bar_frame", kWhite, false);
    auto& fill = AddImage(Element(w, &levelBar, "GunlevelBar", {0.5f, 0.5f}, {0.0f, 0.0f}, {670.0f, 36.0f}),
                          "bar_fill", {1.0f, 0.8f, 0.25f, 1.0f}, false);
    fill.type = Image::Type::Filled;
    gun.GunlevelBar = fill;
    gun.GunlevelText =
        Label(w, &screen, "GunlevelText", "0/1", {0.5f, 1.0f}, {0.0f, -930.0f}, {400.0f, 80.0f}, 56.0f);
    const char* statNames[] = {"FORCE", "INTERVAL", "CRIT"};
    platform::Ref<Text>* stats[] = {&gun.GunForce, &gun.GunAttackTime, &gun.GunCrit};
    const char* fieldNames[] = {"GunForce", "GunAttackTime", "GunCrit"};
    for (int i = 0; i < 3; ++i) {
        const float y = -1040.0f - 90.0f * static_cast<float>(i);
        Label(w, &screen, std::string(statNames[i]) + "Label", statNames[i], {0.5f, 1.0f}, {-180.0f, y},
              {360.0f, 80.0f}, 52.0f, {0.8f, 0.85f, 0.9f, 1.0f});
        *stats[i] = Label(w, &screen, fieldNames[i], "", {0.5f, 1.0f}, {200.0f, y}, {360.0f, 80.0f}, 56.0f);
    }
    SceneObject& row = Element(w, &screen, "GunItemParent", {0.5f, 0.0f}, {0.0f, 560.0f}, {900.0f, 260.0f});
    auto& layout = row.AddComponent<LayoutGroup>();
    layout.spacing = 50.0f;
    layout.paddingStart = 45.0f;
    gun.GunItemParent = row;
    gun.ItemPrefab = BuildGunItemTemplate(w);
    gun.ownsPrefab = true;
    Button& upgrade =
        Control(w, &screen, "UpgradeBtn", "btn_grey", "", {0.5f, 0.0f}, {0.0f, 250.0f}, {560.0f, 170.0f});
    upgrade.AddTarget(gun, "ClickUpgradeBtn");
    // The scripted-run control name "gun-upgrade": a clickable child over the
    // button's left part (the coin icon), which leaves the button's own centre
    // free, so "UpgradeBtn" can be pressed by its name too.
    SceneObject& alias = w.CreateObject("gun-upgrade", &upgrade.Object());
    auto& aliasRect = alias.AddComponent<RectTransform>();
    aliasRect.anchorMin = {0.0f, 0.0f};
    aliasRect.anchorMax = {0.3f, 1.0f};
    aliasRect.sizeDelta = {0.0f, 0.0f};
    AddImage(alias, "", {1.0f, 1.0f, 1.0f, 0.0f});
    alias.AddComponent<Button>().AddTarget(gun, "ClickUpgradeBtn");
    alias.GetComponent<Button>()->AddListener(PlayClick);
    alias.AddComponent<PressFeedback>().tintTarget = upgrade.GetComponent<Image>();
    AddImage(Element(w, &upgrade.Object(), "Icon", {0.0f, 0.5f}, {90.0f, 0.0f}, {90.0f, 90.0f}), "icon_coin",
             kWhite, false);
    gun.UpgradeCoinText = Label(w, &upgrade.Object(), "UpgradeCoinText", "0", {0.5f, 0.5f}, {40.0f, 0.0f},
                                {380.0f, 110.0f}, 64.0f);
    gun.UpgradeBtn = upgrade;
    screen.SetActive(false);
    ui.gunUI = gun;
}

void BuildFinishScreen(World& w, SceneObject* canvas, UIManager& ui, GameManager& gm) {
    SceneObject& screen = Stretched(w, canvas, "FinishUI");
    screen.AddComponent<Panel>();
    AddImage(screen, "panel_dark", {0.0f, 0.0f, 0.0f, 0.55f});
    auto& finish = screen.AddComponent<FinishUI>();
    finish.LevelText =
        Label(w, &screen, "LevelText", "", {0.5f, 1.0f}, {0.0f, -300.0f}, {800.0f, 110.0f}, 88.0f);
    SceneObject& coins = Element(w, &screen, "Coins", {0.5f, 1.0f}, {0.0f, -440.0f}, {420.0f, 100.0f});
    AddImage(coins, "panel_dark", kPlate, false);
    AddImage(Element(w, &coins, "Icon", {0.0f, 0.5f}, {60.0f, 0.0f}, {80.0f, 80.0f}), "icon_coin", kWhite,
             false);
    finish.CoinText =
        Label(w, &coins, "CoinText", "0", {0.5f, 0.5f}, {40.0f, 0.0f}, {300.0f, 90.0f}, 64.0f, kGold);

    SceneObject& victory = Stretched(w, &screen, "Victory");
    victory.AddComponent<Panel>();
    Label(w, &victory, "Title", "VICTORY", {0.5f, 0.5f}, {0.0f, 200.0f}, {900.0f, 170.0f}, 140.0f, kGold);
    finish.VictoryAddCoin = Label(w, &victory, "VictoryAddCoin", "+ 0", {0.5f, 0.5f}, {0.0f, 20.0f},
                                  {600.0f, 110.0f}, 80.0f, kGold);
    Control(w, &victory, "next", "btn_green", "NEXT", {0.5f, 0.0f}, {0.0f, 400.0f}, {620.0f, 180.0f})
        .AddTarget(gm, "NextLevel");
    SceneObject& failure = Stretched(w, &screen, "Failure");
    failure.AddComponent<Panel>();
    Label(w, &failure, "Title", "FAILED", {0.5f, 0.5f}, {0.0f, 200.0f}, {900.0f, 170.0f}, 140.0f,
          {0.95f, 0.4f, 0.35f, 1.0f});
    finish.FailureAddCoin = Label(w, &failure, "FailureAddCoin", "+ 0", {0.5f, 0.5f}, {0.0f, 20.0f},
                                  {600.0f, 110.0f}, 80.0f, kGold);
    Control(w, &failure, "restart", "btn_blue", "RETRY", {0.5f, 0.0f}, {0.0f, 400.0f}, {620.0f, 180.0f})
        .AddTarget(gm, "RestartLevel");
    finish.Victory = victory;
    finish.Failure = failure;
    screen.SetActive(false);
    ui.finishUI = finish;
}

void BuildFade(World& w, SceneObject* canvas, UIManager& ui) {
    SceneObject& fade = Stretched(w, canvas, "BlackAni");
    AddImage(fade, "fade_black", {0.0f, 0.0f, 0.0f, 1.0f}, false);
    auto& clips = fade.AddComponent<ClipPlayer>();
    // The scene opens from black; leaving it fades to black.
    clips.AddClip(AlphaClip("BlackOnDisable", 1.0f, 0.0f, 0.5f));
    clips.AddClip(AlphaClip("BlackOnEnable", 0.0f, 1.0f, 0.5f));
    clips.SetDefaultClip("BlackOnDisable");
    clips.playAutomatically = true;
    ui.blackAni = clips;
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
    BuildStartScreen(world, &canvas, ui, manager);
    BuildJoystick(world, &canvas, ui);
    BuildHud(world, &canvas, ui);
    // The level's player aims through the HUD's crosshair and steers with the joystick.
    if (GamePanel* hud = ui.gameUI.Get()) manager.crosshair = hud->Collimator;
    if (Joystick* stick = ui.joystickUI.Get()) manager.joystickHandle = stick->handle;
    BuildGunScreen(world, &canvas, ui);
    BuildFinishScreen(world, &canvas, ui, manager);
    BuildFade(world, &canvas, ui);
}

} // namespace giants
