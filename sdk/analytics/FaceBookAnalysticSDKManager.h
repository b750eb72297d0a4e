#pragma once
// FaceBookAnalysticSDKManager: the analytics adapter for the social
// network's app-events package (PhoneServices::AppEvents()).
//
// Created by SDKBinding when the configuration selects "FaceBookAnalystic",
// on its own persistent object; initialised once; lives until the
// application ends. Level and custom events become app events; payments,
// items, bonuses and pages are not reported. No event carries a value to sum.
// Main thread only.

#include "platform/core/Component.h"
#include "sdk/binding/IAnalysticManager.h"

class FaceBookAnalysticSDKManager : public platform::Component, public IAnalysticManager {
    GIANTS_COMPONENT(FaceBookAnalysticSDKManager)
public:
    /// Registers this adapter with SDKFactory under its class name.
    static void Register();

    const SDKUnitInfo& sdkInfo() const override { return sdkInfo_; }
    void sdkInfo(const SDKUnitInfo& info) override { sdkInfo_ = info; }
    /// Stores `info` and starts the package; once it reports back, logs the
    /// outcome and, when initialised, records an app activation.
    void Initial(const SDKUnitInfo& info) override;
    void Payment(double cash, double currency, int channel) override;
    void Payment(double cash, const std::string& productID, int amount, double price, int channel) override;
    void BuyItem(const std::string& itemName, int number, double price) override;
    void UseItem(const std::string& itemName, int number, double price) override;
    void BonusCount(int currency, int source) override;
    /// "fb_mobile_level_achieved" with "fb_level" = level (an integer).
    void PlayerLevel(int level) override;
    /// "_startLevel" with "level" = levelName.
    void StartLevel(const std::string& levelName) override;
    /// "_finishLevel" with "level" = levelName.
    void FinishLevel(const std::string& levelName) override;
    /// "_failLevel" with "level" = levelName.
    void FailLevel(const std::string& levelName) override;
    void OpenPage(const std::string& pageName) override;
    /// The event with no parameters.
    void EventCount(const std::string& eventID) override;
    /// The event with one parameter named `label` holding `label`.
    void EventCount(const std::string& eventID, const std::string& label) override;
    /// The event with `eventValues` as its parameters, unchanged.
    void EventCount(const std::string& eventID, const SDKEventValues& eventValues) override;

private:
    SDKUnitInfo sdkInfo_;
};
