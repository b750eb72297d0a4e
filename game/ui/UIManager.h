#pragma once
// UIManager: switches the game scene's screens on and off and runs the end of
// a level (freeze play, credit the coins, show the finish screen 4 s later).
//
// Lifecycle:
//   created      sets `instance`; listens for the level's end (LevelEnded:
//                ShowFinish) and for its leaving (LevelLeaving: the fade).
//   first frame  Init(): shows the fade and the start screen; hides the HUD,
//                the joystick, the gun screen and the finish screen.
//   each frame   the debug key I opens the gun screen (GameOptions::debugKeys).
// ShowGameUI, ShowGunUI and the finish controls are control targets.
//
// A level ends once: a second ShowFinish in the same scene is ignored (no
// second credit of the level's coins, no second finish screen), so a trample
// that lands after a victory cannot also fail the level.

#include "game/combat/CombatEvents.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class ClipPlayer;
class Joystick;
} // namespace platform

namespace giants {

class StartUI;
class GamePanel;
class GunUI;
class FinishUI;

class UIManager : public platform::Component {
    GIANTS_COMPONENT(UIManager)
public:
    /// The current manager.
    static platform::Ref<UIManager> instance;

    /// The floating joystick; shown only while playing.
    platform::Ref<platform::Joystick> joystickUI;
    platform::Ref<StartUI> startUI;
    /// The HUD.
    platform::Ref<GamePanel> gameUI;
    platform::Ref<GunUI> gunUI;
    platform::Ref<FinishUI> finishUI;
    /// The full-screen fade; "BlackOnEnable" covers a scene switch.
    platform::Ref<platform::ClipPlayer> blackAni;

    /// The screen set-up of the scene's start.
    void Init();
    /// Hides the start screen; shows the joystick and the HUD.
    void ShowGameUI();
    /// Shows the gun screen and hides the start screen.
    void ShowGunUI();
    /// Ends the level: play stops, the level's coins are credited, the finish
    /// screen follows 4 s later. Ignored once the level has ended.
    void ShowFinish(bool isVictory);
    /// The same, with the reason the finish screen gives.
    void ShowFinish(bool isVictory, LevelEndReason reason);

    /// True once ShowFinish ran in this scene.
    bool LevelEnded() const { return ended_; }
    /// How the level ended: true for a victory (meaningful once LevelEnded()).
    bool EndedInVictory() const { return victory_; }
    /// True once the finish screen was shown.
    bool FinishShown() const { return finishShown_; }
    /// Why the level ended (meaningful once LevelEnded()).
    LevelEndReason EndReason() const { return reason_; }

    bool CallOperation(std::string_view name) override;

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void OnLevelEnded(const giants::LevelEnded& e);
    void OnLevelLeaving(const LevelLeaving& e);
    static platform::Routine ShowFinishLater(platform::Ref<UIManager> self, bool isVictory,
                                             LevelEndReason reason);
    bool ended_ = false;
    bool victory_ = false;
    LevelEndReason reason_ = LevelEndReason::GiantsDefeated;
    bool finishShown_ = false;
};

} // namespace giants
