#pragma once
// StartUI: the start screen's texts. Each time the screen becomes visible
// (enabled): LevelText = "LEVEL " + the displayed level, CoinText = the coins.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class Text;
}

namespace giants {

class StartUI : public platform::Component {
    GIANTS_COMPONENT(StartUI)
public:
    platform::Ref<platform::Text> LevelText;
    platform::Ref<platform::Text> CoinText;

    /// Fills the texts from GameData.data (nothing before it is set).
    void Refresh();

protected:
    void OnEnabled() override;
};

} // namespace giants
