/*
 * Checks how analytics calls travel from the SDKBinding facade through the Facebook adapter to the
 * app-events package, and when MyLudometer starts the game analytics package. Recording fakes
 * installed in PhoneServices write the calls they get into record structs owned by the fixture,
 * which the tests read afterwards. The order matters: fakes, settings and adapters are in place
 * before a test creates its component, and the world is destroyed before they are taken away.
 */
#include "platform/core/Paths.h"
#include "platform/services/PhoneServices.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/analytics/AnalyticsAdapters.h"
#include "sdk/analytics/FaceBookAnalysticSDKManager.h"
#include "sdk/analytics/MyLudometer.h"
#include "sdk/binding/SDKBinding.h"
#include "sdk/core/SDKFactory.h"
#include "sdk/core/UFThreadLoom.h"
#include "tests/support/TestWorld.h"

#include <fstream>

using namespace platform;

namespace {

// Records what the adapter hands the app-events package.
struct AppEventsRecord {
    struct Event {
        std::string name;
        std::optional<double> valueToSum;
        EventParams params;
    };
    // What the fake answers to IsInitialized(); a test that wants a failure clears it before the
    // adapter initialises.
    bool reportInitialized = true;
    int initializeCalls = 0;
    int activations = 0;
    std::vector<Event> events;
};

class RecordingAppEvents final : public AppEventsPackage {
public:
    explicit RecordingAppEvents(AppEventsRecord& r) : r_(r) {}
    // Both callbacks run inside the call, so their effects can be checked as soon as it returns.
    // `onInitialized` runs even when `reportInitialized` is false, which leaves it to the adapter
    // to ask IsInitialized() and notice the failure.
    void Initialize(std::function<void()> onInitialized, std::function<void(bool)> onVisibility) override {
        ++r_.initializeCalls;
        if (onVisibility) onVisibility(false); // must do nothing
        if (onInitialized) onInitialized();
    }
    bool IsInitialized() override { return r_.reportInitialized; }
    void ActivateApp() override { ++r_.activations; }
    void LogEvent(const std::string& name, std::optional<double> v, const EventParams& p) override {
        r_.events.push_back({name, v, p});
    }

private:
    AppEventsRecord& r_;
};

struct GameAnalyticsRecord {
    int initializeCalls = 0;
    // Kept instead of called, so that the test decides when the user answers.
    std::function<void(GameAnalyticsPackage::TrackingAnswer)> pendingAnswer;
    int requests = 0;
};

class RecordingGameAnalytics final : public GameAnalyticsPackage {
public:
    explicit RecordingGameAnalytics(GameAnalyticsRecord& r) : r_(r) {}
    void RequestTrackingAuthorization(std::function<void(TrackingAnswer)> onAnswer) override {
        ++r_.requests;
        r_.pendingAnswer = std::move(onAnswer);
    }
    void Initialize() override { ++r_.initializeCalls; }
    bool IsInitialized() override { return r_.initializeCalls > 0; }

private:
    GameAnalyticsRecord& r_;
};

class FixedApp final : public AppInfo {
public:
    explicit FixedApp(bool iPhone) : iPhone_(iPhone) {}
    std::string PackageName() override { return "com.example.giants"; }
    int VersionCode() override { return 1; }
    bool IsDevelopmentHost() override { return true; }
    bool IsIPhone() override { return iPhone_; }

private:
    bool iPhone_;
};

class AnalyticsTest : public testing_support::WorldTest {
protected:
    // The assets directory is saved before anything else runs and put back by the destructor.
    AnalyticsTest() : savedAssets(Paths::AssetsDir()) {
        // The fakes keep references to the two records, which as members already exist when this
        // body runs.
        PhoneServices::SetAppEvents(std::make_unique<RecordingAppEvents>(appEvents));
        PhoneServices::SetGameAnalytics(std::make_unique<RecordingGameAnalytics>(gameAnalytics));
        SettingsStore::SetCurrent(std::make_unique<SettingsStore>(dataDir.Path() / "settings.sqlite"));
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        RegisterAnalyticsAdapters();
    }
    ~AnalyticsTest() override {
        // The components go first, while the packages, settings and factory entry are still in
        // place.
        world.reset();
        SDKFactory::Unregister("FaceBookAnalysticSDKManager");
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        SettingsStore::SetCurrent(nullptr);
        // Drops the fakes before the records they refer to are destroyed with the fixture.
        PhoneServices::ResetToDesktop();
        Paths::SetAssetsDir(savedAssets);
    }
    // Start-up is complete when AddComponent returns: the callers check its effects without
    // stepping a frame.
    SDKBinding& StartWithShippedConfig() { return world->CreateObject("Boot").AddComponent<SDKBinding>(); }

    AppEventsRecord appEvents;
    GameAnalyticsRecord gameAnalytics;
    std::filesystem::path savedAssets;
};

// The prefix keeps types apart that would print alike: the number 3 gives "int:3", the string "3"
// gives "text:3". Doubles get six decimals, so 2.5 becomes "double:2.500000".
std::string Text(const EventValue& v) {
    if (auto* i = std::get_if<long long>(&v)) return "int:" + std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return "double:" + std::to_string(*d);
    return "text:" + std::get<std::string>(v);
}

// Parameters appear in their stored order. The suffix makes an unexpected `valueToSum` fail the
// comparison, since no expected text contains it.
std::string Describe(const AppEventsRecord::Event& e) {
    std::string s = e.name + "{";
    for (const auto& [k, v] : e.params)
        s += k + "=" + Text(v) + ";";
    return s + "}" + (e.valueToSum ? " with a value" : "");
}

TEST_F(AnalyticsTest, TheShippedConfigurationFansOutToTheAppEventsPackage) {
    SDKBinding& b = StartWithShippedConfig();
    ASSERT_EQ(b.AnalyticsNames(), (std::vector<std::string>{"FaceBookAnalystic"}));
    EXPECT_EQ(appEvents.initializeCalls, 1);
    EXPECT_EQ(appEvents.activations, 1);
    EXPECT_TRUE(log->Contains("Facebook Analystic加载成功，开始激活app", LogLevel::Info));
    EXPECT_TRUE(log->Contains("创建Vireo实例：FaceBookAnalysticSDKManager"));

    struct Case {
        const char* what;
        std::function<bool()> call;
        const char* logged; // null: nothing reaches the package
    };
    // The player level arrives as a number, the other levels as text. A label serves as both key
    // and value, so "gun2" gives `gun2=text:gun2`.
    const Case cases[] = {
        {"player level", [&] { return b.Analystic_PlayerLevel(7); },
         "fb_mobile_level_achieved{fb_level=int:7;}"},
        {"start level as text", [&] { return b.Analystic_StartLevel("3"); }, "_startLevel{level=text:3;}"},
        {"finish level", [&] { return b.Analystic_FinishLevel("4"); }, "_finishLevel{level=text:4;}"},
        {"fail level", [&] { return b.Analystic_FailLevel("5"); }, "_failLevel{level=text:5;}"},
        {"plain event", [&] { return b.Analystic_EventCount("um_user_register"); }, "um_user_register{}"},
        {"labelled event", [&] { return b.Analystic_EventCount("shop", "gun2"); }, "shop{gun2=text:gun2;}"},
        {"event values unchanged",
         [&] {
             // The keys are deliberately unsorted: z, a, m must arrive in that order, where a
             // sorted container would give a, m, z.
             return b.Analystic_EventCount("mix",
                                           EventParams{{"z", 1LL}, {"a", 2.5}, {"m", std::string("x")}});
         },
         "mix{z=int:1;a=double:2.500000;m=text:x;}"},
        {"payment", [&] { return b.Analystic_Payment(9.99, 2, 1); }, nullptr},
        {"product payment", [&] { return b.Analystic_Payment(1.0, "p", 1, 1.0, 1); }, nullptr},
        {"buy item", [&] { return b.Analystic_BuyItem("i", 1, 1.0); }, nullptr},
        {"use item", [&] { return b.Analystic_UseItem("i", 1, 1.0); }, nullptr},
        {"bonus", [&] { return b.Analystic_BonusCount(1, 1); }, nullptr},
        {"page", [&] { return b.Analystic_OpenPage("p"); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case counts only its own events.
        appEvents.events.clear();
        EXPECT_TRUE(c.call()) << "the facade answers true even when the adapter reports nothing";
        if (!c.logged) {
            EXPECT_TRUE(appEvents.events.empty());
            continue;
        }
        ASSERT_EQ(appEvents.events.size(), 1u);
        EXPECT_EQ(Describe(appEvents.events[0]), c.logged);
    }
}

TEST_F(AnalyticsTest, AFailedInitialisationIsLoggedAndEventsStillGoToThePackage) {
    appEvents.reportInitialized = false;
    FaceBookAnalysticSDKManager& m = world->CreateObject("A").AddComponent<FaceBookAnalysticSDKManager>();
    // The adapter is created and initialised directly, without the facade. The fake still runs the
    // initialised callback, but then reports that it is not initialised.
    m.Initial(SDKUnitInfo{"1.2"});
    EXPECT_EQ(m.sdkInfo().version, "1.2");
    EXPECT_TRUE(log->Contains("Facebook Analystic加载失败"));
    // Rules out that the success message was logged as well as the failure.
    EXPECT_FALSE(log->Contains("加载成功"));
    EXPECT_EQ(appEvents.activations, 0);
    m.PlayerLevel(2);
    EXPECT_EQ(appEvents.events.size(), 1u);
}

TEST_F(AnalyticsTest, CheckNewUserSendsTheRegistrationEventThroughTheAppEvents) {
    SDKBinding& b = StartWithShippedConfig();
    appEvents.events.clear();
    EXPECT_TRUE(b.checkNewUser());
    // The second call also answers true but sends nothing, so the result does not tell whether an
    // event went out.
    EXPECT_TRUE(b.checkNewUser());
    ASSERT_EQ(appEvents.events.size(), 1u);
    EXPECT_EQ(Describe(appEvents.events[0]), "um_user_register{}");
}

TEST_F(AnalyticsTest, MyLudometerStartsTheGameAnalyticsAfterTheTrackingAnswer) {
    using Answer = GameAnalyticsPackage::TrackingAnswer;
    struct Case {
        const char* what;
        bool iPhone;
        // Empty only for the case that is not an iPhone, which leaves the loop body before the
        // answer is read.
        std::optional<Answer> answer;
    };
    const Case cases[] = {
        {"not an iPhone: at once", false, std::nullopt},
        {"iPhone, not determined", true, Answer::NotDetermined},
        {"iPhone, restricted", true, Answer::Restricted},
        {"iPhone, denied", true, Answer::Denied},
        {"iPhone, authorised", true, Answer::Authorized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigns into the same object, because the fake refers to it: the counters restart and an
        // old pending answer is dropped.
        gameAnalytics = GameAnalyticsRecord{};
        PhoneServices::SetApp(std::make_unique<FixedApp>(c.iPhone));
        // Components of earlier cases are not destroyed in this loop, so the exact counts below
        // also show that they do not ask or initialise again.
        MyLudometer& m = world->CreateObject("MyLudometer").AddComponent<MyLudometer>();
        EXPECT_EQ(m.Object().Scene(), SceneKind::Persistent);
        EXPECT_EQ(gameAnalytics.initializeCalls, 0) << "nothing before the first frame";
        Step();
        if (!c.iPhone) {
            EXPECT_EQ(gameAnalytics.requests, 0);
            EXPECT_EQ(gameAnalytics.initializeCalls, 1);
            continue;
        }
        EXPECT_EQ(gameAnalytics.requests, 1);
        EXPECT_EQ(gameAnalytics.initializeCalls, 0) << "not before the user answered";
        // Further frames without an answer must not start the package.
        Step(3);
        EXPECT_EQ(gameAnalytics.initializeCalls, 0);
        ASSERT_TRUE(gameAnalytics.pendingAnswer);
        // Any of the four answers starts it, a denial included, and it does so inside the callback
        // without another frame.
        gameAnalytics.pendingAnswer(*c.answer);
        EXPECT_EQ(gameAnalytics.initializeCalls, 1);
    }
}

} // namespace
