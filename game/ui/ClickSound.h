#pragma once
// ClickSound: the click a control makes. A button names it in its onClick
// list (operation "Play"), so a screen file says which controls click.

#include "platform/core/Component.h"

#include <string_view>

namespace giants {

class ClickSound : public platform::Component {
    GIANTS_COMPONENT(ClickSound)
public:
    /// Plays the "click" clip through the scene's sound source (nothing when there is none).
    void Play();

    bool CallOperation(std::string_view name) override;
};

} // namespace giants
