// Quiet stand-ins for the phone services, compiled only while the platform
// services library has no implementation of its own (see
// sdk/core/CMakeLists.txt): every package does nothing and reports success.

#include "platform/services/PhoneServices.h"

namespace platform {
namespace {

class NullDevice final : public DeviceInfo {
public:
    std::string UniqueIdentifier() override { return "desktop"; }
    std::string DeviceName() override { return "desktop"; }
};
class NullApp final : public AppInfo {
public:
    std::string PackageName() override { return {}; }
    int VersionCode() override { return 0; }
    bool IsDevelopmentHost() override { return true; }
    bool IsIPhone() override { return false; }
};
class NullStore final : public StoreBridge {
public:
    void OpenStoreLink(const std::string&) override {}
    void OpenStoreLinkInApp(const std::string&, const std::string&) override {}
    std::vector<std::string> InstalledPackages() override { return {}; }
    void OpenAddress(const std::string&) override {}
};
class NullHaptics final : public Haptics {
public:
    void Initialize() override {}
    void Release() override {}
    // Only counts the call. Neither Initialize nor Release resets the count, so it runs on for the
    // life of the object.
    void LightImpact() override { ++pulses_; }
    int PulseCount() const override { return pulses_; }

private:
    int pulses_ = 0;
};
class NullAppEvents final : public AppEventsPackage {
public:
    // The success callback runs inside this call, before it returns, and a repeated call runs it
    // again. The second callback is ignored, since nothing here can fail.
    void Initialize(std::function<void()> onInitialized, std::function<void(bool)>) override {
        // Set before the callback, so that a callback asking IsInitialized() already gets true.
        initialized_ = true;
        if (onInitialized) onInitialized();
    }
    bool IsInitialized() override { return initialized_; }
    void ActivateApp() override {}
    void LogEvent(const std::string&, std::optional<double>, const EventParams&) override {}

private:
    bool initialized_ = false;
};
class NullGameAnalytics final : public GameAnalyticsPackage {
public:
    // Answers at once, on the caller's stack, and leaves initialized_ alone: authorization and
    // Initialize are independent here.
    void RequestTrackingAuthorization(std::function<void(TrackingAnswer)> onAnswer) override {
        if (onAnswer) onAnswer(TrackingAnswer::Authorized);
    }
    void Initialize() override { initialized_ = true; }
    bool IsInitialized() override { return initialized_; }

private:
    bool initialized_ = false;
};

// Owns one object per service. The member initializers build the whole desktop set, so a plain
// Installed{} is complete and no pointer in it starts out null.
struct Installed {
    std::unique_ptr<DeviceInfo> device = std::make_unique<NullDevice>();
    std::unique_ptr<AppInfo> app = std::make_unique<NullApp>();
    std::unique_ptr<StoreBridge> store = std::make_unique<NullStore>();
    std::unique_ptr<AppLifecycle> lifecycle = std::make_unique<AppLifecycle>();
    std::unique_ptr<Haptics> haptics = std::make_unique<NullHaptics>();
    std::unique_ptr<AppEventsPackage> appEvents = std::make_unique<NullAppEvents>();
    std::unique_ptr<GameAnalyticsPackage> gameAnalytics = std::make_unique<NullGameAnalytics>();
};
Installed& Get() {
    static Installed installed;
    return installed;
}

} // namespace

// Returns the token the listener was stored under, then moves the counter on: with nextToken_ at 5
// the listener gets 5 and the next one 6. Removal never lowers the counter, so this object doesn't
// hand a removed listener's token out again.
int AppLifecycle::AddListener(Listener listener) {
    listeners_.emplace_back(nextToken_, std::move(listener));
    return nextToken_++;
}
void AppLifecycle::RemoveListener(int token) {
    // An unknown token falls through with no effect. The return right after erase matters, because
    // erase invalidates the iterator the loop would advance.
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (it->first == token) {
            listeners_.erase(it);
            return;
        }
}
void AppLifecycle::NotifyPause(bool paused) {
    paused_ = paused;
    // Iterating over a copy lets a listener add or remove listeners during the round. One removed
    // midway is still called this time, and one added is first called at the next change. paused_
    // is already updated by then.
    auto copy = listeners_;
    for (auto& [token, l] : copy)
        if (l) l(paused);
}

// The reference, like those from the other accessors, points into the installed set. It dangles
// once that service is replaced or the set is reset, so fetch it again rather than keeping it.
DeviceInfo& PhoneServices::Device() {
    return *Get().device;
}
AppInfo& PhoneServices::App() {
    return *Get().app;
}
StoreBridge& PhoneServices::Store() {
    return *Get().store;
}
AppLifecycle& PhoneServices::Lifecycle() {
    return *Get().lifecycle;
}
Haptics& PhoneServices::Haptic() {
    return *Get().haptics;
}
AppEventsPackage& PhoneServices::AppEvents() {
    return *Get().appEvents;
}
GameAnalyticsPackage& PhoneServices::GameAnalytics() {
    return *Get().gameAnalytics;
}
// Takes ownership and destroys the previous service. As with the other setters, the argument must
// not be null, because the accessor dereferences it unchecked.
void PhoneServices::SetDevice(std::unique_ptr<DeviceInfo> s) {
    Get().device = std::move(s);
}
void PhoneServices::SetApp(std::unique_ptr<AppInfo> s) {
    Get().app = std::move(s);
}
void PhoneServices::SetStore(std::unique_ptr<StoreBridge> s) {
    Get().store = std::move(s);
}
void PhoneServices::SetHaptics(std::unique_ptr<Haptics> s) {
    Get().haptics = std::move(s);
}
void PhoneServices::SetAppEvents(std::unique_ptr<AppEventsPackage> s) {
    Get().appEvents = std::move(s);
}
void PhoneServices::SetGameAnalytics(std::unique_ptr<GameAnalyticsPackage> s) {
    Get().gameAnalytics = std::move(s);
}
// Replaces the lifecycle too, which has no setter of its own: registered listeners and the paused
// state go with the old object, and tokens from before mean nothing to the new one.
void PhoneServices::ResetToDesktop() {
    Get() = Installed{};
}

} // namespace platform
