/*
 * Fires a light haptic pulse on request, gated by a flag read from the settings at creation.
 */
#include "game/ui/VibrationController.h"

#include "platform/core/World.h"
#include "platform/services/PhoneServices.h"
#include "platform/settings/SettingsStore.h"

namespace giants {

platform::Ref<VibrationController> VibrationController::instance;

void VibrationController::Impact() {
    if (vibrate) platform::PhoneServices::Haptic().LightImpact();
}

bool VibrationController::CallOperation(std::string_view name) {
    if (name == "Impact") {
        Impact();
        return true;
    }
    return Component::CallOperation(name);
}

void VibrationController::OnCreated() {
    instance = this;
    // The stored value is inverted: 0 or a missing entry gives true, 1 gives false.
    vibrate = platform::Settings().GetInt("vibrate", 0) == 0;
    platform::PhoneServices::Haptic().Initialize();
    GetWorld().DontDestroyOnLoad(Object());
}

// Pairs with the Initialize call in OnCreated.
void VibrationController::OnDestroyed() {
    platform::PhoneServices::Haptic().Release();
}

} // namespace giants
