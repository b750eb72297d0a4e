/*
 * Drives the rating helper the way a phone would: a test calls Review, sends the application to
 * the background and back through the lifecycle notifications, then checks what the callback
 * reported and what was stored. Nothing waits in real time, because the helper reads its clock
 * from the fixture's now, which AwayBetween moves. The store bridge and the application info are
 * fakes, so opened links are only recorded. Platform services and settings are shared by the
 * process, so the fixture sets them up before the helper exists and resets them afterwards.
 */
#include "services/rating/SDKRateUs.h"

#include "sdk/binding/SDKBinding.h"
#include "sdk/config/SDKAdditionData.h"
#include "services/rating/SDKRateUsBinding.h"

#include "platform/services/FakePhoneServices.h"
#include "platform/services/PhoneServices.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/config/SDKData.h"
#include "tests/support/TestWorld.h"

#include <optional>

using platform::PhoneServices;

namespace {

using platform::FakeAppInfo;
using platform::FakeStoreBridge;
using Kind = FakeStoreBridge::Kind;

/// The links of one kind that were opened, in call order.
std::vector<std::string> Links(const FakeStoreBridge& store, Kind kind) {
    std::vector<std::string> out;
    for (const auto& o : store.opened)
        if (o.kind == kind) out.push_back(o.uri);
    return out;
}

class SDKRateUsTest : public testing_support::WorldTest {
protected:
    SDKRateUsTest() {
        // The reset comes before the fakes are installed; done later it would replace them.
        PhoneServices::ResetToDesktop();
        store = &FakeStoreBridge::Install();
        app = &FakeAppInfo::Install();
        app->packageName = "com.example.giants";
        // The settings file lives in this test's own data directory, so no stored rating carries
        // over from another test.
        platform::SettingsStore::SetCurrent(
            std::make_unique<platform::SettingsStore>(dataDir.Path() / "settings.sqlite"));
        rate = &world->CreateObject("SDKRateUs").AddComponent<SDKRateUs>();
        rate->clock = [this] { return now; };
        // The helper's first frame clears isRateUsed, so it has to be over before a test starts a
        // review.
        Step();
    }
    ~SDKRateUsTest() override {
        // The world goes first, while the services and settings its components use still exist.
        // The settings store is dropped before the base class removes the directory that holds its
        // file.
        world.reset();
        platform::SettingsStore::SetCurrent(nullptr);
        PhoneServices::ResetToDesktop();
    }

    /// The application goes to the background at `from` and is back at `to` (UTC seconds).
    void AwayBetween(double from, double to) {
        // Both times were copied on entry, so a caller may pass expressions of now although it
        // changes here.
        now = from;
        PhoneServices::Lifecycle().NotifyPause(true);
        now = to;
        PhoneServices::Lifecycle().NotifyPause(false);
    }
    // The returned function points at this fixture, so it must not be called after the test ends.
    std::function<void(bool)> Recorder() {
        return [this](bool rated) { outcomes.push_back(rated); };
    }
    // A missing key and a stored 0 both read as 0 here; tests that care about the difference also
    // ask HasKey.
    int Stored() { return platform::Settings().GetInt("_KORVA_RATE_US_", 0); }

    FakeStoreBridge* store = nullptr;
    FakeAppInfo* app = nullptr;
    SDKRateUs* rate = nullptr;
    double now = 1'766'000'000.0;
    std::vector<bool> outcomes;
};

// Both ends are rounded to whole seconds before they are subtracted, so the real time away may be
// under 14 seconds and still count. With t + 0.5 and t + 13.9 the ends become t and t + 14, which
// counts after only 13.4 seconds.
TEST_F(SDKRateUsTest, ReviewCountsAfterFourteenWholeSecondsAway) {
    struct Case {
        const char* name;
        double pausedAt, resumedAt;
        bool counts;
    };
    // This is a whole, even number, so the parity of t + k is that of k and the rounding notes
    // below can leave t out.
    const double t = 1'766'000'000.0;
    const Case cases[] = {
        {"20 s away", t, t + 20.0, true},
        {"5 s away", t, t + 5.0, false},
        {"exactly 14 s", t, t + 14.0, true},
        {"13.4 s rounded apart to 14", t + 0.5, t + 13.9, true},         // 0.5 -> 0 (even), 13.9 -> 14
        {"13.4 s rounded apart to 13", t + 0.6, t + 14.0, false},        // 0.6 -> 1
        {"13.9 s but halves to even give 13", t + 1.5, t + 15.4, false}, // 1.5 -> 2, 15.4 -> 15
        {"13 s and a half to even give 14", t + 2.5, t + 15.5, true},    // 2.5 -> 2, 15.5 -> 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One helper serves all the cases. After a counted review it no longer calls back, so the
        // flag and the stored value are both cleared before the next case.
        rate->isRateUsed = false;
        platform::Settings().DeleteAll();
        outcomes.clear();
        store->opened.clear();

        rate->Review(Recorder());
        EXPECT_EQ(Links(*store, Kind::StoreLink),
                  std::vector<std::string>{"market://details?id=com.example.giants"});
        AwayBetween(c.pausedAt, c.resumedAt);
        EXPECT_EQ(outcomes, std::vector<bool>{c.counts});
        EXPECT_EQ(rate->isHasRateUs(), c.counts);
        EXPECT_EQ(Stored(), c.counts ? 1 : 0);
        EXPECT_EQ(platform::Settings().HasKey("_KORVA_RATE_US_"), c.counts)
            << "nothing stored for a quick return";
        // The resume uses up both the pause time and the callback, whether or not the review
        // counted.
        EXPECT_EQ(rate->_timeCheck, 0);
        EXPECT_FALSE(rate->_callback);
    }
}

TEST_F(SDKRateUsTest, ResumeWithoutReviewCallsNothingAndStoresNothing) {
    AwayBetween(now, now + 60.0);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(rate->isHasRateUs());
    EXPECT_FALSE(platform::Settings().HasKey("_KORVA_RATE_US_"));
    EXPECT_NE(rate->_timeCheck, 0) << "the pause is still recorded";
    EXPECT_TRUE(store->opened.empty());
}

TEST_F(SDKRateUsTest, ResumeWithoutARecordedPauseReportsFalse) {
    // The pause happens while the helper is not listening, so it records nothing.
    rate->Object().SetActive(false);
    now += 1.0;
    PhoneServices::Lifecycle().NotifyPause(true);
    // The helper listens again before the resume, so it hears that one with no pause time to
    // subtract. The 60 seconds that follow would have counted had the pause been recorded.
    rate->Object().SetActive(true);
    rate->Review(Recorder());
    now += 60.0;
    PhoneServices::Lifecycle().NotifyPause(false);
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    AwayBetween(now, now + 30.0);
    EXPECT_EQ(outcomes, std::vector<bool>{false}) << "the callback was cleared by the first resume";
}

TEST_F(SDKRateUsTest, AfterACountedReviewLaterReviewsOpenTheStoreButNeverCallBack) {
    rate->Review(Recorder());
    AwayBetween(now, now + 20.0);
    ASSERT_EQ(outcomes, std::vector<bool>{true});
    rate->Review(Recorder());
    // These 100 seconds away would count, so the unchanged outcomes show that the callback is no
    // longer used.
    AwayBetween(now + 100.0, now + 200.0);
    EXPECT_EQ(Links(*store, Kind::StoreLink).size(), 2u);
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_TRUE(rate->isHasRateUs());
}

TEST_F(SDKRateUsTest, AReviewStartedInsideTheCallbackKeepsItsOwnCallback) {
    std::vector<bool> second;
    rate->Review([&](bool rated) {
        outcomes.push_back(rated);
        // The helper has to let go of its callback before running it; clearing afterwards would
        // wipe out the one set here.
        rate->Review([&](bool again) { second.push_back(again); });
    });
    // Three seconds is too short to count, which leaves the helper unrated and able to call back
    // for the second review.
    AwayBetween(now, now + 3.0);
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    AwayBetween(now + 10.0, now + 40.0);
    EXPECT_EQ(second, std::vector<bool>{true});
}

TEST_F(SDKRateUsTest, FirstFrameForgetsTheRunsRatingAndDisabledObjectsDoNotListen) {
    rate->Object().SetActive(false);
    rate->Review(Recorder());
    AwayBetween(now, now + 20.0);
    EXPECT_TRUE(outcomes.empty()) << "not listening while disabled";

    platform::Settings().SetInt("_KORVA_RATE_US_", 1);
    // Both the flag and the stored value say rated, so a false answer after one frame shows that
    // the flag was cleared and the stored value not read back.
    auto& fresh = world->CreateObject("Other").AddComponent<SDKRateUs>();
    fresh.isRateUsed = true;
    Step();
    EXPECT_FALSE(fresh.isHasRateUs()) << "never loaded from the store";
}

TEST_F(SDKRateUsTest, StoreLinksAndInstalledPackages) {
    store->installed = {"com.android.chrome", "com.other.app"};
    EXPECT_TRUE(rate->JudgeHaveApp("com.other.app"));
    EXPECT_FALSE(rate->JudgeHaveApp("com.facebook.katana"));

    rate->OnRateToHuawei();
    ASSERT_EQ(Links(*store, Kind::StoreLinkInApp).size(), 1u);
    EXPECT_EQ(store->opened.back().uri, "market://details?id=com.example.giants")
        << "this application's own page";
    EXPECT_EQ(store->opened.back().marketPackage, "com.huawei.appmarket");

    app->developmentHost = true;
    SDKRateUs::RateToOther("com.example.giants", "com.huawei.appmarket");
    // The single entry is the one from OnRateToHuawei above.
    EXPECT_EQ(Links(*store, Kind::StoreLinkInApp).size(), 1u) << "nothing on a development host";

    rate->RateInMarket();
    rate->RateInApp();
    rate->openIOSinMarket("123");
    // The three calls add one plain store link between them, for this application's package and
    // not for the id 123.
    EXPECT_EQ(Links(*store, Kind::StoreLink),
              std::vector<std::string>{"market://details?id=com.example.giants"});
    EXPECT_FALSE(rate->isNotchScreen());
}

TEST_F(SDKRateUsTest, SocialPageOpensTheAppLinkWhenItsAppIsInstalled) {
    SDKData data;
    data.SOCIAL_PAGE_APP_LINK = "fb://page/123";
    data.SOCIAL_PAGE_WEB_LINK = "https://social.example/page";
    SDKData::Set(data);
    // The app is not installed yet, so this call gives the web link; the next one, after the
    // install, gives the app link.
    rate->OpenFacebook();
    store->installed = {"com.facebook.katana"};
    rate->OpenFacebook();
    EXPECT_EQ(Links(*store, Kind::Address),
              (std::vector<std::string>{"https://social.example/page", "fb://page/123"}));

    SDKData::Set(SDKData{});
    rate->OpenFacebook();
    EXPECT_EQ(Links(*store, Kind::Address).size(), 2u);
    EXPECT_TRUE(log->Contains("social-network page", platform::LogLevel::Error));
}

TEST_F(SDKRateUsTest, FacadeReachesTheRatingHelperThroughItsHooks) {
    // The fixture's helper is removed so that the search below can only find the one the facade
    // places. From here on rate must not be used.
    world->Destroy(rate->Object());
    Step();
    SDKBinding::ResetForTesting();
    // The hooks must be in place before the facade's first frame, which is when it places the
    // helper.
    SDKRateUsBinding::Install(SDKBinding::Hooks());
    world->CreateObject("SDKBinding").AddComponent<SDKBinding>();
    Step();
    SDKRateUs* placed = world->FindObjectOfType<SDKRateUs>();
    ASSERT_NE(placed, nullptr) << "the facade placed the helper at start-up";
    EXPECT_EQ(placed->Object().Name(), "SDKRateUs");
    EXPECT_EQ(placed->Object().Scene(), platform::SceneKind::Persistent);
    // The placed helper did not get the fixture's clock, and without it AwayBetween would not
    // control the time it measures.
    placed->clock = [this] { return now; };

    EXPECT_TRUE(SDKBinding::Instance()->Review(Recorder()));
    EXPECT_EQ(Links(*store, Kind::StoreLink),
              std::vector<std::string>{"market://details?id=com.example.giants"});
    AwayBetween(now, now + 20.0);
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_TRUE(SDKBinding::Instance()->AlreadyReview());
    EXPECT_TRUE(SDKAdditionData::AlreadyReview());
    EXPECT_TRUE(SDKBinding::Instance()->ReviewInApp());
    EXPECT_FALSE(SDKBinding::Instance()->isNotchScreen());
    SDKBinding::ResetForTesting();
}

TEST(SDKRateUsRounding, WholeSecondsRoundHalvesToEven) {
    struct Case {
        double in;
        std::int64_t out;
    };
    // The last value is beyond the 32-bit signed range, so the result has to be 64 bits wide.
    for (Case c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{2.4999, 2},
                   Case{1'766'000'000.5, 1'766'000'000}, Case{4'102'444'800.7, 4'102'444'801}})
        EXPECT_EQ(SDKRateUs::WholeSeconds(c.in), c.out) << c.in;
}

} // namespace
