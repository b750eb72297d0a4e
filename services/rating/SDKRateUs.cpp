/*
 * Opens store pages and judges a review by the time spent in the background. Review keeps the
 * callback and opens the store; the pause report then records the time, and the next resume
 * measures the gap and hands the verdict to the callback. The listener that brings these reports
 * is registered in OnEnabled and removed in OnDisabled, so no verdict is reached while the
 * component is disabled.
 */
#include "services/rating/SDKRateUs.h"

#include "platform/core/Log.h"
#include "platform/services/PhoneServices.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/config/SDKData.h"

#include <chrono>
#include <cmath>

namespace {

const char* const kRateKey = "_KORVA_RATE_US_";
const char* const kMarketPrefix = "market://details?id=";

std::string ApplicationId() {
    return platform::PhoneServices::App().PackageName();
}

} // namespace

void SDKRateUs::OnEnabled() {
    // The listener holds a Ref and tests it on each report, so a report that comes after the
    // object is gone is ignored.
    platform::Ref<SDKRateUs> self(this);
    lifecycleToken_ = platform::PhoneServices::Lifecycle().AddListener([self](bool paused) {
        if (self) self->OnApplicationPause(paused);
    });
}

void SDKRateUs::OnDisabled() {
    if (lifecycleToken_ != 0) platform::PhoneServices::Lifecycle().RemoveListener(lifecycleToken_);
    lifecycleToken_ = 0;
}

void SDKRateUs::OnFirstFrame() {
    // Clears only the flag in memory; the 1 stored under kRateKey by an earlier run stays.
    isRateUsed = false;
}

// The platform's RoundToInt gives an int, which would overflow for UTC
// seconds from 2038 on; the same rounding (halves to even, the default
// floating-point mode) is kept here in 64 bits.
std::int64_t SDKRateUs::WholeSeconds(double seconds) {
    return static_cast<std::int64_t>(std::nearbyint(seconds));
}

std::int64_t SDKRateUs::NowSeconds() const {
    if (clock) return WholeSeconds(clock());
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return WholeSeconds(std::chrono::duration<double>(since).count());
}

void SDKRateUs::OnApplicationPause(bool paused) {
    if (isRateUsed) return;
    if (paused) {
        _timeCheck = NowSeconds();
        return;
    }
    // Taken out before it runs, so that a Review() made inside the callback
    // keeps its own callback for the next resume.
    std::function<void(bool)> callback = std::move(_callback);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly; the test
    // for a waiting callback relies on that.
    _callback = nullptr;
    if (!callback) return;
    const std::int64_t now = NowSeconds();
    // Both ends are rounded before subtracting: a pause at 100.4 and a resume at 113.6 become 100
    // and 114, which counts although 13.2 seconds passed. The zero test keeps a resume with no
    // recorded pause from being measured from 1970.
    if (_timeCheck != 0 && now - _timeCheck >= 14) {
        isRateUsed = true;
        platform::Settings().SetInt(kRateKey, 1);
    }
    _timeCheck = 0;
    // Runs last, after the flag and the pause time are settled, and also reports false when the
    // stay was too short.
    callback(isRateUsed);
}

void SDKRateUs::Review(std::function<void(bool)> callback) {
    _callback = std::move(callback);
    openAPPinMarket(ApplicationId());
}

void SDKRateUs::RateInMarket() {
    openAPPinMarket(ApplicationId());
}

void SDKRateUs::RateInApp() {}

void SDKRateUs::openAPPinMarket(const std::string& appPkg) {
    platform::PhoneServices::Store().OpenStoreLink(kMarketPrefix + appPkg);
}

void SDKRateUs::openIOSinMarket(const std::string& appid) {
    (void)appid;
}

void SDKRateUs::OpenFacebook() {
    const SDKData& data = SDKData::Get();
    const std::string& link =
        JudgeHaveApp("com.facebook.katana") ? data.SOCIAL_PAGE_APP_LINK : data.SOCIAL_PAGE_WEB_LINK;
    // With the chosen link empty, the error is logged and nothing is opened; the other link is not
    // tried.
    if (link.empty()) {
        platform::Log::Error("No address of the social-network page is set");
        return;
    }
    platform::PhoneServices::Store().OpenAddress(link);
}

bool SDKRateUs::JudgeHaveApp(const std::string& pageName) {
    for (const std::string& package : platform::PhoneServices::Store().InstalledPackages())
        if (package == pageName) return true;
    return false;
}

void SDKRateUs::OnRateToHuawei() {
    RateToOther(ApplicationId(), "com.huawei.appmarket");
}

void SDKRateUs::RateToOther(const std::string& appPkg, const std::string& marketPkg) {
    if (platform::PhoneServices::App().IsDevelopmentHost()) return;
    platform::PhoneServices::Store().OpenStoreLinkInApp(kMarketPrefix + appPkg, marketPkg);
}
