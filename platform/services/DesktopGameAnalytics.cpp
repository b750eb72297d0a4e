/*
 * A tracking request is answered inside the call itself, and the log line appears on the first
 * Initialize only, since initialized_ stays true.
 */
#include "platform/services/DesktopGameAnalytics.h"

#include "platform/core/Log.h"

namespace platform {

void DesktopGameAnalytics::RequestTrackingAuthorization(std::function<void(TrackingAnswer)> onAnswer) {
    if (onAnswer) onAnswer(TrackingAnswer::Authorized);
}

void DesktopGameAnalytics::Initialize() {
    if (!initialized_) Log::Info("game analytics: desktop build, nothing is sent");
    initialized_ = true;
}

} // namespace platform
