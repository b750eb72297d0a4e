#pragma once
// FinishUI: the finish screen: the victory panel offers "next", the failure
// panel "restart"; both show the level's coins as "+ " + AddCoin. The
// failure panel says why the level was lost: "TRAMPLED" or "TOWN DESTROYED".

#include "game/combat/CombatEvents.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class Text;
}

namespace giants {

class FinishUI : public platform::Component {
    GIANTS_COMPONENT(FinishUI)
public:
    /// The balance, which already includes the level's coins.
    platform::Ref<platform::Text> CoinText;
    platform::ObjectRef Victory;
    platform::ObjectRef Failure;
    platform::Ref<platform::Text> VictoryAddCoin;
    platform::Ref<platform::Text> FailureAddCoin;
    /// "LEVEL " + the displayed level.
    platform::Ref<platform::Text> LevelText;
    /// On the failure panel: why the level was lost.
    platform::Ref<platform::Text> FailureReason;

    /// Fills in the screen and shows the panel of the outcome (a failure
    /// without a reason given is the town's).
    void ShowFinish(bool isVictory);
    void ShowFinish(bool isVictory, LevelEndReason reason);
    /// The failure panel's words for a reason ("" for a victory).
    static const char* ReasonText(LevelEndReason reason);
};

} // namespace giants
