/*
 * Keeps the rating flag in the settings store with no copy in memory; an absent key reads as
 * false.
 */
#include "sdk/config/SDKAdditionData.h"

#include "platform/settings/SettingsStore.h"

namespace {
constexpr const char* kRateUsKey = "_KORVA_RATE_US_";
}

bool SDKAdditionData::AlreadyReview() {
    return platform::Settings().GetInt(kRateUsKey, 0) == 1;
}

void SDKAdditionData::SetAlreadyReview(bool value) {
    platform::Settings().SetInt(kRateUsKey, value ? 1 : 0);
}
