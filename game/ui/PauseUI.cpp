#include "game/ui/PauseUI.h"

#include "platform/app/DesktopControls.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace giants {

void PauseUI::Listen(platform::EventTable& events) {
    events.Listen<&PauseUI::OnGamePaused>(*this);
    // Escape may have come between the old scene's end and this one's start.
    Object().SetActive(GetWorld().Time().timeScale == 0.0f);
}

bool PauseUI::Shown() const {
    return Object().ActiveInHierarchy();
}

void PauseUI::OnGamePaused(const platform::GamePaused& e) {
    Object().SetActive(e.paused);
}

} // namespace giants
