// The debug console: its layout from the screen width, the grid opened,
// hidden and pressed through scripted presses, what its buttons log, and the
// coffee seller's price calculators.

#include "sdk/test/TestSDK.h"

#include "platform/app/ScriptControls.h"
#include "platform/core/Paths.h"
#include "platform/render/Screen.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/binding/SDKBinding.h"
#include "sdk/core/UFThreadLoom.h"
#include "tests/support/TestWorld.h"

#include <climits>
#include <filesystem>
#include <fstream>

using namespace platform;

namespace {

// Gives each test an empty assets directory, a new settings store and a fixed screen of 1080 by
// 1920. The console, binding, loom and scripted controls keep static state, so they are reset both
// before and after a test.
class ConsoleTest : public testing_support::WorldTest {
protected:
    ConsoleTest() : savedAssets(Paths::AssetsDir()) {
        // No configuration file: the facade has no adapter of any kind.
        Paths::SetAssetsDir(assets.Path());
        // The store lives in a temporary directory, so the levels and prices one test writes are
        // not there for the next.
        SettingsStore::SetCurrent(std::make_unique<SettingsStore>(dataDir.Path() / "settings.sqlite"));
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        TestSDK::ResetForTesting();
        ScriptControls::Clear();
        Screen::SetSize(1080, 1920);
    }
    ~ConsoleTest() override {
        // The world goes first, so its components are destroyed while the settings and static
        // state they may use are still in place.
        world.reset();
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        TestSDK::ResetForTesting();
        ScriptControls::Clear();
        SettingsStore::SetCurrent(nullptr);
        Paths::SetAssetsDir(savedAssets);
    }
    TestSDK& Start() {
        TestSDK& c = world->CreateObject("TestSDK").AddComponent<TestSDK>();
        // Two frames let the console start and draw, so its controls are known before a test asks
        // about them.
        Step(2);
        return c;
    }
    /// A scripted press, acted on in the next frame's GUI pass.
    ScriptControls::PressResult Press(const std::string& name) {
        // The result is taken before the step: Queued means that the press was accepted, and its
        // effect shows only after the frame below.
        const auto r = ScriptControls::Press(name);
        Step();
        return r;
    }

    testing_support::TempDir assets;
    std::filesystem::path savedAssets;
};

// The layout at start: margins of coef (0.04) x the portrait width, gaps of
// 0.4 x the margin, buttons as wide as six columns allow (at most 8 x the
// text size), rows from just below the HUD's top row; the size logged and shown.
TEST_F(ConsoleTest, TheLayoutComesFromTheScreenAndItsSizeIsLoggedAndShown) {
    struct Case {
        int w, h;
        float startX, startY, width, height, gap, text;
    };
    const Case cases[] = {
        // 1080 x 1920: the margins and gaps of coef 0.04 at full width; text at its largest, 28.
        {1080, 1920, 43.2f, 180.0f + 17.28f, 151.2f, 70.0f, 17.28f, 28.0f},
        // 540 x 960: text 15.12; six columns share what the margins leave.
        {540, 960, 21.6f, 90.0f + 8.64f, (540.0f - 43.2f - 43.2f) / 6.0f, 37.8f, 8.64f, 15.12f},
        // 1280 x 720: the portrait area is 405 wide: text at its smallest, buttons 8 x 14 wide.
        {1280, 720, 16.2f, 67.5f + 6.48f, 112.0f, 35.0f, 6.48f, 14.0f},
    };
    for (const Case& c : cases) {
        TestSDK::ResetForTesting();
        log->Clear();
        world = std::make_unique<World>();
        Screen::SetSize(c.w, c.h);
        Start();
        const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_NEAR(TestSDK::StartX(), c.startX, 1e-3f) << at;
        EXPECT_NEAR(TestSDK::StartY(), c.startY, 1e-3f) << at;
        EXPECT_NEAR(TestSDK::ButtonWidth(), c.width, 1e-3f) << at;
        EXPECT_NEAR(TestSDK::ButtonHeight(), c.height, 1e-3f) << at;
        EXPECT_NEAR(TestSDK::IntervalX(), c.gap, 1e-3f) << at;
        EXPECT_NEAR(TestSDK::IntervalY(), c.gap, 1e-3f) << at;
        EXPECT_NEAR(TestSDK::Layout().TextPixels(), c.text, 1e-3f) << at;
        const std::string size = "屏幕宽高：x：" + std::to_string(c.w) + "y:" + std::to_string(c.h);
        EXPECT_TRUE(log->Contains(size, LogLevel::Info)) << at;
        EXPECT_TRUE(log->Contains("屏幕比" + std::to_string(c.w / c.h), LogLevel::Info)) << at;
        EXPECT_EQ(world->FindObjectOfType<TestSDK>()->logLabel.text, size);
    }
}

// A resize lays the console out again at the next frame and shows the new size;
// frames without a change leave the label (a service's reply) alone.
TEST_F(ConsoleTest, AResizeLaysTheConsoleOutAgainAndShowsTheNewSize) {
    Screen::SetSize(540, 960);
    TestSDK& console = Start();
    ASSERT_EQ(console.logLabel.text, "屏幕宽高：x：540y:960");
    console.logLabel.text = "a reply";
    Step(3);
    EXPECT_EQ(console.logLabel.text, "a reply");
    EXPECT_EQ(log->Count("屏幕宽高"), 1);

    Screen::SetSize(1280, 720);
    Step();
    EXPECT_EQ(console.logLabel.text, "屏幕宽高：x：1280y:720");
    EXPECT_TRUE(log->Contains("屏幕比1", LogLevel::Info));
    EXPECT_EQ(TestSDK::Layout().ScreenWidth(), 1280);
    EXPECT_NEAR(TestSDK::ButtonWidth(), 112.0f, 1e-3f);
    // The switches' column stays against the right edge.
    const ConsoleRect open = TestSDK::Layout().Button(0, 9);
    EXPECT_NEAR(open.Right(), 1280.0f - TestSDK::StartX(), 1e-3f);
    Step(2);
    EXPECT_EQ(log->Count("屏幕宽高"), 2);
}

TEST_F(ConsoleTest, TheGridOpensClosesAndHidesForTheRestOfTheRun) {
    Start();
    // Closed: only the open button is drawn; the grid's buttons do not exist.
    EXPECT_TRUE(ScriptControls::IsVisible("测试"));
    // The same button answers to its label and to its place in the grid, so tests can press it by
    // either name.
    EXPECT_TRUE(ScriptControls::IsVisible("console-0-9"));
    // Unknown, because the grid has not been drawn yet in this run. Once it has been drawn and
    // closed again, the same press gives Hidden.
    EXPECT_EQ(Press("视频"), ScriptControls::PressResult::Unknown);
    EXPECT_FALSE(log->Contains("False"));

    EXPECT_EQ(Press("console-0-9"), ScriptControls::PressResult::Queued);
    EXPECT_TRUE(TestSDK::TestOpen());
    // The frame inside `Press` opened the grid; the next one draws it, and only then do its
    // buttons exist. Closing needs the same extra frame.
    Step();
    EXPECT_TRUE(ScriptControls::IsVisible("视频"));
    EXPECT_TRUE(ScriptControls::IsVisible("console-4-4"));

    EXPECT_EQ(Press("测试"), ScriptControls::PressResult::Queued);
    EXPECT_FALSE(TestSDK::TestOpen());
    Step();
    EXPECT_EQ(Press("视频"), ScriptControls::PressResult::Hidden);

    Press("测试");
    Step();
    EXPECT_EQ(Press("隐藏"), ScriptControls::PressResult::Queued);
    // Hiding also removes the open button, so no press can bring the console back until its static
    // state is reset.
    EXPECT_TRUE(TestSDK::Hidden());
    Step();
    EXPECT_FALSE(ScriptControls::IsVisible("测试"));
    EXPECT_EQ(Press("测试"), ScriptControls::PressResult::Hidden);
}

TEST_F(ConsoleTest, ButtonsWithoutAdaptersLogFalseAtErrorLevelAndSwitchesToggle) {
    Start();
    Press("测试");
    Step();
    struct Case {
        const char* control;
        int falses; // "False" lines it adds
    };
    const Case cases[] = {
        {"视频", 1},           {"插屏", 1},     {"显示banner", 1},  {"隐藏banner", 0},
        {"Feedback", 1},       {"Share", 1},    {"LeaderBoard", 1}, {"Show FB Banner", 1},
        {"Hide FB Banner", 0}, {"测试统计", 0}, {"广告统计", 0},    {"A/BTest", 0},
    };
    for (const Case& c : cases) {
        const int before = log->Count("False");
        EXPECT_EQ(Press(c.control), ScriptControls::PressResult::Queued) << c.control;
        EXPECT_EQ(log->Count("False") - before, c.falses) << c.control;
    }
    EXPECT_TRUE(log->Contains("False", LogLevel::Error));

    Press("跳过广告");
    Press("console-3-9");
    EXPECT_TRUE(TestSDK::SKIP_ADS);
    EXPECT_TRUE(TestSDK::USE_SDK_LOG);
    Press("跳过广告");
    EXPECT_FALSE(TestSDK::SKIP_ADS);
}

TEST_F(ConsoleTest, APressActsOnceAndNeverForAControlThatIsNotDrawn) {
    Start();
    Press("测试");
    EXPECT_TRUE(TestSDK::TestOpen());
    // A press that was kept instead of used up would toggle the grid five more times and leave it
    // closed.
    Step(5); // no press waiting: it stays open
    EXPECT_TRUE(TestSDK::TestOpen());
}

struct CurveCase {
    int level;
    double pAdd;
    double price;
};

TEST_F(ConsoleTest, TheSecondCalculatorFollowsTheStagesOfTheCurve) {
    TestSDK& c = Start();
    // Each price is the previous price plus the previous `pAdd`: 60 + 60 = 120 at level 2, and
    // 1440 + 3060 = 4500 at level 25. Level 24 carries a single large step, after which `pAdd`
    // drops to 180.
    const CurveCase cases[] = {{1, 60, 60}, {2, 60, 120}, {24, 3060, 1440}, {25, 180, 4500}};
    for (const CurveCase& k : cases) {
        const auto r = c.ResultCoffee2(k.level, 60);
        ASSERT_TRUE(r) << k.level;
        EXPECT_EQ(r->lv, k.level);
        EXPECT_DOUBLE_EQ(r->pAdd, k.pAdd) << k.level;
        EXPECT_DOUBLE_EQ(r->price, k.price) << k.level;
    }
    EXPECT_TRUE(log->Contains("lv:24_dlv:0_pAdd:3060_price:1440"));
    // Valid levels run from 1 to 749. One outside still walks and logs the whole curve, 749 lines,
    // and then returns an empty result.
    for (int outside : {0, 750}) {
        log->Clear();
        EXPECT_FALSE(c.ResultCoffee2(outside, 60)) << outside;
        EXPECT_EQ(log->Count("_dlv:"), 749) << outside;
    }
    EXPECT_DOUBLE_EQ(c.costUpgrade(0), 3.0);
    EXPECT_DOUBLE_EQ(c.costUpgrade(57), 84.0);
}

TEST_F(ConsoleTest, TheStoredCalculatorReadsDefaultsAndStoresOnlyWhenAsked) {
    TestSDK& c = Start();
    SettingsStore& store = SettingsStore::Current();
    // With no stored keys the seller starts at level 1 with price 60. Passing false must leave the
    // store untouched, so the next call starts from the same place.
    const CoffeeSeller first = c.ResultCoffee("cup", 60, false);
    EXPECT_EQ(first.lv, 1);
    EXPECT_DOUBLE_EQ(first.pAdd, 60);
    EXPECT_DOUBLE_EQ(first.price, 60);
    EXPECT_FALSE(store.HasKey("cup_price"));
    EXPECT_FALSE(store.HasKey("cup_level"));

    c.ResultCoffee("cup", 60, true);
    // What is stored is the next state, not the returned one: level 1 + 1 = 2 and price 60 + 60 =
    // 120.
    EXPECT_EQ(store.GetInt("cup_price"), 120);
    EXPECT_EQ(store.GetInt("cup_level"), 2);
}

TEST_F(ConsoleTest, MadeCoffeeSaturatesTheStoredPriceInsteadOfWrappingIt) {
    TestSDK& c = Start();
    c.madecoffee();
    SettingsStore& store = SettingsStore::Current();
    // Starting from level 1, the 749 upgrades end at level 750, with one log line for each. A line
    // shows the state before its upgrade, so the first has price 60 and the second 120.
    EXPECT_EQ(store.GetInt("柜台1/柜台2/经理_level"), 750);
    // The curve passes the 32-bit range long before level 749; the store keeps the largest value.
    EXPECT_EQ(store.GetInt("柜台1/柜台2/经理_price"), INT_MAX);
    EXPECT_EQ(log->Count("_upgrade:"), 749);
    EXPECT_TRUE(log->Contains("lv:1_pAdd:60_price:60_upgrade:3"));
    EXPECT_TRUE(log->Contains("lv:2_pAdd:60_price:120_upgrade:"));
}

TEST_F(ConsoleTest, UmengLogsTheResultThenRunsTheCalculator) {
    Start();
    Press("测试");
    Step();
    Press("Umeng");
    // The False comes from a binding without adapters, and it must not stop the calculator, whose
    // 749 lines follow.
    EXPECT_TRUE(log->Contains("False", LogLevel::Error));
    EXPECT_EQ(log->Count("_upgrade:"), 749);
}

TEST(ConsoleNumberTest, WritesNumbersInTheirShortestForm) {
    const std::pair<double, const char*> cases[] = {
        {60, "60"},
        {0.5, "0.5"},
        {-3060, "-3060"},
        {84, "84"},
        {1e15, "1E+15"},
        {1.5e20, "1.5E+20"},
        {123456789012345.0, "123456789012345"},
        {1e-5, "1E-05"},
        {0.0001, "0.0001"},
        {2147483647.0, "2147483647"},
        {3.0 * 28.0, "84"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ConsoleNumber(value), text) << value;
}

} // namespace
