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

class ConsoleTest : public testing_support::WorldTest {
protected:
    ConsoleTest() : savedAssets(Paths::AssetsDir()) {
        // No configuration file: the facade has no adapter of any kind.
        Paths::SetAssetsDir(assets.Path());
        SettingsStore::SetCurrent(std::make_unique<SettingsStore>(dataDir.Path() / "settings.sqlite"));
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        TestSDK::ResetForTesting();
        ScriptControls::Clear();
        Screen::SetSize(1080, 1920);
    }
    ~ConsoleTest() override {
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
        Step(2);
        return c;
    }
    /// A scripted press, acted on in the next frame's GUI pass.
    ScriptControls::PressResult Press(const std::string& name) {
        const auto r = ScriptControls::Press(name);
        Step();
        return r;
    }

    testing_support::TempDir assets;
    std::filesystem::path savedAssets;
};

TEST_F(ConsoleTest, LayoutComesFromTheScreenWidthWithSquareMargins) {
    Start();
    EXPECT_FLOAT_EQ(TestSDK::StartX(), 43.2f);
    EXPECT_FLOAT_EQ(TestSDK::StartY(), 43.2f);
    EXPECT_FLOAT_EQ(TestSDK::ButtonWidth(), 86.4f);
    EXPECT_FLOAT_EQ(TestSDK::ButtonHeight(), 51.84f);
    EXPECT_FLOAT_EQ(TestSDK::IntervalX(), 17.28f);
    EXPECT_TRUE(log->Contains("屏幕宽高：x：1080y:1920", LogLevel::Info));
    EXPECT_TRUE(log->Contains("屏幕比0", LogLevel::Info));
    EXPECT_EQ(world->FindObjectOfType<TestSDK>()->logLabel.text, "屏幕宽高：x：1080y:1920");
}

TEST_F(ConsoleTest, TheGridOpensClosesAndHidesForTheRestOfTheRun) {
    Start();
    // Closed: only the open button is drawn; the grid's buttons do not exist.
    EXPECT_TRUE(ScriptControls::IsVisible("测试"));
    EXPECT_TRUE(ScriptControls::IsVisible("console-0-9"));
    EXPECT_EQ(Press("视频"), ScriptControls::PressResult::Unknown);
    EXPECT_FALSE(log->Contains("False"));

    EXPECT_EQ(Press("console-0-9"), ScriptControls::PressResult::Queued);
    EXPECT_TRUE(TestSDK::TestOpen());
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
    const CurveCase cases[] = {{1, 60, 60}, {2, 60, 120}, {24, 3060, 1440}, {25, 180, 4500}};
    for (const CurveCase& k : cases) {
        const auto r = c.ResultCoffee2(k.level, 60);
        ASSERT_TRUE(r) << k.level;
        EXPECT_EQ(r->lv, k.level);
        EXPECT_DOUBLE_EQ(r->pAdd, k.pAdd) << k.level;
        EXPECT_DOUBLE_EQ(r->price, k.price) << k.level;
    }
    EXPECT_TRUE(log->Contains("lv:24_dlv:0_pAdd:3060_price:1440"));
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
    const CoffeeSeller first = c.ResultCoffee("cup", 60, false);
    EXPECT_EQ(first.lv, 1);
    EXPECT_DOUBLE_EQ(first.pAdd, 60);
    EXPECT_DOUBLE_EQ(first.price, 60);
    EXPECT_FALSE(store.HasKey("cup_price"));
    EXPECT_FALSE(store.HasKey("cup_level"));

    c.ResultCoffee("cup", 60, true);
    EXPECT_EQ(store.GetInt("cup_price"), 120);
    EXPECT_EQ(store.GetInt("cup_level"), 2);
}

TEST_F(ConsoleTest, MadeCoffeeSaturatesTheStoredPriceInsteadOfWrappingIt) {
    TestSDK& c = Start();
    c.madecoffee();
    SettingsStore& store = SettingsStore::Current();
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
