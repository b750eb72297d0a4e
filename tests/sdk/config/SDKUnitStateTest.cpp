/*
 * Covers three small parts: change notices sent by SDKUnitState, the review flag that
 * SDKAdditionData keeps in the settings store, and the texts for event types. The listener tests
 * need no surroundings. The review tests need a current SettingsStore, which their fixture
 * installs in a temporary folder and removes again.
 */
#include "sdk/config/SDKUnitState.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/config/SDKAdditionData.h"
#include "sdk/config/SDKEventTypes.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

// A setter compares before it stores: setting the present value calls nobody. Listeners receive
// the type text and the selected flag, whichever of the flags was changed.
TEST(SDKUnitStateTest, SettersCallListenersOnlyOnChangeWithTheSelectedValue) {
    using Setter = void (SDKUnitState::*)(bool);
    struct Case {
        const char* what;
        Setter set;
        bool value;
        int calls;
        bool reportedSelected;
    };
    // A new state starts with selected false and the ad flags true. So SetSelected(false) and
    // SetBannerSelected(true) make no call, while SetVideoSelected(false) makes one that reports
    // selected, still false.
    const Case cases[] = {
        {"selected to its current value", &SDKUnitState::SetSelected, false, 0, false},
        {"selected changed", &SDKUnitState::SetSelected, true, 1, true},
        {"videoSelected changed reports selected", &SDKUnitState::SetVideoSelected, false, 1, false},
        {"bannerSelected unchanged", &SDKUnitState::SetBannerSelected, true, 0, false},
        {"interSelected changed", &SDKUnitState::SetInterSelected, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew per case, because the expected calls depend on the starting flags.
        SDKUnitState s(SDKPackageTheme::Ads, "Ads_Admob", "Admob");
        std::vector<std::pair<std::string, bool>> heard;
        s.AddListener([&](const std::string& type, bool selected) { heard.emplace_back(type, selected); });
        (s.*c.set)(c.value);
        ASSERT_EQ(heard.size(), static_cast<std::size_t>(c.calls));
        if (c.calls) {
            EXPECT_EQ(heard[0].first, "Ads_Admob");
            EXPECT_EQ(heard[0].second, c.reportedSelected);
        }
    }
}

TEST(SDKUnitStateTest, DefaultsAndRemovedListeners) {
    SDKUnitState s;
    EXPECT_FALSE(s.selected());
    EXPECT_TRUE(s.bannerSelected() && s.interSelected() && s.videoSelected());
    EXPECT_EQ(s.sdkTheme, SDKPackageTheme::Unidentify);
    int a = 0, b = 0;
    // The returned number is the handle that RemoveListener takes.
    const int ta = s.AddListener([&](const std::string&, bool) { ++a; });
    s.AddListener([&](const std::string&, bool) { ++b; });
    // Both listeners hear this change. After the removal only b hears the next one, so a ends at 1
    // and b at 2.
    s.SetSelected(true);
    s.RemoveListener(ta);
    s.SetSelected(false);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

class AdditionDataTest : public testing_support::WorldTest {
protected:
    AdditionDataTest() {
        // Each test gets its own database file, so flags stored by another test or a real run
        // cannot be seen.
        SettingsStore::SetCurrent(std::make_unique<SettingsStore>(dataDir.Path() / "settings.sqlite"));
    }
    // Runs before the base class is destroyed, so the store is unset while its folder is still
    // there.
    ~AdditionDataTest() override { SettingsStore::SetCurrent(nullptr); }
};

// The stored value must be an integer equal to 1. Other numbers do not count as true, and the text
// 1 is not converted.
TEST_F(AdditionDataTest, AlreadyReviewIsTrueOnlyForTheInteger1) {
    struct Case {
        const char* what;
        std::function<void()> store;
        bool expected;
    };
    const Case cases[] = {
        {"missing", [] {}, false},
        {"1", [] { Settings().SetInt("_KORVA_RATE_US_", 1); }, true},
        {"0", [] { Settings().SetInt("_KORVA_RATE_US_", 0); }, false},
        {"2", [] { Settings().SetInt("_KORVA_RATE_US_", 2); }, false},
        {"text 1", [] { Settings().SetString("_KORVA_RATE_US_", "1"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the missing case would depend on what ran before it.
        Settings().DeleteAll();
        c.store();
        EXPECT_EQ(SDKAdditionData::AlreadyReview(), c.expected);
    }
    Settings().DeleteAll();
    SDKAdditionData::SetAlreadyReview(true);
    // The fallback -1 is neither 0 nor 1, so a flag that was not written cannot pass for a stored
    // one.
    EXPECT_EQ(Settings().GetInt("_KORVA_RATE_US_", -1), 1);
    SDKAdditionData::SetAlreadyReview(false);
    EXPECT_EQ(Settings().GetInt("_KORVA_RATE_US_", -1), 0);
    const SDKAdditionData fresh;
    EXPECT_FALSE(fresh.verifyMode || fresh.showBanner);
    EXPECT_EQ(fresh.interCount, 0);
}

TEST(SDKEventTypesTest, Names) {
    EXPECT_EQ(EventTypeName(BannerEventType::OnBannerShow), "OnBannerShow");
    EXPECT_EQ(EventTypeName(InterEventType::OnInterClose), "OnInterClose");
    EXPECT_EQ(EventTypeName(VideoEventType::OnVideoLoaded), "OnVideoLoaded");
    // A value without a name is given as its number instead of failing.
    EXPECT_EQ(EventTypeName(static_cast<BannerEventType>(7)), "7");
}

} // namespace
