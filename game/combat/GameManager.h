#pragma once
// GameManager: the owner of the running level in the game scene.
//
// Lifecycle:
//   created      sets `instance` (the game scene builds GameData first, so
//                GameData's first frame runs before this one's).
//   first frame  applies the stored level of guns 0, 1 and 2 to the catalogue
//                (gun 0 unlocked), then InitLevel copies the stored level in.
//   destroyed    with its scene; `instance` then reads empty until the next
//                scene's manager is created.
// StartGame, NextLevel and RestartLevel are control targets (CallOperation).
// A stored "LevelId" outside the template list builds template 0 (one error
// line naming the stored value). NextLevel and RestartLevel start one reload
// per scene; a second press before it completes is ignored.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

namespace platform {
class RectTransform;
}

namespace giants {

class LevelItem;
class Player;

class GameManager : public platform::Component {
    GIANTS_COMPONENT(GameManager)
public:
    /// The current manager.
    static platform::Ref<GameManager> instance;

    /// The level templates' LevelItem, in play order; the index is the level id.
    std::vector<platform::Ref<LevelItem>> levelItems;
    /// True only between StartGame and the end of the level.
    bool GameIsPlay = false;
    /// The player of the current level (copied from levelItem.player by InitLevel).
    platform::Ref<Player> _player;
    /// The live copy of the current level.
    platform::Ref<LevelItem> levelItem;
    /// Weak-point marker template.
    platform::ObjectRef Prefab_Indicator;
    /// Debris explosion template that buildings spawn when they lose a stage.
    platform::ObjectRef Prefab_Explode;
    /// Coins earned in the current level.
    int AddCoin = 0;
    /// Parent of the shots' impact effects.
    platform::ObjectRef bulletParent;
    /// Building damage mode: each blow fells a whole stage.
    bool BuildIsOneBlow = false;
    /// Index into levelItems of the level being played (stored as "LevelId").
    int levelId = 0;
    /// The HUD's crosshair and the joystick's handle, wired by the scene: the
    /// level's player aims through the one and steers with the other.
    platform::ObjectRef crosshair;
    platform::Ref<platform::RectTransform> joystickHandle;

    /// Begins play: GameIsPlay true, AddCoin 0.
    void StartGame();
    /// Advances to the following level (wrapping raises the stage) and reloads "Game".
    void NextLevel();
    /// Replays the current level and reloads "Game".
    void RestartLevel();
    /// Copies the stored level's template in and builds the navigation mesh.
    void InitLevel();

    bool CallOperation(std::string_view name) override;

    /// True once NextLevel or RestartLevel started the reload (further presses are ignored).
    bool Leaving() const { return leaving_; }

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    bool leaving_ = false;
};

} // namespace giants
