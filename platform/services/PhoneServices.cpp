/*
 * Holds one implementation per phone service and hands out references to it. An accessor fills its
 * empty slot with the desktop class, while a Set call puts in what it is given and destroys the
 * previous object; setting null just empties the slot, so the next accessor call makes the desktop
 * one. Slots are read and written without a lock, so calls belong on one thread.
 */
#include "platform/services/PhoneServices.h"

#include "platform/services/DesktopAppEvents.h"
#include "platform/services/DesktopAppInfo.h"
#include "platform/services/DesktopDeviceInfo.h"
#include "platform/services/DesktopGameAnalytics.h"
#include "platform/services/DesktopHaptics.h"
#include "platform/services/DesktopStoreBridge.h"

namespace platform {
namespace {

// Each slot is made on first use, so a process that never logs an event
// never starts the event writer's thread.
struct Installed {
    std::unique_ptr<DeviceInfo> device;
    std::unique_ptr<AppInfo> app;
    std::unique_ptr<StoreBridge> store;
    // Held by value, not behind a pointer, so references to it outlast Set calls and resets.
    AppLifecycle lifecycle;
    std::unique_ptr<Haptics> haptics;
    std::unique_ptr<AppEventsPackage> appEvents;
    std::unique_ptr<GameAnalyticsPackage> gameAnalytics;
};

// The function-local static is built on the first call, so it is ready even when another static
// object's constructor asks for a service.
Installed& Slots() {
    static Installed installed;
    return installed;
}

// Desktop is named by the caller and must be default-constructible; Interface is deduced from the
// slot.
template <class Desktop, class Interface>
Interface& GetOrMake(std::unique_ptr<Interface>& slot) {
    if (!slot) slot = std::make_unique<Desktop>();
    return *slot;
}

} // namespace

DeviceInfo& PhoneServices::Device() {
    return GetOrMake<DesktopDeviceInfo>(Slots().device);
}
AppInfo& PhoneServices::App() {
    return GetOrMake<DesktopAppInfo>(Slots().app);
}
StoreBridge& PhoneServices::Store() {
    return GetOrMake<DesktopStoreBridge>(Slots().store);
}
AppLifecycle& PhoneServices::Lifecycle() {
    return Slots().lifecycle;
}
Haptics& PhoneServices::Haptic() {
    return GetOrMake<DesktopHaptics>(Slots().haptics);
}
AppEventsPackage& PhoneServices::AppEvents() {
    return GetOrMake<DesktopAppEvents>(Slots().appEvents);
}
GameAnalyticsPackage& PhoneServices::GameAnalytics() {
    return GetOrMake<DesktopGameAnalytics>(Slots().gameAnalytics);
}

void PhoneServices::SetDevice(std::unique_ptr<DeviceInfo> s) {
    Slots().device = std::move(s);
}
void PhoneServices::SetApp(std::unique_ptr<AppInfo> s) {
    Slots().app = std::move(s);
}
void PhoneServices::SetStore(std::unique_ptr<StoreBridge> s) {
    Slots().store = std::move(s);
}
void PhoneServices::SetHaptics(std::unique_ptr<Haptics> s) {
    Slots().haptics = std::move(s);
}
void PhoneServices::SetAppEvents(std::unique_ptr<AppEventsPackage> s) {
    Slots().appEvents = std::move(s);
}
void PhoneServices::SetGameAnalytics(std::unique_ptr<GameAnalyticsPackage> s) {
    Slots().gameAnalytics = std::move(s);
}

// Emptied slots are refilled by the next accessor call. The fresh lifecycle has no listeners, is
// not paused and has nextToken_ back at 1, so tokens handed out earlier must not be used on it.
void PhoneServices::ResetToDesktop() {
    Installed& slots = Slots();
    slots.device.reset();
    slots.app.reset();
    slots.store.reset();
    slots.haptics.reset();
    slots.appEvents.reset(); // the desktop writer finishes its lines first
    slots.gameAnalytics.reset();
    // In place, so a reference to the lifecycle stays valid.
    slots.lifecycle = AppLifecycle();
}

} // namespace platform
