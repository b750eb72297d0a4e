#pragma once
// The phone-only services, as narrow interfaces.
//
// On a phone each is a bridge to the operating system or to an outside
// package; on the desktop each does the closest real thing without blocking
// the main thread; tests install fakes (FakePhoneServices.h). The game and
// the service layer reach them only through PhoneServices.
//
// Every call is made on the main thread and returns at once; work that
// takes time (opening a browser, writing an event file) happens off it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

/// The device: its unique id and its name.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    /// A stable identifier of this device (desktop: a hash of the machine id and the user name).
    virtual std::string UniqueIdentifier() = 0;
    /// A human-readable device name (desktop: the host name).
    virtual std::string DeviceName() = 0;
};

/// The application as installed: package name and version code.
class AppInfo {
public:
    virtual ~AppInfo() = default;
    /// The reverse-domain package name of this application.
    virtual std::string PackageName() = 0;
    /// The installed application's version code.
    virtual int VersionCode() = 0;
    /// True when running on a development host rather than on a device (the desktop build).
    virtual bool IsDevelopmentHost() = 0;
    /// True on an iPhone (the tracking-permission prompt is asked there only).
    virtual bool IsIPhone() = 0;
};

/// Store pages, links and installed packages.
class StoreBridge {
public:
    virtual ~StoreBridge() = default;
    /// Opens a store link ("market://details?id=PKG") with whatever app handles it.
    virtual void OpenStoreLink(const std::string& uri) = 0;
    /// Opens a store link in one given store app (`marketPackage`) only.
    virtual void OpenStoreLinkInApp(const std::string& uri, const std::string& marketPackage) = 0;
    /// The package names installed on the device (desktop: none).
    virtual std::vector<std::string> InstalledPackages() = 0;
    /// Opens an address (web page or app deep link).
    virtual void OpenAddress(const std::string& url) = 0;
};

/// The application going to the background and coming back.
/// The platform calls NotifyPause; listeners hear (true) on pause, (false) on resume,
/// in the order they were added, and only when the state changes (a second
/// pause while paused is not reported). A listener may add or remove listeners
/// while it runs; one removed meanwhile is not called.
class AppLifecycle {
public:
    using Listener = std::function<void(bool paused)>;
    /// Returns a token for RemoveListener.
    int AddListener(Listener listener);
    void RemoveListener(int token);
    /// Called by the platform backend (window focus lost/gained, minimised) or by tests.
    void NotifyPause(bool paused);
    bool IsPaused() const { return paused_; }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextToken_ = 1;
    bool paused_ = false;
};

/// The haptics package.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void Initialize() = 0;
    virtual void Release() = 0;
    /// One light-impact pulse.
    virtual void LightImpact() = 0;
    /// Pulses asked for so far (desktop: counted, nothing is felt).
    virtual int PulseCount() const = 0;
};

/// A value of an analytics event parameter.
using EventValue = std::variant<long long, double, std::string>;
/// Event parameters in the order given.
using EventParams = std::vector<std::pair<std::string, EventValue>>;

/// The social network's app-events package.
class AppEventsPackage {
public:
    virtual ~AppEventsPackage() = default;
    /// Starts the package; `onInitialized` runs on the main thread when done;
    /// `onVisibility(gameShown)` when the package's own screen covers or uncovers the game.
    virtual void Initialize(std::function<void()> onInitialized,
                            std::function<void(bool gameShown)> onVisibility) = 0;
    virtual bool IsInitialized() = 0;
    /// Records an app activation.
    virtual void ActivateApp() = 0;
    /// Records an event; `valueToSum` empty when the event carries none.
    virtual void LogEvent(const std::string& name, std::optional<double> valueToSum,
                          const EventParams& params) = 0;
};

/// The game-analytics package.
class GameAnalyticsPackage {
public:
    virtual ~GameAnalyticsPackage() = default;
    enum class TrackingAnswer { NotDetermined, Restricted, Denied, Authorized };
    /// Asks the user for tracking permission; `onAnswer` runs on the main thread once answered.
    virtual void RequestTrackingAuthorization(std::function<void(TrackingAnswer)> onAnswer) = 0;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() = 0;
};

/// The installed implementations. Desktop ones by default; tests swap in fakes.
/// Each accessor returns the implementation installed now: call it each time
/// rather than keeping the reference across a Set* or ResetToDesktop (the
/// lifecycle alone stays the same object). Set*(nullptr) means the desktop one.
class PhoneServices {
public:
    static DeviceInfo& Device();
    static AppInfo& App();
    static StoreBridge& Store();
    static AppLifecycle& Lifecycle();
    static Haptics& Haptic();
    static AppEventsPackage& AppEvents();
    static GameAnalyticsPackage& GameAnalytics();

    static void SetDevice(std::unique_ptr<DeviceInfo> s);
    static void SetApp(std::unique_ptr<AppInfo> s);
    static void SetStore(std::unique_ptr<StoreBridge> s);
    static void SetHaptics(std::unique_ptr<Haptics> s);
    static void SetAppEvents(std::unique_ptr<AppEventsPackage> s);
    static void SetGameAnalytics(std::unique_ptr<GameAnalyticsPackage> s);
    /// Back to the desktop implementations (and a fresh lifecycle).
    static void ResetToDesktop();
};

} // namespace platform
