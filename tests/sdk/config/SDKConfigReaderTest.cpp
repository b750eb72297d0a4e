/*
 * Checks how the reader merges an optional JSON configuration into a built-in list of 20 services.
 * Tests that need their own file point the process's assets folder at a temporary one, write the
 * text there, read it back, and then look at the entries and at the captured log. A missing file
 * is a quiet normal case, while a refused one leaves nothing selected and logs an error. The last
 * two tests use no fixture: one reads the configuration in the regular assets folder, the other
 * turns text into enum values.
 */
#include "sdk/config/SDKConfigReader.h"
#include "platform/core/Paths.h"
#include "tests/support/TestWorld.h"

#include <fstream>
#include <optional>

using namespace platform;

namespace {

// Returns the first entry with this name, or null if there is none. The pointer leads into
// d.allState, so d must outlive it and its list must not change meanwhile.
const SDKUnitState* Entry(const SDKConfigData& d, const std::string& sdkName) {
    for (const auto& s : d.allState)
        if (s.sdkName == sdkName) return &s;
    return nullptr;
}

// Keeps the order of allState, so expected lists follow the reader's own order and not that of the
// file.
std::vector<std::string> Selected(const SDKConfigData& d) {
    std::vector<std::string> out;
    for (const auto& s : d.allState)
        if (s.selected()) out.push_back(s.sdkType);
    return out;
}

// Points the resources at a private folder, optionally with a configuration file.
class ConfigFileTest : public testing_support::WorldTest {
protected:
    // The old folder is saved in the initializer list, before the body replaces the process-wide
    // setting. The destructor puts it back, so tests that run later see the regular assets.
    ConfigFileTest() : savedAssets(Paths::AssetsDir()) { Paths::SetAssetsDir(assets.Path()); }
    ~ConfigFileTest() override { Paths::SetAssetsDir(savedAssets); }
    void WriteConfig(const std::string& text) {
        // An ofstream creates no folders, so they must exist first; calling this again for the
        // next case is harmless.
        std::filesystem::create_directories(assets.Path() / "resources" / "Configs");
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before any read. Opening it truncates, so each call replaces the previous configuration.
        std::ofstream(assets.Path() / "resources" / "Configs" / "SDKConfig.json") << text;
    }
    testing_support::TempDir assets;
    std::filesystem::path savedAssets;
};

TEST_F(ConfigFileTest, WithoutAFileEveryKnownServiceIsListedUnselected) {
    const SDKConfigData d = SDKConfigReader::ReadConfigData();
    ASSERT_EQ(d.allState.size(), 20u);
    std::vector<int> values;
    for (const auto& s : d.allState) {
        values.push_back(static_cast<int>(SDKConfigReader::GetSDKPackageType(s.sdkType)));
        EXPECT_FALSE(s.selected()) << s.sdkType;
        // The ad flags start as on even though the service is unselected.
        EXPECT_TRUE(s.bannerSelected() && s.interSelected() && s.videoSelected()) << s.sdkType;
        EXPECT_EQ(s.sdkType, std::string(SDKPackageThemeName(s.sdkTheme)) + "_" + s.sdkName);
        EXPECT_TRUE(s.sdkInfo.version.empty());
    }
    // The values rise through the list but are not contiguous: 10 and 11 have no entry, which is
    // why 0 to 21 gives 20 services.
    EXPECT_EQ(values,
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
    EXPECT_EQ(Entry(d, "FaceBookAnalystic")->sdkTheme, SDKPackageTheme::Analystic);
    EXPECT_EQ(Entry(d, "Share")->sdkTheme, SDKPackageTheme::Share);
    EXPECT_EQ(Entry(d, "GameCenter")->sdkTheme, SDKPackageTheme::Leaderboard);
    EXPECT_TRUE(log->Lines().empty());
}

TEST_F(ConfigFileTest, MergeCases) {
    struct Flags {
        bool selected, banner, inter, video;
    };
    struct Case {
        const char* what;
        // Only the JSON array; the loop wraps it in the enclosing object.
        const char* allState;
        std::vector<std::string> selected;
        const char* probe;
        Flags probeFlags;
    };
    // Ad flags are taken over only together with a selection, and only for ad services. Admob with
    // selected false and bannerSelected false therefore ends as {false, true, true, true}, the
    // same as with no file, while Admob selected with the banner off ends as {true, false, true,
    // true}.
    const Case cases[] = {
        {"entries in another order select exactly those named",
         R"([{"sdkName":"GameCenter","selected":true},{"sdkName":"Umeng","selected":true},
             {"sdkName":"Admob","selected":true}])",
         {"Analystic_Umeng", "Ads_Admob", "Leaderboard_GameCenter"},
         "Umeng",
         {true, true, true, true}},
        {"Admob with the banner off",
         R"([{"sdkName":"Admob","selected":true,"bannerSelected":false,"interSelected":true,"videoSelected":true}])",
         {"Ads_Admob"},
         "Admob",
         {true, false, true, true}},
        {"missing ad flags mean on",
         R"([{"sdkName":"IronSource","selected":true,"videoSelected":false}])",
         {"Ads_IronSource"},
         "IronSource",
         {true, true, true, false}},
        {"an analytics entry's ad flags are not copied",
         R"([{"sdkName":"Flurry","selected":true,"bannerSelected":false,"interSelected":false}])",
         {"Analystic_Flurry"},
         "Flurry",
         {true, true, true, true}},
        {"an unselected entry changes nothing",
         R"([{"sdkName":"Admob","selected":false,"bannerSelected":false}])",
         {},
         "Admob",
         {false, true, true, true}},
        {"a missing selected means false",
         R"([{"sdkName":"Admob","bannerSelected":false}])",
         {},
         "Admob",
         {false, true, true, true}},
        {"names match exactly: case and unknown names",
         R"([{"sdkName":"admob","selected":true},
             {"sdkName":"Nobody","selected":true}])",
         {},
         "Admob",
         {false, true, true, true}},
        {"theme, type and info of the file are ignored",
         R"([{"sdkName":"Bugly","selected":true,"sdkTheme":3,"sdkType":"Ads_Admob","sdkInfo":{"version":"9"}}])",
         {"Analystic_Bugly"},
         "Bugly",
         {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteConfig(std::string(R"({"allState":)") + c.allState + "}");
        const SDKConfigData d = SDKConfigReader::ReadConfigData();
        ASSERT_EQ(d.allState.size(), 20u);
        EXPECT_EQ(Selected(d), c.selected);
        const SDKUnitState* p = Entry(d, c.probe);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->selected(), c.probeFlags.selected);
        EXPECT_EQ(p->bannerSelected(), c.probeFlags.banner);
        EXPECT_EQ(p->interSelected(), c.probeFlags.inter);
        EXPECT_EQ(p->videoSelected(), c.probeFlags.video);
        EXPECT_TRUE(p->sdkInfo.version.empty());
        // Holds for the Bugly case too: the file says Ads_Admob, yet the entry stays
        // Analystic_Bugly.
        EXPECT_EQ(p->sdkType, std::string(SDKPackageThemeName(p->sdkTheme)) + "_" + p->sdkName);
    }
    // The log is not cleared between cases, so this covers all of them: unknown names such as
    // Nobody are skipped without a message.
    EXPECT_TRUE(log->Lines().empty());
}

TEST_F(ConfigFileTest, AnUnreadableFileIsOneErrorLineAndNoSelection) {
    // Nested far deeper than any configuration: refused before it is parsed.
    const std::string deep = R"({"allState": [{"sdkName": "Umeng", "selected": true, "sdkInfo": )" +
                             std::string(100000, '[') + std::string(100000, ']') + "}]}";
    // One wrong value refuses the whole file, even beside a valid selection of Umeng. A theme is
    // ignored when merging, but its JSON type still counts: the number 3 passes in MergeCases, the
    // string "Ads" is refused here.
    const std::string bad[] = {
        "{ not json",
        "[1, 2]",
        R"({"allState": 5})",
        R"({"allState": [3]})",
        R"({"allState": [{"sdkName": 7, "selected": true}]})",
        R"({"allState": [{"sdkName": "Umeng", "selected": "yes"}]})",
        R"({"allState": [{"sdkName": "Umeng", "selected": true, "sdkTheme": "Ads"}]})",
        deep,
    };
    for (const std::string& text : bad) {
        // The deeply nested text is over 200,000 characters long, so the trace shows only its
        // start.
        SCOPED_TRACE(text.substr(0, 80));
        // Without this, lines from earlier texts would break the count of exactly one below.
        log->Clear();
        WriteConfig(text);
        const SDKConfigData d = SDKConfigReader::ReadConfigData();
        EXPECT_EQ(d.allState.size(), 20u);
        EXPECT_TRUE(Selected(d).empty());
        // Must stop the test on failure, since the next lines index the first log line.
        ASSERT_EQ(log->Lines().size(), 1u);
        EXPECT_EQ(log->Lines()[0].level, LogLevel::Error);
        EXPECT_NE(log->Lines()[0].text.find("Configs/SDKConfig"), std::string::npos);
    }
}

TEST_F(ConfigFileTest, ReadTellsWhyAFileWasRefused) {
    struct Case {
        std::optional<std::string> file; ///< none: no file at all
        bool refused;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {R"({"allState": [{"sdkName": "Umeng", "selected": true}]})", false},
        {R"({})", false},
        {"{ not json", true},
        {R"({"allState": 5})", true},
        {R"({"allState": [{"sdkName": "Umeng", "selected": "yes"}]})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.value_or("(no file)"));
        // Clears the file of the previous case, so that a case without one really finds none.
        std::filesystem::remove_all(assets.Path() / "resources");
        if (c.file) WriteConfig(*c.file);
        log->Clear();
        const SDKConfigReader::Reading r = SDKConfigReader::Read();
        EXPECT_EQ(r.data.allState.size(), 20u);
        EXPECT_EQ(!r.problem.empty(), c.refused) << r.problem;
        if (c.refused) {
            EXPECT_NE(r.problem.find("Configs/SDKConfig is not a valid configuration: "), std::string::npos)
                << r.problem;
            EXPECT_TRUE(Selected(r.data).empty());
            EXPECT_TRUE(log->Contains(r.problem, LogLevel::Error)) << "the error line says the same";
        }
    }
}

// Uses no private folder, so it depends on ConfigFileTest having restored the assets path.
TEST(SDKConfigShipped, SelectsTheAppEventsAnalytics) {
    const SDKConfigData d = SDKConfigReader::ReadConfigData();
    EXPECT_EQ(Selected(d), (std::vector<std::string>{"Analystic_FaceBookAnalystic"}));
}

TEST(SDKConfigNames, TextToEnumIsTheFirstNameOccurringInTheText) {
    const std::pair<const char*, SDKPackageTheme> themes[] = {
        {"Ads", SDKPackageTheme::Ads},
        {"xxLeaderboardyy", SDKPackageTheme::Leaderboard},
        {"Analystic_Ads", SDKPackageTheme::Analystic}, // lower value wins
        {"ads", SDKPackageTheme::Unidentify},
        {"", SDKPackageTheme::Unidentify},
    };
    for (auto [text, theme] : themes)
        EXPECT_EQ(SDKConfigReader::GetSDKPackageTheme(text), theme) << text;
    // Names match anywhere in the text and by exact case. Position does not decide: Ads_Topon
    // comes first in the last text, yet Analystic_Umeng is the result.
    const std::pair<const char*, SDKPackageType> types[] = {
        {"Ads_Admob", SDKPackageType::Ads_Admob},
        {"--Ads_Admob--", SDKPackageType::Ads_Admob},
        {"admob", SDKPackageType::Unidentify},
        {"Leaderboard_GameCenter", SDKPackageType::Leaderboard_GameCenter},
        {"Ads_Topon Analystic_Umeng", SDKPackageType::Analystic_Umeng},
    };
    for (auto [text, type] : types)
        EXPECT_EQ(SDKConfigReader::GetSDKPackageType(text), type) << text;
}

} // namespace
