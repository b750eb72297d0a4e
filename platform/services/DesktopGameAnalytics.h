#pragma once
// The desktop's game-analytics package. The desktop has no tracking prompt:
// a request is answered at once (Authorized), and initialising only marks the
// package ready; nothing leaves the machine.

#include "platform/services/PhoneServices.h"

namespace platform {

class DesktopGameAnalytics final : public GameAnalyticsPackage {
public:
    /// Answers Authorized at once, before returning.
    void RequestTrackingAuthorization(std::function<void(TrackingAnswer)> onAnswer) override;
    /// Marks the package initialised and logs one line (no keys, no ids).
    void Initialize() override;
    bool IsInitialized() override { return initialized_; }

private:
    bool initialized_ = false;
};

} // namespace platform
