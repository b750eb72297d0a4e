#pragma once
// Recording fakes of every phone service, for tests.
//
//   auto& store = platform::FakeStoreBridge::Install();   // PhoneServices::Store() is now this fake
//   store.installed = {"com.example.maps"};
//   ... run the code under test ...
//   EXPECT_EQ(store.opened.size(), 1u);
//
// ScopedFakePhoneServices installs all of them and puts the desktop ones back
// when it goes. The fakes do nothing on their own: the test decides when a
// deferred initialisation completes or what the user answers.

#include "platform/services/PhoneServices.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class FakeDeviceInfo final : public DeviceInfo {
public:
    /// Installs a new fake as PhoneServices::Device() and returns it.
    static FakeDeviceInfo& Install();
    std::string UniqueIdentifier() override;
    std::string DeviceName() override;

    std::string uniqueIdentifier = "fake-device-0001";
    std::string deviceName = "Fake Phone";
    int reads = 0; ///< calls of either operation
};

class FakeAppInfo final : public AppInfo {
public:
    static FakeAppInfo& Install();
    std::string PackageName() override { return packageName; }
    int VersionCode() override { return versionCode; }
    bool IsDevelopmentHost() override { return developmentHost; }
    bool IsIPhone() override { return iPhone; }

    std::string packageName = "com.giants.test";
    int versionCode = 1;
    bool developmentHost = false;
    bool iPhone = false;
};

class FakeStoreBridge final : public StoreBridge {
public:
    static FakeStoreBridge& Install();
    enum class Kind { StoreLink, StoreLinkInApp, Address };
    /// One link handed to the bridge.
    struct Opened {
        Kind kind;
        std::string uri;
        std::string marketPackage; ///< StoreLinkInApp only
        friend bool operator==(const Opened&, const Opened&) = default;
    };

    void OpenStoreLink(const std::string& uri) override;
    void OpenStoreLinkInApp(const std::string& uri, const std::string& marketPackage) override;
    std::vector<std::string> InstalledPackages() override;
    void OpenAddress(const std::string& url) override;

    std::vector<Opened> opened;         ///< every link, in call order
    std::vector<std::string> installed; ///< what InstalledPackages returns
    int installedScans = 0;             ///< calls of InstalledPackages
};

class FakeHaptics final : public Haptics {
public:
    static FakeHaptics& Install();
    void Initialize() override;
    void Release() override;
    void LightImpact() override { ++pulses; }
    int PulseCount() const override { return pulses; }

    int pulses = 0;
    int initializeCalls = 0;
    int releaseCalls = 0;
    bool initialized = false;
};

class FakeAppEvents final : public AppEventsPackage {
public:
    static FakeAppEvents& Install();
    /// One recorded event.
    struct Event {
        std::string name;
        std::optional<double> valueToSum;
        EventParams params;
        friend bool operator==(const Event&, const Event&) = default;
    };

    /// Immediate (default): Initialize completes before returning with
    /// `initSucceeds`. Deferred: the test calls CompleteInitialization.
    enum class InitMode { Immediate, Deferred };

    void Initialize(std::function<void()> onInitialized,
                    std::function<void(bool gameShown)> onVisibility) override;
    bool IsInitialized() override { return initialized; }
    void ActivateApp() override { ++activations; }
    void LogEvent(const std::string& name, std::optional<double> valueToSum,
                  const EventParams& params) override;

    /// Completes a pending initialisation: sets `initialized` to `success`, then calls the callback.
    /// False when none is pending.
    bool CompleteInitialization(bool success = true);
    /// The package's own screen covers (false) or uncovers (true) the game.
    void ReportVisibility(bool gameShown);

    InitMode initMode = InitMode::Immediate;
    bool initSucceeds = true;
    bool initialized = false;
    int initializeCalls = 0;
    int activations = 0;
    std::vector<Event> events;

private:
    std::function<void()> pendingInit_;
    std::function<void(bool)> onVisibility_;
};

class FakeGameAnalytics final : public GameAnalyticsPackage {
public:
    static FakeGameAnalytics& Install();
    /// With a value, every request is answered with it at once; without (the
    /// default), requests wait for Answer().
    std::optional<TrackingAnswer> autoAnswer;

    void RequestTrackingAuthorization(std::function<void(TrackingAnswer)> onAnswer) override;
    void Initialize() override;
    bool IsInitialized() override { return initialized; }

    /// Answers every waiting request; returns how many were waiting.
    int Answer(TrackingAnswer answer);
    int PendingRequests() const { return static_cast<int>(pending_.size()); }

    int trackingRequests = 0;
    int initializeCalls = 0;
    bool initialized = false;

private:
    std::vector<std::function<void(TrackingAnswer)>> pending_;
};

/// Installs every fake for its lifetime, then puts the desktop services back.
class ScopedFakePhoneServices {
public:
    ScopedFakePhoneServices();
    ~ScopedFakePhoneServices();
    ScopedFakePhoneServices(const ScopedFakePhoneServices&) = delete;
    ScopedFakePhoneServices& operator=(const ScopedFakePhoneServices&) = delete;

    FakeDeviceInfo& device;
    FakeAppInfo& app;
    FakeStoreBridge& store;
    FakeHaptics& haptics;
    FakeAppEvents& appEvents;
    FakeGameAnalytics& gameAnalytics;
    /// The lifecycle (fresh when this object was made); tests call NotifyPause on it.
    AppLifecycle& lifecycle;
};

} // namespace platform
