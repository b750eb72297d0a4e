/*
 * Records calls to the phone services in public fields and returns values the test has set. Each
 * Install hands a new fake to PhoneServices, which owns it, and gives back a reference that lasts
 * until that slot is set again or reset. Callbacks for initialisation and tracking answers run
 * either inside the call or later, when the test calls CompleteInitialization or Answer.
 */
#include "platform/services/FakePhoneServices.h"

namespace platform {
namespace {

template <class Fake, class Setter>
Fake& InstallWith(Setter set) {
    auto fake = std::make_unique<Fake>();
    // Taken before the pointer is moved away; the object itself stays where it is, so ref remains
    // valid under the new owner.
    Fake& ref = *fake;
    set(std::move(fake));
    return ref;
}

} // namespace

FakeDeviceInfo& FakeDeviceInfo::Install() {
    return InstallWith<FakeDeviceInfo>([](auto p) { PhoneServices::SetDevice(std::move(p)); });
}
std::string FakeDeviceInfo::UniqueIdentifier() {
    ++reads;
    return uniqueIdentifier;
}
std::string FakeDeviceInfo::DeviceName() {
    ++reads;
    return deviceName;
}

FakeAppInfo& FakeAppInfo::Install() {
    return InstallWith<FakeAppInfo>([](auto p) { PhoneServices::SetApp(std::move(p)); });
}

FakeStoreBridge& FakeStoreBridge::Install() {
    return InstallWith<FakeStoreBridge>([](auto p) { PhoneServices::SetStore(std::move(p)); });
}
void FakeStoreBridge::OpenStoreLink(const std::string& uri) {
    opened.push_back({Kind::StoreLink, uri, {}});
}
void FakeStoreBridge::OpenStoreLinkInApp(const std::string& uri, const std::string& marketPackage) {
    opened.push_back({Kind::StoreLinkInApp, uri, marketPackage});
}
std::vector<std::string> FakeStoreBridge::InstalledPackages() {
    ++installedScans;
    return installed;
}
void FakeStoreBridge::OpenAddress(const std::string& url) {
    opened.push_back({Kind::Address, url, {}});
}

FakeHaptics& FakeHaptics::Install() {
    return InstallWith<FakeHaptics>([](auto p) { PhoneServices::SetHaptics(std::move(p)); });
}
void FakeHaptics::Initialize() {
    ++initializeCalls;
    initialized = true;
}
void FakeHaptics::Release() {
    ++releaseCalls;
    initialized = false;
}

FakeAppEvents& FakeAppEvents::Install() {
    return InstallWith<FakeAppEvents>([](auto p) { PhoneServices::SetAppEvents(std::move(p)); });
}
void FakeAppEvents::Initialize(std::function<void()> onInitialized, std::function<void(bool)> onVisibility) {
    ++initializeCalls;
    onVisibility_ = std::move(onVisibility);
    // An empty callback becomes a no-op, because a non-empty pendingInit_ is what marks an
    // initialisation as pending.
    pendingInit_ = onInitialized ? std::move(onInitialized) : [] {};
    if (initMode == InitMode::Immediate) CompleteInitialization(initSucceeds);
}
bool FakeAppEvents::CompleteInitialization(bool success) {
    if (!pendingInit_) return false;
    // The callback is taken out and initialized is set before it runs, so it sees the new state
    // and may call Initialize again without losing the new pending callback. A moved-from
    // std::function has no guaranteed state, hence the explicit nullptr.
    auto call = std::move(pendingInit_);
    pendingInit_ = nullptr;
    initialized = success;
    call();
    return true;
}
void FakeAppEvents::ReportVisibility(bool gameShown) {
    if (onVisibility_) onVisibility_(gameShown);
}
void FakeAppEvents::LogEvent(const std::string& name, std::optional<double> valueToSum,
                             const EventParams& params) {
    events.push_back({name, valueToSum, params});
}

FakeGameAnalytics& FakeGameAnalytics::Install() {
    return InstallWith<FakeGameAnalytics>([](auto p) { PhoneServices::SetGameAnalytics(std::move(p)); });
}
void FakeGameAnalytics::RequestTrackingAuthorization(std::function<void(TrackingAnswer)> onAnswer) {
    ++trackingRequests;
    // Counted above but not queued: Answer calls each entry, and calling an empty std::function
    // throws.
    if (!onAnswer) return;
    if (autoAnswer)
        onAnswer(*autoAnswer);
    else
        pending_.push_back(std::move(onAnswer));
}
void FakeGameAnalytics::Initialize() {
    ++initializeCalls;
    initialized = true;
}
int FakeGameAnalytics::Answer(TrackingAnswer answer) {
    // The list is moved out first, so a callback that asks again joins pending_ and waits for the
    // next Answer. With two waiting, one of which asks again while autoAnswer is unset, this
    // returns 2 and PendingRequests is then 1.
    auto waiting = std::move(pending_);
    pending_.clear();
    for (auto& call : waiting)
        call(answer);
    return static_cast<int>(waiting.size());
}

ScopedFakePhoneServices::ScopedFakePhoneServices()
    : device(FakeDeviceInfo::Install()), app(FakeAppInfo::Install()), store(FakeStoreBridge::Install()),
      haptics(FakeHaptics::Install()), appEvents(FakeAppEvents::Install()),
      gameAnalytics(FakeGameAnalytics::Install()), lifecycle(PhoneServices::Lifecycle()) {
    // Assigns through the reference, so the shared lifecycle is reset in place and earlier
    // listeners and pause state are dropped.
    lifecycle = AppLifecycle();
}

ScopedFakePhoneServices::~ScopedFakePhoneServices() {
    PhoneServices::ResetToDesktop();
}

} // namespace platform
