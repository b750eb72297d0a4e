/*
 * Runs the game scene's screens from the start screen to the finish screen. Input and level events
 * end in a few Show calls, each toggling the object behind a component reference. ShowFinish is
 * the one path with state: it latches ended_, stops play, credits the coins and starts a routine
 * that swaps the HUD for the finish screen after the wait.
 */
#include "game/ui/UIManager.h"

#include "game/combat/CombatEvents.h"
#include "game/combat/GameManager.h"
#include "game/progress/GameData.h"
#include "game/progress/GameOptions.h"
#include "game/ui/FinishUI.h"
#include "game/ui/GameAudio.h"
#include "game/ui/GamePanel.h"
#include "game/ui/StartUI.h"
#include "game/weapons/GunUI.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Joystick.h"

namespace giants {

platform::Ref<UIManager> UIManager::instance;

namespace {

// An empty reference is skipped, so a scene that lacks one of the screens still runs every switch.
template <class T>
void Show(const platform::Ref<T>& ref, bool shown) {
    if (T* c = ref.Get()) c->Object().SetActive(shown);
}

} // namespace

void UIManager::OnCreated() {
    instance = this;
    platform::EventTable& events = GetWorld().Events();
    events.Listen<&UIManager::OnLevelEnded>(*this);
    events.Listen<&UIManager::OnLevelLeaving>(*this);
}

// The event type is written giants::LevelEnded because the class has a method of the same name
// that would hide it.
void UIManager::OnLevelEnded(const giants::LevelEnded& e) {
    ShowFinish(e.isVictory, e.reason);
}

void UIManager::OnLevelLeaving(const LevelLeaving&) {
    // The fade covers the scene switch, when the scene has one.
    if (platform::ClipPlayer* fade = blackAni.Get()) {
        // Activated before Play, because the animation system advances only players that are
        // active and enabled.
        fade->Object().SetActive(true);
        fade->Play("BlackOnEnable");
    }
}

void UIManager::OnFirstFrame() {
    Init();
}

void UIManager::Init() {
    Show(blackAni, true);
    Show(startUI, true);
    Show(gameUI, false);
    Show(joystickUI, false);
    Show(gunUI, false);
    Show(finishUI, false);
}

void UIManager::ShowGameUI() {
    Show(startUI, false);
    Show(joystickUI, true);
    Show(gameUI, true);
}

// Leaves the HUD and the joystick in whatever state they are in.
void UIManager::ShowGunUI() {
    Show(gunUI, true);
    Show(startUI, false);
}

void UIManager::ShowFinish(bool isVictory) {
    ShowFinish(isVictory, isVictory ? LevelEndReason::GiantsDefeated : LevelEndReason::TownDestroyed);
}

void UIManager::ShowFinish(bool isVictory, LevelEndReason reason) {
    // A level ends once: no second credit, no second finish screen.
    if (ended_) return;
    ended_ = true;
    victory_ = isVictory;
    reason_ = reason;
    GameManager* manager = GameManager::instance.Get();
    // Cleared at once, not after the wait, so play is already marked as stopped while the finish
    // screen is pending.
    if (manager) manager->GameIsPlay = false;
    platform::Log::Info("开启结束界面");
    if (GameData::data && manager) GameData::data->AddCoinFloat(manager->AddCoin);
    if (isVictory)
        GameAudio::OnVictory();
    else
        GameAudio::OnFailure();
    StartRoutine(ShowFinishLater(platform::Ref<UIManager>(this), isVictory, reason));
}

platform::Routine UIManager::ShowFinishLater(platform::Ref<UIManager> self, bool isVictory,
                                             LevelEndReason reason) {
    co_await platform::WaitSeconds{4.0};
    // The manager may have been destroyed with its scene during the wait; the reference then reads
    // as empty and the routine ends without touching it.
    if (!self) co_return;
    // The result is handed over before the screen's object is activated.
    if (FinishUI* finish = self->finishUI.Get()) finish->ShowFinish(isVictory, reason);
    Show(self->finishUI, true);
    Show(self->gameUI, false);
    Show(self->joystickUI, false);
    self->finishShown_ = true;
}

void UIManager::OnFrame() {
    if (!GameOptions::debugKeys) return;
    if (auto* input = GetWorld().GetSystem<platform::InputSystem>();
        input && input->KeyDown(platform::Key::I))
        ShowGunUI();
}

bool UIManager::CallOperation(std::string_view name) {
    if (name == "ShowGameUI") return ShowGameUI(), true;
    if (name == "ShowGunUI") return ShowGunUI(), true;
    return Component::CallOperation(name);
}

} // namespace giants
