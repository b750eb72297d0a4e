/*
 * Translates the analytics interface into calls on the app-events package. Register() makes the
 * class known to SDKFactory, and Initial() then starts the package and activates the app from its
 * completion callback. The event methods keep no state: each builds its parameters and hands them
 * to LogEvent straight away, without checking whether initialisation has finished.
 */
#include "sdk/analytics/FaceBookAnalysticSDKManager.h"

#include "platform/core/Log.h"
#include "platform/services/PhoneServices.h"
#include "sdk/core/SDKFactory.h"

using platform::EventParams;
using platform::PhoneServices;

void FaceBookAnalysticSDKManager::Register() {
    SDKFactory::RegisterClass<FaceBookAnalysticSDKManager>();
}

void FaceBookAnalysticSDKManager::Initial(const SDKUnitInfo& info) {
    // Stored before the package starts, so sdkInfo() is already current whenever the callback
    // runs.
    sdkInfo_ = info;
    // The package reads its app id from its own settings.
    PhoneServices::AppEvents().Initialize(
        [] {
            // The callback is given no result, so success is read from the package itself. It
            // captures nothing and therefore does not depend on this adapter still existing.
            auto& events = PhoneServices::AppEvents();
            if (events.IsInitialized()) {
                platform::Log::Info("Facebook Analystic加载成功，开始激活app");
                events.ActivateApp();
            } else {
                platform::Log::Info("Facebook Analystic加载失败");
            }
        },
        [](bool) {});
}

// The interface declares these as pure virtual, so the empty bodies are needed for the class to be
// created at all.
void FaceBookAnalysticSDKManager::Payment(double, double, int) {}
void FaceBookAnalysticSDKManager::Payment(double, const std::string&, int, double, int) {}
void FaceBookAnalysticSDKManager::BuyItem(const std::string&, int, double) {}
void FaceBookAnalysticSDKManager::UseItem(const std::string&, int, double) {}
void FaceBookAnalysticSDKManager::BonusCount(int, int) {}
void FaceBookAnalysticSDKManager::OpenPage(const std::string&) {}

void FaceBookAnalysticSDKManager::PlayerLevel(int level) {
    // The level goes out as a number, not as text: level 12 is sent with fb_level = 12.
    PhoneServices::AppEvents().LogEvent("fb_mobile_level_achieved", std::nullopt,
                                        EventParams{{"fb_level", static_cast<long long>(level)}});
}

void FaceBookAnalysticSDKManager::StartLevel(const std::string& levelName) {
    PhoneServices::AppEvents().LogEvent("_startLevel", std::nullopt, EventParams{{"level", levelName}});
}

void FaceBookAnalysticSDKManager::FinishLevel(const std::string& levelName) {
    PhoneServices::AppEvents().LogEvent("_finishLevel", std::nullopt, EventParams{{"level", levelName}});
}

void FaceBookAnalysticSDKManager::FailLevel(const std::string& levelName) {
    PhoneServices::AppEvents().LogEvent("_failLevel", std::nullopt, EventParams{{"level", levelName}});
}

void FaceBookAnalysticSDKManager::EventCount(const std::string& eventID) {
    PhoneServices::AppEvents().LogEvent(eventID, std::nullopt, EventParams{});
}

void FaceBookAnalysticSDKManager::EventCount(const std::string& eventID, const std::string& label) {
    // The label serves as both name and value: the label "gold" is sent as gold = "gold".
    PhoneServices::AppEvents().LogEvent(eventID, std::nullopt, EventParams{{label, label}});
}

void FaceBookAnalysticSDKManager::EventCount(const std::string& eventID, const SDKEventValues& eventValues) {
    PhoneServices::AppEvents().LogEvent(eventID, std::nullopt, eventValues);
}
