#pragma once
// SDKServiceHooks: how the facade reaches the online services (the account
// and ranking client, the remote parameters and the rating helper). The
// seam sits here, at the bottom of the service layer, so that both sides
// depend down on it: the services fill it (services/*/...Binding) and the
// facade (sdk/binding, above the services) calls through it, and neither
// includes the other's headers for it.
//
// The online services fill the hooks once at start-up, before the first
// SDKBinding is created (see SDKBinding::Hooks()). Each hook reaches its
// service through that service's singleton, so the service is created on
// first use. An empty hook does nothing, and a forwarder whose hook is empty
// answers with the documented default (GetParam: the default value;
// isNotchScreen: false). Main thread only.
//
// Start-up order of SDKBinding::InitCommonScripts, as the hooks see it:
//   1. the loom (UFThreadLoom) on its own persistent object - before any hook;
//   2. createService   - put SDKService on its own persistent object;
//   3. createRateUs    - put SDKRateUs on its own persistent object;
//   4. startRegister   - register the device; on success loginWithGuest
//                        (its result ignored); on failure nothing;
// then the adapters are created, and 2 s later the extra flags are reset.

#include "sdk/core/ResultCallback.h"

#include <functional>
#include <string>

struct SDKServiceHooks {
    // --- Start-up ---------------------------------------------------------
    /// Creates SDKService on a new persistent scene object.
    std::function<void()> createService;
    /// Creates SDKRateUs on a new persistent scene object.
    std::function<void()> createRateUs;
    /// SDKService.startRegister(callback).
    std::function<void(ResultCallback)> startRegister;
    /// SDKService.loginWithGuest(callback).
    std::function<void(ResultCallback)> loginWithGuest;

    // --- Forwarders -------------------------------------------------------
    /// SDKService.getServerTime(callback).
    std::function<void(ResultCallback)> getServerTime;
    /// SDKService.uploadRankInfo(name, headID, score, rankName).
    std::function<void(const std::string& name, int headID, float score, const std::string& rankName)>
        uploadRankInfo;
    /// SDKService.TodayRank(callback, rankName).
    std::function<void(ResultCallback, const std::string& rankName)> TodayRank;
    /// SDKService.TotalRank(callback, rankName).
    std::function<void(ResultCallback, const std::string& rankName)> TotalRank;
    /// KXParamManager.GetParam(pType, defaultVal); pType is the KXParamsType value.
    std::function<std::string(int pType, const std::string& defaultVal)> GetParam;
    /// KXParamManager.GetParam_Int(pType, defaultVal).
    std::function<int(int pType, int defaultVal)> GetParam_Int;
    /// SDKRateUs.Review(callback): keeps the callback and opens this application's store page.
    std::function<void(std::function<void(bool)>)> Review;
    /// SDKRateUs.RateInApp().
    std::function<void()> RateInApp;
    /// SDKRateUs.isNotchScreen().
    std::function<bool()> isNotchScreen;
};
