/*
 * Checks the fakes that tests put in place of the phone services. ScopedFakePhoneServices installs
 * them behind the PhoneServices accessors for as long as it lives; a test presets answers in their
 * fields, runs calls through the accessors and reads what was recorded. The event and analytics
 * fakes are also used on their own, where they can hold back a callback until
 * CompleteInitialization or Answer releases it. That lets a test act between a request and its
 * reply.
 */
#include "platform/services/FakePhoneServices.h"

#include <gtest/gtest.h>

using namespace platform;
using Answer = GameAnalyticsPackage::TrackingAnswer;

namespace {

TEST(FakePhoneServicesTest, ScopedFakesAreReachedThroughPhoneServicesAndRecord) {
    {
        ScopedFakePhoneServices fakes;
        // Values are set on the fakes directly but read through PhoneServices, which shows that
        // the accessors reach these very objects.
        fakes.device.uniqueIdentifier = "id-7";
        fakes.app.versionCode = 42;
        fakes.store.installed = {"com.a", "com.b"};
        EXPECT_EQ(PhoneServices::Device().UniqueIdentifier(), "id-7");
        EXPECT_EQ(PhoneServices::App().VersionCode(), 42);
        EXPECT_EQ(PhoneServices::Store().InstalledPackages(), (std::vector<std::string>{"com.a", "com.b"}));
        EXPECT_EQ(fakes.store.installedScans, 1);

        PhoneServices::Store().OpenStoreLink("market://details?id=com.a");
        PhoneServices::Store().OpenStoreLinkInApp("market://details?id=com.b", "com.market");
        PhoneServices::Store().OpenAddress("https://example.org/");
        using K = FakeStoreBridge::Kind;
        // Calls of all three kinds share one list, so their order is kept as well. The third field
        // is filled only for the in-app link, the one call that names a market.
        EXPECT_EQ(fakes.store.opened, (std::vector<FakeStoreBridge::Opened>{
                                          {K::StoreLink, "market://details?id=com.a", ""},
                                          {K::StoreLinkInApp, "market://details?id=com.b", "com.market"},
                                          {K::Address, "https://example.org/", ""}}));

        PhoneServices::Haptic().Initialize();
        PhoneServices::Haptic().LightImpact();
        PhoneServices::Haptic().LightImpact();
        EXPECT_EQ(fakes.haptics.pulses, 2);
        EXPECT_TRUE(fakes.haptics.initialized);

        PhoneServices::AppEvents().LogEvent("_startLevel", std::nullopt, {{"level", std::string("3")}});
        PhoneServices::AppEvents().ActivateApp();
        // ActivateApp has its own counter and adds no event, unlike DesktopAppEvents, which writes
        // an "activate_app" line for it.
        ASSERT_EQ(fakes.appEvents.events.size(), 1u);
        EXPECT_EQ(fakes.appEvents.events[0],
                  (FakeAppEvents::Event{"_startLevel", std::nullopt, {{"level", std::string("3")}}}));
        EXPECT_EQ(fakes.appEvents.activations, 1);

        bool paused = false;
        PhoneServices::Lifecycle().AddListener([&](bool p) { paused = p; });
        fakes.lifecycle.NotifyPause(true);
        EXPECT_TRUE(paused);
    }
    // Gone with the scope: the desktop services are back.
    EXPECT_EQ(dynamic_cast<FakeStoreBridge*>(&PhoneServices::Store()), nullptr);
    // The pause sent inside the scope must not leak out, or later tests would start as if the app
    // were paused.
    EXPECT_FALSE(PhoneServices::Lifecycle().IsPaused());
}

TEST(FakePhoneServicesTest, AppEventsInitialisationImmediateOrDeferred) {
    struct Case {
        FakeAppEvents::InitMode mode;
        bool succeeds;
    };
    for (const Case c :
         {Case{FakeAppEvents::InitMode::Immediate, true}, Case{FakeAppEvents::InitMode::Immediate, false},
          Case{FakeAppEvents::InitMode::Deferred, true}, Case{FakeAppEvents::InitMode::Deferred, false}}) {
        FakeAppEvents events;
        events.initMode = c.mode;
        events.initSucceeds = c.succeeds;
        std::vector<bool> seen; // IsInitialized as the callback saw it
        // The callback records the state it sees, so the list tells both how often it ran and
        // whether initialization had succeeded by then. It runs on failure too, with false.
        events.Initialize([&] { seen.push_back(events.IsInitialized()); }, nullptr);
        if (c.mode == FakeAppEvents::InitMode::Deferred) {
            EXPECT_TRUE(seen.empty());
            // The result says whether an initialization was still waiting. In immediate mode none
            // is left, so the later call returns false in all four cases.
            EXPECT_TRUE(events.CompleteInitialization(c.succeeds));
        }
        EXPECT_EQ(seen, std::vector<bool>{c.succeeds});
        EXPECT_FALSE(events.CompleteInitialization()) << "completes only once";
        EXPECT_EQ(events.initializeCalls, 1);
    }
}

TEST(FakePhoneServicesTest, AppEventsVisibilityReachesTheCallback) {
    FakeAppEvents events;
    std::vector<bool> shown;
    // A null ready callback is accepted. The fake is ready at the end without
    // CompleteInitialization, so immediate success is its default.
    events.Initialize(nullptr, [&](bool s) { shown.push_back(s); });
    events.ReportVisibility(false);
    events.ReportVisibility(true);
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    EXPECT_TRUE(events.IsInitialized());
}

TEST(FakePhoneServicesTest, TrackingAnswerDeferredUntilTheTestAnswers) {
    FakeGameAnalytics ga;
    std::vector<Answer> answers;
    ga.RequestTrackingAuthorization([&](Answer a) { answers.push_back(a); });
    ga.RequestTrackingAuthorization([&](Answer a) { answers.push_back(a); });
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(ga.PendingRequests(), 2);
    // Answer returns how many waiting requests it served: both get Denied, the queue is then
    // empty, and the next call returns 0.
    EXPECT_EQ(ga.Answer(Answer::Denied), 2);
    EXPECT_EQ(answers, (std::vector<Answer>{Answer::Denied, Answer::Denied}));
    EXPECT_EQ(ga.Answer(Answer::Authorized), 0);

    // With autoAnswer set, the reply arrives during the request itself. The request still counts,
    // so the total is two deferred plus one automatic, 3.
    ga.autoAnswer = Answer::Restricted;
    ga.RequestTrackingAuthorization([&](Answer a) { answers.push_back(a); });
    EXPECT_EQ(answers.back(), Answer::Restricted);
    EXPECT_EQ(ga.trackingRequests, 3);
    EXPECT_FALSE(ga.initialized);
    ga.Initialize();
    EXPECT_TRUE(ga.IsInitialized());
}

} // namespace
