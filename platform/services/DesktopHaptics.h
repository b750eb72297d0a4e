#pragma once
// The desktop's haptics: pulses are counted, nothing is felt.

#include "platform/services/PhoneServices.h"

namespace platform {

class DesktopHaptics final : public Haptics {
public:
    void Initialize() override { initialized_ = true; }
    void Release() override { initialized_ = false; }
    /// Counts the pulse.
    void LightImpact() override { ++pulses_; }
    int PulseCount() const override { return pulses_; }
    bool IsInitialized() const { return initialized_; }

private:
    int pulses_ = 0;
    bool initialized_ = false;
};

} // namespace platform
