/*
 * Checks which object stands behind each PhoneServices accessor, and the behaviour of the simple
 * desktop services and AppLifecycle. Services can be replaced one at a time, by a fake's Install
 * or by a setter, and go back to the desktop version through a null setter or ResetToDesktop. This
 * registry is shared by the whole process, so the fixture resets it before and after each test.
 * The lifecycle object differs: a reset clears it but keeps it in place.
 */
#include "platform/services/DesktopAppEvents.h"
#include "platform/services/DesktopAppInfo.h"
#include "platform/services/DesktopDeviceInfo.h"
#include "platform/services/DesktopGameAnalytics.h"
#include "platform/services/DesktopHaptics.h"
#include "platform/services/DesktopStoreBridge.h"
#include "platform/services/FakePhoneServices.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

class PhoneServicesTest : public ::testing::Test {
protected:
    // The data directory is set before the reset, so desktop services that write files find the
    // temporary folder from the start.
    PhoneServicesTest() {
        Paths::SetDataDir(dir.Path());
        PhoneServices::ResetToDesktop();
    }
    // Members are destroyed after this body, so anything the reset shuts down still finds the
    // folder in place.
    ~PhoneServicesTest() override { PhoneServices::ResetToDesktop(); }
    testing_support::TempDir dir;
};

template <class Desktop, class Interface>
bool IsA(Interface& service) {
    // Casting the pointer gives null on a mismatch, where casting the reference would throw.
    return dynamic_cast<Desktop*>(&service) != nullptr;
}

void ExpectAllDesktop() {
    EXPECT_TRUE(IsA<DesktopDeviceInfo>(PhoneServices::Device()));
    EXPECT_TRUE(IsA<DesktopAppInfo>(PhoneServices::App()));
    EXPECT_TRUE(IsA<DesktopStoreBridge>(PhoneServices::Store()));
    EXPECT_TRUE(IsA<DesktopHaptics>(PhoneServices::Haptic()));
    EXPECT_TRUE(IsA<DesktopAppEvents>(PhoneServices::AppEvents()));
    EXPECT_TRUE(IsA<DesktopGameAnalytics>(PhoneServices::GameAnalytics()));
}

TEST_F(PhoneServicesTest, DesktopImplementationsByDefault) {
    ExpectAllDesktop();
}

TEST_F(PhoneServicesTest, InstalledFakesAnswerUntilResetOrNull) {
    FakeStoreBridge& store = FakeStoreBridge::Install();
    FakeHaptics::Install();
    EXPECT_EQ(&PhoneServices::Store(), &store);
    PhoneServices::Haptic().LightImpact();
    EXPECT_EQ(PhoneServices::Haptic().PulseCount(), 1);

    PhoneServices::SetHaptics(nullptr); // back to the desktop one
    EXPECT_TRUE(IsA<DesktopHaptics>(PhoneServices::Haptic()));
    // A count of 0 shows that the earlier pulse went to the fake alone. The store check that
    // follows shows that one null setter leaves the other fakes installed.
    EXPECT_EQ(PhoneServices::Haptic().PulseCount(), 0);
    EXPECT_EQ(&PhoneServices::Store(), &store);

    PhoneServices::ResetToDesktop();
    ExpectAllDesktop();
}

TEST_F(PhoneServicesTest, ResetKeepsTheLifecycleObjectButClearsIt) {
    // This reference is used again after the reset, which is valid only because the object itself
    // stays.
    AppLifecycle& lifecycle = PhoneServices::Lifecycle();
    int heard = 0;
    lifecycle.AddListener([&](bool) { ++heard; });
    lifecycle.NotifyPause(true);
    PhoneServices::ResetToDesktop();
    EXPECT_EQ(&PhoneServices::Lifecycle(), &lifecycle);
    EXPECT_FALSE(lifecycle.IsPaused());
    // The reset set the state to not paused, so this is a real change and would reach a listener
    // that was still registered. The count staying at 1 proves there is none.
    lifecycle.NotifyPause(true);
    EXPECT_EQ(heard, 1) << "listeners are dropped by the reset";
}

TEST_F(PhoneServicesTest, DesktopHapticsCountsPulses) {
    Haptics& h = PhoneServices::Haptic();
    h.Initialize();
    for (int i = 0; i < 3; ++i)
        h.LightImpact();
    h.Release();
    // Release must not clear the count.
    EXPECT_EQ(h.PulseCount(), 3);
}

TEST_F(PhoneServicesTest, DesktopGameAnalyticsAnswersAtOnceAndInitializes) {
    ScopedLogCapture log;
    GameAnalyticsPackage& ga = PhoneServices::GameAnalytics();
    std::optional<GameAnalyticsPackage::TrackingAnswer> answer;
    ga.RequestTrackingAuthorization([&](auto a) { answer = a; });
    // The optional is checked straight after the request, so it holds a value only if the callback
    // ran before the call returned.
    EXPECT_EQ(answer, GameAnalyticsPackage::TrackingAnswer::Authorized);
    EXPECT_FALSE(ga.IsInitialized());
    ga.Initialize();
    ga.Initialize();
    EXPECT_TRUE(ga.IsInitialized());
    // The request and both Initialize calls leave one line in all, so repeating Initialize logs
    // nothing more.
    EXPECT_EQ(log->Lines().size(), 1u);
}

TEST(AppLifecycleTest, ListenersHearChangesInOrderUntilRemoved) {
    AppLifecycle lifecycle;
    std::vector<std::string> heard;
    const int a = lifecycle.AddListener([&](bool p) { heard.push_back(std::string("a") + (p ? "+" : "-")); });
    const int b = lifecycle.AddListener([&](bool p) { heard.push_back(std::string("b") + (p ? "+" : "-")); });
    EXPECT_NE(a, b);
    // The first call gives "a+" and "b+", the repeat gives nothing. With a removed, the change
    // back gives only "b-".
    lifecycle.NotifyPause(true);
    lifecycle.NotifyPause(true); // already paused: not reported again
    EXPECT_TRUE(lifecycle.IsPaused());
    lifecycle.RemoveListener(a);
    lifecycle.RemoveListener(12345); // unknown token: nothing
    lifecycle.NotifyPause(false);
    lifecycle.NotifyPause(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"a+", "b+", "b-"}));
}

TEST(AppLifecycleTest, ListenersMayChangeTheListWhileNotified) {
    AppLifecycle lifecycle;
    std::vector<std::string> heard;
    int self = 0, victim = 0;
    // The tokens are captured by reference because they are known only after AddListener returns.
    // The callback goes on using its captures after removing itself, so AppLifecycle must keep a
    // running callback alive until it returns.
    self = lifecycle.AddListener([&](bool) {
        heard.push_back("self");
        lifecycle.RemoveListener(self); // removes itself while running
        lifecycle.RemoveListener(victim);
        lifecycle.AddListener([&](bool) { heard.push_back("late"); });
    });
    victim = lifecycle.AddListener([&](bool) { heard.push_back("victim"); });
    // This round starts with self and victim. The victim is removed before its turn and must be
    // skipped, and the listener added meanwhile must wait, so only "late" is heard in the next
    // round.
    lifecycle.NotifyPause(true);
    EXPECT_EQ(heard, std::vector<std::string>{"self"}) << "a removed listener is skipped, a new one waits";
    lifecycle.NotifyPause(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"self", "late"}));
}

} // namespace
