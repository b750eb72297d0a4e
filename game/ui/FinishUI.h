#pragma once
// FinishUI: the finish screen: the victory panel offers "next", the failure
// panel "restart"; both show the level's coins as "+ " + AddCoin.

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

    /// Fills in the screen and shows the panel of the outcome.
    void ShowFinish(bool isVictory);
};

} // namespace giants
