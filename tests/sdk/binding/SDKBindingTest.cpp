/*
 * Checks the facade from outside: the tests write a configuration, register fake or failing
 * adapter classes, add an SDKBinding to a world and compare its answers with the journal, the log
 * or the settings. Order matters, because start-up reads the configuration, looks up classes by
 * name and calls hooks while the component is being added, so these must be ready before Start().
 * The binding, the loom, the class registry, the settings store and the journal are shared by the
 * whole process. The fixture therefore prepares them for each test, and tests that loop over
 * start-ups repeat part of that by hand.
 */
#include "sdk/binding/SDKBinding.h"
#include "platform/core/Paths.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/core/SDKFactory.h"
#include "sdk/core/UFThreadLoom.h"
#include "tests/sdk/binding/FakeAdapters.h"
#include "tests/support/TestWorld.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <stdexcept>

using namespace platform;
using fakes::Journal;

namespace {

// A world with a private configuration folder, a private settings store and
// recording adapters registered under the class names a test selects.
class BindingTest : public testing_support::WorldTest {
protected:
    BindingTest() : savedAssets(Paths::AssetsDir()) {
        Paths::SetAssetsDir(assets.Path());
        SettingsStore::SetCurrent(std::make_unique<SettingsStore>(dataDir.Path() / "settings.sqlite"));
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        Journal().clear();
    }
    // The world is destroyed first, while the classes, statics and settings its components may use
    // are still there. The temporary assets folder is a member, so it outlives the restoring of
    // the path.
    ~BindingTest() override {
        world.reset();
        for (const auto& n : registered)
            SDKFactory::Unregister(n);
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        SettingsStore::SetCurrent(nullptr);
        Paths::SetAssetsDir(savedAssets);
    }
    // Makes C available under the given name and notes the name for removal in the destructor. One
    // class may take several names. Call it before Start(), which is when the adapters are
    // created.
    template <class C>
    void Register(const std::string& className) {
        SDKFactory::RegisterClass<C>(className);
        registered.push_back(className);
    }
    // Selects services by name: {"Admob", banner, inter, video}.
    struct Pick {
        std::string name;
        bool banner = true, inter = true, video = true;
    };
    // Replaces SDKConfig.json with the given services in the given order. Names go into the JSON
    // unescaped, so they must hold no quotes or backslashes. {"Admob", false} writes
    // "bannerSelected":false and leaves the other two flags true.
    void Configure(const std::vector<Pick>& picks) {
        std::string all;
        for (const auto& p : picks) {
            if (!all.empty()) all += ",";
            all += R"({"sdkName":")" + p.name + R"(","selected":true,"bannerSelected":)" +
                   (p.banner ? "true" : "false") + R"(,"interSelected":)" + (p.inter ? "true" : "false") +
                   R"(,"videoSelected":)" + (p.video ? "true" : "false") + "}";
        }
        // An output stream does not create folders, so they are made first; existing ones are left
        // as they are. The temporary stream closes at the end of its statement, so the file is
        // complete before Start() reads it.
        std::filesystem::create_directories(assets.Path() / "resources" / "Configs");
        std::ofstream(assets.Path() / "resources" / "Configs" / "SDKConfig.json")
            << R"({"allState":[)" << all << "]}";
    }
    // Start-up runs inside AddComponent: tests look at the adapters and the journal straight after
    // this call, without stepping the world. The world owns the returned binding, so the reference
    // ends with it.
    SDKBinding& Start() {
        SDKBinding& b = world->CreateObject("Boot").AddComponent<SDKBinding>();
        return b;
    }
    int JournalCount(const std::string& entry) const {
        return static_cast<int>(std::count(Journal().begin(), Journal().end(), entry));
    }

    testing_support::TempDir assets;
    std::filesystem::path savedAssets;
    std::vector<std::string> registered;
};

// Nothing is configured or registered here, so every slot is empty. The calls run while the table
// is built, and the loop after it only looks at the stored answers.
TEST_F(BindingTest, WithoutAdaptersEveryOperationAnswersFalse) {
    SDKBinding& b = Start();
    const auto cb = [](bool) {};
    const std::pair<const char*, bool> answers[] = {
        {"PlayVideo", b.PlayVideo(cb)},
        {"PlayVideo args", b.PlayVideo(cb, "x")},
        {"PlayInter", b.PlayInter(cb)},
        {"PlayInter args", b.PlayInter(cb, "x")},
        {"ShowBanner", b.ShowBanner()},
        {"VideoIsAvaliable", b.VideoIsAvaliable()},
        {"InterIsAvaliable", b.InterIsAvaliable()},
        {"BannerIsAvaliable", b.BannerIsAvaliable()},
        {"BannerIsShowing", b.BannerIsShowing()},
        {"Share", b.Share(ShareContentType::LocalImage, cb)},
        {"ShowLeaderBoard", b.ShowLeaderBoard()},
        {"SubmitScores", b.SubmitScores("board", 5)},
        {"ShowFeedback", b.ShowFeedback()},
        {"GetUnreadCount", b.GetUnreadCount([](int) {})},
        {"Analystic_Payment", b.Analystic_Payment(1.0, 2, 3)},
        {"Analystic_Payment product", b.Analystic_Payment(1.0, "p", 1, 2.0, 3)},
        {"Analystic_BuyItem", b.Analystic_BuyItem("i", 1, 1.0)},
        {"Analystic_UseItem", b.Analystic_UseItem("i", 1, 1.0)},
        {"Analystic_BonusCount", b.Analystic_BonusCount(1, 2)},
        {"Analystic_PlayerLevel", b.Analystic_PlayerLevel(7)},
        {"Analystic_StartLevel", b.Analystic_StartLevel("3")},
        {"Analystic_FinishLevel", b.Analystic_FinishLevel("3")},
        {"Analystic_FailLevel", b.Analystic_FailLevel("3")},
        {"Analystic_OpenPage", b.Analystic_OpenPage("p")},
        {"Analystic_EventCount", b.Analystic_EventCount("e")},
        {"Analystic_EventCount label", b.Analystic_EventCount("e", "l")},
        {"Analystic_EventCount values", b.Analystic_EventCount("e", SDKEventValues{{"k", 1LL}})},
        {"isNotchScreen", b.isNotchScreen()},
        {"AlreadyReview", b.AlreadyReview()},
    };
    for (auto [what, answer] : answers)
        EXPECT_FALSE(answer) << what;
    b.HideBanner(); // does nothing, and does not fail
    // Forwarders without the online services: defaults, and the rating calls still answer true.
    EXPECT_EQ(b.GetParam(3, "fallback"), "fallback");
    EXPECT_EQ(b.GetParam_Int(3, 42), 42);
    EXPECT_TRUE(b.Review(cb));
    EXPECT_TRUE(b.ReviewInApp());
    // No hook is set, so the callback must stay uncalled; it fails the test if it runs.
    b.GetServerTime([](bool, const std::string&) { ADD_FAILURE() << "nothing should answer"; });
    EXPECT_TRUE(Journal().empty());
}

// Fixes the start-up sequence for both outcomes of the register call: a failure skips the login,
// but the adapters still start.
TEST_F(BindingTest, StartUpOrderLoomServiceRateUsRegisterThenLoginThenAdapters) {
    Register<fakes::FakeAnalytics>("UmengSDKManager");
    Configure({{"Umeng"}});
    for (bool registerSucceeds : {true, false}) {
        SCOPED_TRACE(registerSucceeds ? "register succeeds" : "register fails");
        // Each pass gets a fresh world and fresh statics, so that its binding starts as the first
        // one. The configuration file and the registered class serve both passes.
        world = std::make_unique<World>();
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        Journal().clear();
        // The hooks have to be set before Start(), which calls them. Register and login answer
        // inside the call, so the whole chain is finished when Start() returns.
        auto& hooks = SDKBinding::Hooks();
        // The entry itself records whether the loom exists at that moment, which a check after
        // start-up could not show.
        hooks.createService = [] {
            Journal().push_back(UFThreadLoom::Current() ? "service (loom ready)" : "service (no loom)");
        };
        hooks.createRateUs = [] { Journal().push_back("rateUs"); };
        hooks.startRegister = [registerSucceeds](ResultCallback cb) {
            Journal().push_back("register");
            cb(registerSucceeds, "reply");
        };
        hooks.loginWithGuest = [](ResultCallback cb) {
            Journal().push_back("login");
            cb(true, "");
        };
        SDKBinding& b = Start();
        // A successful register gives five entries and a failed one four. The last has empty
        // parentheses because the fake prints the version and the configuration names none.
        std::vector<std::string> expected{"service (loom ready)", "rateUs", "register"};
        if (registerSucceeds) expected.push_back("login");
        expected.push_back("UmengSDKManager.Initial()");
        EXPECT_EQ(Journal(), expected);

        UFThreadLoom* loom = UFThreadLoom::Current();
        ASSERT_NE(loom, nullptr);
        EXPECT_EQ(loom->Object().Name(), "UFThreadLoom");
        EXPECT_EQ(loom->Object().Scene(), SceneKind::Persistent);
        EXPECT_EQ(b.Object().Scene(), SceneKind::Persistent);
        EXPECT_EQ(SDKBinding::Instance(), &b);
        EXPECT_EQ(world->Find("UmengSDKManager")->Scene(), SceneKind::Persistent);
    }
}

TEST_F(BindingTest, AdditionDataAppearsTwoSecondsAfterStartUp) {
    SDKBinding& b = Start();
    const double start = world->Time().time;
    EXPECT_FALSE(b.additionData.has_value());
    // Steps the world by 0.1 s at a time, about twenty steps, and expects the data no later than
    // the 2 s mark. The 5 s bound ends the loop if it never comes.
    while (!b.additionData && world->Time().time < start + 5.0) {
        EXPECT_LT(world->Time().time, start + 2.0) << "still empty after 2 s";
        Step(1, 0.1f);
    }
    ASSERT_TRUE(b.additionData.has_value());
    EXPECT_GE(world->Time().time + 1e-9, start + 2.0);
    EXPECT_FALSE(b.additionData->verifyMode);
    EXPECT_EQ(b.additionData->interCount, 0);
}

TEST_F(BindingTest, AdSlotsFollowTheSelectionAndTheEnumOrder) {
    struct Case {
        const char* what;
        std::vector<Pick> picks;
        std::vector<std::string> classes; // registered banner classes
        const char* bannerOwner;          // null: slot empty
        bool interCreated;
    };
    // The two-network cases list the services in opposite orders, yet Admob decides each time: the
    // configuration order has no say. In the second case IronSource does have a banner class, but
    // the slot goes to the later Admob, whose class is missing, and so stays empty.
    const Case cases[] = {
        {"two networks: the later in enum order owns the banner",
         {{"Admob"}, {"IronSource"}},
         {"IronSourceBannerSDKManager", "AdmobBannerSDKManager"},
         "AdmobBannerSDKManager",
         true},
        {"the later one's banner class is missing: the slot is empty",
         {{"IronSource"}, {"Admob"}},
         {"IronSourceBannerSDKManager"},
         nullptr,
         true},
        {"banner off: no banner is made",
         {{"Admob", false, true, true}},
         {"AdmobBannerSDKManager"},
         nullptr,
         true},
        {"interstitial off",
         {{"Admob", true, false, true}},
         {"AdmobBannerSDKManager"},
         "AdmobBannerSDKManager",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_unique<World>();
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        // Names from the previous case have to go: AdmobBannerSDKManager left over from the first
        // case would fill the slot that the second expects to be empty.
        for (const auto& n : registered)
            SDKFactory::Unregister(n);
        registered.clear();
        Journal().clear();
        for (const auto& cls : c.classes)
            Register<fakes::FakeBanner>(cls);
        Register<fakes::FakeInter>("AdmobInterSDKManager");
        Register<fakes::FakeVideo>("AdmobVideoSDKManager");
        Configure(c.picks);
        SDKBinding& b = Start();

        // All banners made are set ready, those outside the slot too, so the answers below depend
        // on the slot and not on availability.
        auto banners = world->FindObjectsOfType<fakes::FakeBanner>();
        for (auto* banner : banners)
            banner->ready = true;
        EXPECT_EQ(b.BannerIsAvaliable(), c.bannerOwner != nullptr);
        EXPECT_EQ(b.ShowBanner(), c.bannerOwner != nullptr);
        if (c.bannerOwner) {
            EXPECT_EQ(JournalCount(std::string(c.bannerOwner) + ".ShowBanner()"), 1);
            // Every banner made starts hidden at position 1.
            EXPECT_EQ(JournalCount(std::string(c.bannerOwner) + ".Initial(1)"), 1);
            EXPECT_EQ(JournalCount(std::string(c.bannerOwner) + ".HideBanner()"), 1);
        }
        EXPECT_EQ(b.InterIsAvaliable(), c.interCreated);
        EXPECT_EQ(b.PlayInter([](bool) {}, "args"), c.interCreated);
        EXPECT_TRUE(b.PlayVideo([](bool) {}));
        EXPECT_EQ(JournalCount("AdmobVideoSDKManager.PlayVideo(1)"), 1);
    }
}

// An unready banner makes the facade answer false without calling the adapter's ShowBanner at all,
// which the count of 0 confirms.
TEST_F(BindingTest, ShowBannerAsksWhetherOneIsReadyFirst) {
    Register<fakes::FakeBanner>("AdmobBannerSDKManager");
    Configure({{"Admob"}});
    SDKBinding& b = Start();
    auto* banner = world->FindObjectOfType<fakes::FakeBanner>();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(b.ShowBanner());
    EXPECT_EQ(JournalCount("AdmobBannerSDKManager.ShowBanner()"), 0);
    EXPECT_FALSE(b.BannerIsShowing());
    banner->ready = true;
    EXPECT_TRUE(b.ShowBanner());
    EXPECT_TRUE(b.BannerIsShowing());
    b.HideBanner();
    EXPECT_FALSE(b.BannerIsShowing());
}

TEST_F(BindingTest, AdEventsReachTheSubscriberThenTheLog) {
    Register<fakes::FakeBanner>("AdmobBannerSDKManager");
    Register<fakes::FakeInter>("AdmobInterSDKManager");
    Register<fakes::FakeVideo>("AdmobVideoSDKManager");
    Configure({{"Admob"}});
    SDKBinding& b = Start();
    std::vector<std::string> heard;
    // The order is checked from inside the callback, because once the event has been handled both
    // the call and the log line exist and their order can no longer be seen.
    b.onBannerEvent = [&](BannerEventType t, bool s) {
        heard.push_back(EventTypeName(t) + (s ? "+" : "-"));
        EXPECT_FALSE(log->Contains("OnBannerShow  False")) << "the subscriber hears it before the log line";
    };
    b.onVideoEvent = [&](VideoEventType t, bool s) { heard.push_back(EventTypeName(t) + (s ? "+" : "-")); };
    // The flag becomes + or - in `heard`, and True or False after two spaces in the log:
    // (OnBannerShow, false) gives "OnBannerShow-" and "OnBannerShow  False".
    world->FindObjectOfType<fakes::FakeBanner>()->events.Invoke(BannerEventType::OnBannerShow, false);
    world->FindObjectOfType<fakes::FakeVideo>()->events.Invoke(VideoEventType::OnVideoClose, true);
    // No interstitial subscriber: the line is still logged.
    world->FindObjectOfType<fakes::FakeInter>()->events.Invoke(InterEventType::OnInterPlay, true);
    EXPECT_EQ(heard, (std::vector<std::string>{"OnBannerShow-", "OnVideoClose+"}));
    EXPECT_TRUE(log->Contains("OnBannerShow  False", LogLevel::Info));
    EXPECT_TRUE(log->Contains("OnVideoClose  True", LogLevel::Info));
    EXPECT_TRUE(log->Contains("OnInterPlay  True", LogLevel::Info));
}

TEST_F(BindingTest, OtherSlotsForwardWithTheirArguments) {
    Register<fakes::FakeShare>("ShareSDKManager");
    Register<fakes::FakeFeedback>("AliFeedbackSDKManager");
    Register<fakes::FakeLeaderboard>("GameCenterSDKManager");
    Configure({{"Share"}, {"AliFeedback"}, {"GameCenter"}});
    SDKBinding& b = Start();
    Journal().clear();
    EXPECT_TRUE(b.Share(ShareContentType::LocalImage, [](bool) {}));
    EXPECT_TRUE(b.ShowFeedback());
    EXPECT_TRUE(b.GetUnreadCount([](int) {}));
    EXPECT_TRUE(b.ShowLeaderBoard());
    // 9000000000 does not fit in 32 bits, so a narrowing on the way would change the recorded
    // score.
    EXPECT_TRUE(b.SubmitScores("board", 9000000000LL));
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "ShareSDKManager.Share(1,0)", // the callback first, then the content type
                             "AliFeedbackSDKManager.ShowFeedback()",
                             "AliFeedbackSDKManager.getUnreadCount(1)",
                             "GameCenterSDKManager.ShowLeaderBoard()",
                             "GameCenterSDKManager.SubmitScores(board,9000000000)",
                         }));
}

// The two failures differ: ShareSDKManager is registered but has no share interface, which is an
// error in the log, while the unregistered AliFeedbackSDKManager is passed over without a message.
TEST_F(BindingTest, AWrongOrMissingAdapterClassLeavesItsSlotEmpty) {
    Register<fakes::NotAnAdapter>("ShareSDKManager");
    Configure({{"Share"}, {"AliFeedback"}});
    SDKBinding& b = Start();
    EXPECT_FALSE(b.Share(ShareContentType::LocalImage, [](bool) {}));
    EXPECT_FALSE(b.ShowFeedback());
    EXPECT_TRUE(log->Contains("创建Vireo实例失败，请检查脚本名:ShareSDKManager", LogLevel::Error));
    EXPECT_FALSE(log->Contains("AliFeedbackSDKManager"));
}

TEST_F(BindingTest, AnalyticsFanOutReachesEveryAdapterInOrder) {
    Register<fakes::FakeAnalytics>("UmengSDKManager");
    Register<fakes::FakeAnalytics>("FlurrySDKManager");
    Configure({{"Flurry"}, {"Umeng"}});
    SDKBinding& b = Start();
    // Umeng comes first although the configuration lists it second.
    EXPECT_EQ(b.AnalyticsNames(), (std::vector<std::string>{"Umeng", "Flurry"}));
    struct Case {
        const char* what;
        // Held as a function so that the call runs inside the loop, after the journal has been
        // cleared.
        std::function<bool()> call;
        const char* entry; // what each adapter records, after "<name>."
    };
    const Case cases[] = {
        {"payment: currency as double", [&] { return b.Analystic_Payment(9.99, 2, 1); }, "Payment(9.99,2,1)"},
        {"product payment", [&] { return b.Analystic_Payment(1.5, "gem", 3, 0.5, 2); },
         "Payment(1.5,gem,3,0.5,2)"},
        {"buy", [&] { return b.Analystic_BuyItem("gun", 2, 1.25); }, "BuyItem(gun,2,1.25)"},
        {"use", [&] { return b.Analystic_UseItem("gun", 1, 0); }, "UseItem(gun,1,0)"},
        {"bonus", [&] { return b.Analystic_BonusCount(50, 4); }, "BonusCount(50,4)"},
        {"level", [&] { return b.Analystic_PlayerLevel(7); }, "PlayerLevel(7)"},
        {"start", [&] { return b.Analystic_StartLevel("3"); }, "StartLevel(3)"},
        {"finish", [&] { return b.Analystic_FinishLevel("3"); }, "FinishLevel(3)"},
        {"fail", [&] { return b.Analystic_FailLevel("3"); }, "FailLevel(3)"},
        {"page", [&] { return b.Analystic_OpenPage("shop"); }, "OpenPage(shop)"},
        {"event", [&] { return b.Analystic_EventCount("e1"); }, "EventCount(e1)"},
        {"event label", [&] { return b.Analystic_EventCount("e2", "lbl"); }, "EventCount(e2,lbl)"},
        {"event values",
         [&] {
             return b.Analystic_EventCount("e3", SDKEventValues{{"a", 1LL}, {"b", 2.0}});
         },
         "EventCount(e3,2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal().clear();
        EXPECT_TRUE(c.call());
        EXPECT_EQ(Journal(), (std::vector<std::string>{std::string("UmengSDKManager.") + c.entry,
                                                       std::string("FlurrySDKManager.") + c.entry}));
    }
}

// Keeps the currency exactly as the adapter's parameter received it.
class CurrencyProbe : public fakes::FakeAnalytics {
    GIANTS_COMPONENT(CurrencyProbe)
public:
    // Static because the factory creates the object and the test reads the value through the
    // class; -1 would mean that Payment was not reached.
    static inline double seen = -1;
    // Overriding one overload hides the other Payment by name in this class, but calls through
    // IAnalysticManager still reach both.
    void Payment(double, double currency, int) override { seen = currency; }
};

TEST_F(BindingTest, PaymentCurrencyReachesTheAdapterAsADouble) {
    Register<CurrencyProbe>("UmengSDKManager");
    Configure({{"Umeng"}});
    EXPECT_TRUE(Start().Analystic_Payment(9.99, 2, 1));
    EXPECT_DOUBLE_EQ(CurrencyProbe::seen, 2.0);
}

// An analytics adapter that fails on every level event.
class ThrowingAnalytics : public fakes::FakeAnalytics {
    GIANTS_COMPONENT(ThrowingAnalytics)
public:
    void PlayerLevel(int) override { throw std::runtime_error("adapter broke"); }
};
// A share adapter that fails.
class ThrowingShare : public fakes::FakeShare {
    GIANTS_COMPONENT(ThrowingShare)
public:
    void Share(std::function<void(bool)>, ShareContentType) override {
        throw std::runtime_error("share broke");
    }
};

// An analytics adapter that cannot start.
class FailingStart : public fakes::FakeAnalytics {
    GIANTS_COMPONENT(FailingStart)
public:
    void Initial(const SDKUnitInfo&) override { throw std::runtime_error("no network"); }
};

// The adapter that throws in Initial is left out of the fan-out list, so only Flurry is named. The
// exception text appears once in the log, and the binding stays the current instance.
TEST_F(BindingTest, AnAdapterThatFailsToStartIsReportedAndStartUpGoesOn) {
    Register<FailingStart>("UmengSDKManager");
    Register<fakes::FakeAnalytics>("FlurrySDKManager");
    Configure({{"Umeng"}, {"Flurry"}});
    SDKBinding& b = Start();
    EXPECT_EQ(b.AnalyticsNames(), (std::vector<std::string>{"Flurry"}));
    EXPECT_EQ(log->Count("no network"), 1);
    EXPECT_EQ(SDKBinding::Instance(), &b);
}

// Umeng comes before Flurry in the fan-out, so the Flurry entry can appear only if the exception
// was caught for that one adapter and not around the whole loop.
TEST_F(BindingTest, AFailingAdapterIsLoggedAndDoesNotReachTheCaller) {
    Register<ThrowingAnalytics>("UmengSDKManager");
    Register<fakes::FakeAnalytics>("FlurrySDKManager");
    Register<ThrowingShare>("ShareSDKManager");
    Configure({{"Umeng"}, {"Flurry"}, {"Share"}});
    SDKBinding& b = Start();
    Journal().clear();
    // The fan-out goes on to the adapters after the failing one.
    EXPECT_TRUE(b.Analystic_PlayerLevel(3));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"FlurrySDKManager.PlayerLevel(3)"}));
    EXPECT_TRUE(log->Contains("Umeng", LogLevel::Error));
    EXPECT_TRUE(log->Contains("adapter broke", LogLevel::Error));
    // A single-slot operation whose adapter failed answers false.
    EXPECT_FALSE(b.Share(ShareContentType::LocalImage, [](bool) {}));
    EXPECT_TRUE(log->Contains("share broke", LogLevel::Error));
}

// Replaces the forwarding hooks with recorders and small formulas. The rank is not a parameter of
// the facade calls: the facade adds "normal" itself.
TEST_F(BindingTest, ForwardersReachTheOnlineServicesWithTheRankNormal) {
    auto& hooks = SDKBinding::Hooks();
    std::vector<std::string> calls;
    hooks.uploadRankInfo = [&](const std::string& n, int h, float s, const std::string& rank) {
        // std::to_string prints a float with six decimals, so 11.2f becomes 11.200000.
        calls.push_back("upload " + n + " " + std::to_string(h) + " " + std::to_string(s) + " " + rank);
    };
    hooks.TodayRank = [&](ResultCallback cb, const std::string& rank) {
        calls.push_back("today " + rank);
        cb(true, "t");
    };
    hooks.TotalRank = [&](ResultCallback cb, const std::string& rank) {
        calls.push_back("total " + rank);
        cb(false, "");
    };
    hooks.getServerTime = [&](ResultCallback cb) { cb(true, "123"); };
    hooks.GetParam = [&](int t, const std::string& d) { return "p" + std::to_string(t) + d; };
    hooks.GetParam_Int = [&](int t, int d) { return t * 100 + d; };
    hooks.Review = [&](std::function<void(bool)> cb) {
        calls.push_back(std::string("review ") + (cb ? "cb" : "none"));
    };
    hooks.RateInApp = [&] { calls.push_back("rateInApp"); };
    hooks.isNotchScreen = [] { return true; };
    SDKBinding& b = Start();
    b.uploadScore("DEBUG", 1, 11.2f);
    std::vector<std::string> replies;
    // A bool goes through std::to_string as an int, so replies begin with 1 or 0: true with "123"
    // gives "1123", and false with an empty text gives "0".
    b.todayRankInfo([&](bool ok, const std::string& t) { replies.push_back(std::to_string(ok) + t); });
    b.totalRankInfo([&](bool ok, const std::string& t) { replies.push_back(std::to_string(ok) + t); });
    b.GetServerTime([&](bool ok, const std::string& t) { replies.push_back(std::to_string(ok) + t); });
    EXPECT_TRUE(b.Review([](bool) {}));
    EXPECT_TRUE(b.ReviewInApp());
    EXPECT_EQ(calls, (std::vector<std::string>{"upload DEBUG 1 11.200000 normal", "today normal",
                                               "total normal", "review cb", "rateInApp"}));
    EXPECT_EQ(replies, (std::vector<std::string>{"1t", "0", "1123"}));
    EXPECT_EQ(b.GetParam(2, "x"), "p2x");
    EXPECT_EQ(b.GetParam_Int(3, 4), 304);
    // An enum class does not convert to int by itself, so the facade must accept it and pass on
    // its value: Fourth gives "p3y", and First gives 0 * 100 + 7 = 7.
    enum class ParamKind : int { First = 0, Fourth = 3 };
    EXPECT_EQ(b.GetParam(ParamKind::Fourth, "y"), "p3y");
    EXPECT_EQ(b.GetParam_Int(ParamKind::First, 7), 7);
    EXPECT_TRUE(b.isNotchScreen());
    // AlreadyReview depends on this setting: it answers false in a fresh store, as in the first
    // test, and true once the key holds 1.
    Settings().SetInt("_KORVA_RATE_US_", 1);
    EXPECT_TRUE(b.AlreadyReview());
}

// Gives 12:00 local time as a time_point. The tm fields count years from 1900 and months from 0,
// so (2026, 3, 9) is stored as 126, 2 and 9; -1 lets mktime work out whether summer time applies.
// Noon leaves room to add 11 hours on the same date.
std::chrono::system_clock::time_point LocalNoon(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// The stored date decides: none yet, or the same as today, means a new user, and an earlier one
// does not. The register event goes out just on the call that first stores the date.
TEST_F(BindingTest, CheckNewUserIsTrueOnTheFirstDayOnly) {
    Register<fakes::FakeAnalytics>("UmengSDKManager");
    Configure({{"Umeng"}});
    SDKBinding& b = Start();
    Journal().clear();
    auto now = LocalNoon(2026, 3, 9);
    // The clock captures `now` by reference, so the later changes to it move the facade's time
    // without another SetClock.
    SDKBinding::SetClock([&] { return now; });
    EXPECT_TRUE(b.checkNewUser());
    EXPECT_EQ(Settings().GetString("KXNewUser"), "20260309");
    now += std::chrono::hours(11); // 23:00, the same day
    EXPECT_TRUE(b.checkNewUser());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"UmengSDKManager.EventCount(um_user_register)"}));
    now = LocalNoon(2026, 3, 10);
    EXPECT_FALSE(b.checkNewUser());
    EXPECT_EQ(Journal().size(), 1u);
    // The first date stays in the settings, so the user does not become new again on a later day.
    EXPECT_EQ(Settings().GetString("KXNewUser"), "20260309");
}

// The first binding is persistent, so loading the scene again puts a second one beside it. The
// second has to give way before it creates a service, a loom or adapters.
TEST_F(BindingTest, ASecondBindingRemovesItselfAndMakesNoSecondSetOfAdapters) {
    Register<fakes::FakeAnalytics>("UmengSDKManager");
    Configure({{"Umeng"}});
    int serviceCreations = 0;
    SDKBinding::Hooks().createService = [&] { ++serviceCreations; };
    world->RegisterScene("Reloaded", [](World& w) { w.CreateObject("Boot").AddComponent<SDKBinding>(); });
    world->LoadScene("Reloaded");
    SDKBinding* first = SDKBinding::Instance();
    ASSERT_NE(first, nullptr);
    world->LoadScene("Reloaded");
    // Two frames pass before counting, so that a removal put off to the end of a frame has taken
    // effect.
    Step(2);
    auto bindings = world->FindObjectsOfType<SDKBinding>();
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0], first);
    EXPECT_EQ(SDKBinding::Instance(), first);
    EXPECT_EQ(world->FindObjectsOfType<fakes::FakeAnalytics>().size(), 1u);
    EXPECT_EQ(world->FindObjectsOfType<UFThreadLoom>().size(), 1u);
    EXPECT_EQ(serviceCreations, 1);
    EXPECT_EQ(JournalCount("UmengSDKManager.Initial()"), 1);
}

// The JSON breaks off inside the first entry, so Umeng is not made although its class is
// registered. The loom and the service do not depend on the configuration and are still created.
TEST_F(BindingTest, AnInvalidConfigurationStartsWithTheCommonObjectsAndNoAdapter) {
    Register<fakes::FakeAnalytics>("UmengSDKManager");
    std::filesystem::create_directories(assets.Path() / "resources" / "Configs");
    std::ofstream(assets.Path() / "resources" / "Configs" / "SDKConfig.json")
        << R"({"allState":[{"sdkName":"Umeng",)";
    int serviceCreations = 0;
    SDKBinding::Hooks().createService = [&] { ++serviceCreations; };
    SDKBinding& b = Start();
    EXPECT_EQ(serviceCreations, 1);
    EXPECT_NE(UFThreadLoom::Current(), nullptr);
    EXPECT_FALSE(b.Analystic_EventCount("e"));
    EXPECT_EQ(log->Count("Configs/SDKConfig"), 1);
}

} // namespace
