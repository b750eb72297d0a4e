#pragma once
// SDKRateUs: opens this application's page in an app store so the user can
// rate it, and decides afterwards whether the user really went there.
//
// A review counts when the application stayed in the background for 14 or
// more whole seconds after Review() opened the store: both ends are taken as
// UTC seconds since 1970 rounded to the nearest second (halves to even). A
// counted review sets isRateUsed for the rest of the run and stores 1 under
// "_KORVA_RATE_US_" in the settings store (read back by
// SDKAdditionData.AlreadyReview). Once rated, pauses and resumes are ignored
// and a later Review() still opens the store, but its callback never runs.
//
// Lifecycle: a scene singleton; the facade places it at start-up, kept
// across scene loads. While enabled it listens to the platform's pause and
// resume reports (PhoneServices::Lifecycle()); its first frame clears
// isRateUsed. Store pages, the installed-package list and addresses go
// through PhoneServices::Store(), the package name through
// PhoneServices::App().
//
// Threading: main thread only.

#include "sdk/core/Singleton.h"

#include <cstdint>
#include <functional>
#include <string>

class SDKRateUs : public Singleton<SDKRateUs> {
    GIANTS_COMPONENT(SDKRateUs)
public:
    /// Time of the last pause in whole UTC seconds since 1970; 0: no pause pending.
    std::int64_t _timeCheck = 0;
    /// Waits for the outcome of the current review.
    std::function<void(bool)> _callback;
    /// True once a review has counted in this run.
    bool isRateUsed = false;

    /// The wall clock in seconds since 1970-01-01 00:00 UTC (tests replace it).
    std::function<double()> clock;

    /// Keeps `callback` for the outcome, then opens this application's store page.
    void Review(std::function<void(bool)> callback);
    /// Opens this application's store page without waiting for an outcome.
    void RateInMarket();
    /// In-app rating: not offered; does nothing.
    void RateInApp();
    /// Whether a review counted in this run.
    bool isHasRateUs() const { return isRateUsed; }
    /// Always false.
    bool isNotchScreen() const { return false; }
    /// Opens "market://details?id=" + `appPkg` with whatever app handles it.
    void openAPPinMarket(const std::string& appPkg);
    /// The iOS store: not offered; does nothing.
    void openIOSinMarket(const std::string& appid);
    /// Opens the maker's social-network page: the app deep link when the
    /// social network's app is installed, else the web address (both settings).
    void OpenFacebook();
    /// Whether a package named `pageName` is installed.
    bool JudgeHaveApp(const std::string& pageName);
    /// Opens this application's own page in the "com.huawei.appmarket" store app.
    void OnRateToHuawei();
    /// Opens the store page of `appPkg` in the store app `marketPkg` only;
    /// does nothing on a development host.
    static void RateToOther(const std::string& appPkg, const std::string& marketPkg);

    /// The platform's report: `paused` true when the application goes to the
    /// background, false when it comes back.
    void OnApplicationPause(bool paused);

    /// The current time as whole seconds (the rounding of the 14 s rule).
    std::int64_t NowSeconds() const;
    /// Seconds rounded to the nearest whole second, halves to the even one.
    static std::int64_t WholeSeconds(double seconds);

protected:
    void OnEnabled() override;
    void OnFirstFrame() override;
    void OnDisabled() override;

private:
    int lifecycleToken_ = 0;
};
