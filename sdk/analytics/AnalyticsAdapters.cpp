/*
 * Passes registration on to the analytics adapter, FaceBookAnalysticSDKManager.
 */
#include "sdk/analytics/AnalyticsAdapters.h"

#include "sdk/analytics/FaceBookAnalysticSDKManager.h"

void RegisterAnalyticsAdapters() {
    FaceBookAnalysticSDKManager::Register();
}
