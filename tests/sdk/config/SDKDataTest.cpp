/*
 * Checks how settings get into the shared SDKData object: from the shipped file, from a file
 * overridden by environment variables, and from files that must be rejected. A test calls Load and
 * then reads the outcome through Get, Entries or the log. Both the object and the environment
 * belong to the whole process, so the fixture clears the six variables before and after each test
 * and finally loads the default file again.
 */
#include "sdk/config/SDKData.h"
#include "tests/support/TestWorld.h"

#include <cstdlib>
#include <fstream>
#include <regex>

using namespace platform;

namespace {

class SDKDataTest : public ::testing::Test {
protected:
    SDKDataTest() {
        // A variable already set in the shell that starts the tests would otherwise override the
        // values under test.
        for (const char* v : kVariables)
            unsetenv(v);
    }
    ~SDKDataTest() override {
        // Must come before the reload below. A test that stops at a failed ASSERT may leave its
        // variable set, and Load would copy that into the shared object for later tests.
        for (const char* v : kVariables)
            unsetenv(v);
        SDKData::Load(SDKData::DefaultPath());
    }
    // Uses one file name for all texts, so a second call in the same test replaces the first file.
    std::filesystem::path Write(const std::string& text) {
        const auto p = dir.Path() / "settings.json";
        std::ofstream(p) << text;
        return p;
    }
    // A variable used in a test of this fixture has to be listed here, or it would leak into the
    // tests that follow.
    static constexpr const char* kVariables[] = {"GIANTS_ACCOUNT_SERVER", "GIANTS_PARAMS_SERVER",
                                                 "GIANTS_APP_KEY",        "GIANTS_UPDATE_SERVER",
                                                 "GIANTS_UPDATE_PRODUCT", "GIANTS_UPLOAD_HOST"};
    testing_support::TempDir dir;
    ScopedLogCapture log;
};

TEST_F(SDKDataTest, TheShippedFileHoldsPlaceholdersOfTheStatedForms) {
    ASSERT_TRUE(SDKData::Load(SDKData::DefaultPath()));
    EXPECT_TRUE(log->Lines().empty());
    const SDKData& d = SDKData::Get();
    // Pairs fields with patterns instead of exact values, so a placeholder may change as long as
    // its form stays. regex_match needs the whole value to fit: \d{10} accepts exactly ten digits,
    // not eleven.
    const std::pair<const std::string*, const char*> forms[] = {
        {&d.APP_VERSION, R"(1\.0\.9)"},
        {&d.APP_ID, R"(\d{10})"},
        {&d.TEAM_ID, R"([A-Z0-9]{10})"},
        {&d.APP_PACKAGE_NAME, R"([a-z]+(\.[a-z0-9]+)+)"},
        {&d.APP_CHANNEL, R"([A-Z]{3})"},
        {&d.KORVA_KEY, R"([0-9a-f]{32})"},
        {&d.GAME_UPDATE_BOUNDLE, R"(https?://.+/)"},
        {&d.APPLE_STORE_KEY, R"()"},
        {&d.APP_URL_ANDROID, R"(https?://.+\?.*id=)"},
        {&d.UMENG_KEY_ANDROID, R"([0-9a-f]{24})"},
        {&d.FACEBOOK_ANALYSTIC_KEY, R"(\d{15})"},
        {&d.ADJUST_TOKEN, R"([a-z0-9]{12})"},
        {&d.Moonton_ID, R"([a-z]{10})"},
        {&d.Moonton_SECERT, R"([a-z]{16})"},
        {&d.OHAYOO_KEY, R"([A-Za-z0-9+/=]{212})"},
        {&d.BUGLY_ID, R"([0-9a-f]{10})"},
        {&d.SHARE_IMAGE_NAME, R"(ShareImage\.png)"},
        {&d.VIREO_INTER_ZONEID, R"(video)"},
        {&d.VIREO_VIDEO_ZONEID, R"(rewardedVideo)"},
        {&d.TOPON_APPID, R"([a-z][0-9a-f]{13})"},
        {&d.VUNGLE_INTER_KEY, R"([A-Z]+-\d{7})"},
        {&d.ADMOB_KEY, R"([a-z-]+-\d{16}/\d{10})"},
        {&d.APPODEAL_KEY, R"([0-9a-f]{48})"},
        {&d.FACEBOOK_BANNER_KEY, R"(\d{15}_\d{15})"},
        {&d.UPADS_INTER_KEY, R"([a-z]{7})"},
        {&d.UPADS_REWARD_KEY, R"([a-z]{4})"},
        {&d.UPADS_BANNER_KEY, R"([a-z]{6})"},
        {&d.ACCOUNT_SERVER, R"(http://127\.0\.0\.1:8080)"},
        {&d.PARAMS_SERVER, R"(http://127\.0\.0\.1:7070)"},
    };
    for (auto [value, form] : forms)
        EXPECT_TRUE(std::regex_match(*value, std::regex(form))) << *value << " ~ " << form;
    // Checked apart from the table because it is a number, not a string.
    EXPECT_EQ(d.UPADS_ZONE, 0);
}

TEST_F(SDKDataTest, EnvironmentOverridesTheFile) {
    // The file sets just two of the six overridable fields, so the cases below show the
    // environment winning over a file value as well as over a default.
    const auto file =
        Write(R"({"ACCOUNT_SERVER":"http://file:1","KORVA_KEY":"ffffffffffffffffffffffffffffffff"})");
    const std::pair<const char*, std::string SDKData::*> cases[] = {
        {"GIANTS_ACCOUNT_SERVER", &SDKData::ACCOUNT_SERVER},
        {"GIANTS_PARAMS_SERVER", &SDKData::PARAMS_SERVER},
        {"GIANTS_APP_KEY", &SDKData::KORVA_KEY},
        {"GIANTS_UPDATE_SERVER", &SDKData::UPDATE_SERVER},
        {"GIANTS_UPDATE_PRODUCT", &SDKData::UPDATE_PRODUCT},
        {"GIANTS_UPLOAD_HOST", &SDKData::UPLOAD_HOST},
    };
    for (auto [variable, member] : cases) {
        SCOPED_TRACE(variable);
        // The last argument lets setenv replace an existing value.
        setenv(variable, "from-env", 1);
        // Variables take effect during Load, so the file has to be loaded again after each change
        // of the environment.
        ASSERT_TRUE(SDKData::Load(file));
        EXPECT_EQ(SDKData::Get().*member, "from-env");
        // Removed before the next round, so that each case depends on its own variable alone.
        unsetenv(variable);
    }
    // Load does not build on the previous state: PARAMS_SERVER was from-env in the second case,
    // and with the variable gone it is back at its default, since the file does not name it.
    ASSERT_TRUE(SDKData::Load(file));
    EXPECT_EQ(SDKData::Get().ACCOUNT_SERVER, "http://file:1");
    EXPECT_EQ(SDKData::Get().PARAMS_SERVER, "http://127.0.0.1:7070") << "an absent key keeps its default";
}

TEST_F(SDKDataTest, BadFilesAreReportedWithoutTheirValues) {
    struct Case {
        const char* what;
        const char* text; // null: no file
        const char* fragment;
    };
    const Case cases[] = {
        {"missing file", nullptr, "cannot read"},
        {"not JSON", "{ \"KORVA_KEY\": \"abcdefabcdefabcdefabcdefabcdef12\" ", "not valid JSON"},
        {"a broken escape inside a secret", R"({"KORVA_KEY": "abcdefabcdef\qabcdef"})", "not valid JSON"},
        {"not an object", "[1]", "not a JSON object"},
        {"wrong type", R"({"APP_ID": 1234567890})", "APP_ID"},
        {"unknown key", R"({"APP_IDX": "secretvalue99"})", "APP_IDX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->Clear();
        // A null text writes nothing and uses a path that was never created.
        const auto path = c.text ? Write(c.text) : dir.Path() / "absent.json";
        EXPECT_FALSE(SDKData::Load(path));
        ASSERT_EQ(log->Lines().size(), 1u);
        EXPECT_EQ(log->Lines()[0].level, LogLevel::Error);
        EXPECT_TRUE(log->Contains(c.fragment));
        // The last two cases are exempt from naming the path; for them the fragment check above
        // asks for the offending key instead.
        EXPECT_TRUE(log->Contains(path.string()) || std::string(c.what) == "wrong type" ||
                    std::string(c.what) == "unknown key");
        // The fragments are shorter than the values they come from, so a partly quoted secret is
        // caught too, such as the piece before the broken escape.
        EXPECT_FALSE(log->Contains("abcdef") || log->Contains("secretvalue")) << "a value reached the log";
        // After a rejected file the account server reads as its default, so callers still find a
        // value.
        EXPECT_EQ(SDKData::Get().ACCOUNT_SERVER, "http://127.0.0.1:8080");
    }
}

TEST_F(SDKDataTest, EntriesMaskSecrets) {
    ASSERT_TRUE(
        SDKData::Load(Write(R"({"KORVA_KEY":"0123456789abcdef0123456789abcdef","APP_ID":"1234567890"})")));
    // The flags start false, so an entry that is absent fails the test just like one with a wrong
    // value.
    bool sawKey = false, sawId = false, sawZone = false;
    for (const auto& [name, value] : SDKData::Get().Entries()) {
        if (name == "KORVA_KEY") sawKey = value == "***";
        if (name == "APP_ID") sawId = value == "1234567890";
        // Numeric settings are listed as text.
        if (name == "UPADS_ZONE") sawZone = value == "0";
    }
    EXPECT_TRUE(sawKey && sawId && sawZone);
    EXPECT_TRUE(SDKData::IsSecret("SHARE_SECRET"));
    EXPECT_FALSE(SDKData::IsSecret("ACCOUNT_SERVER"));
    // Passing false turns the masking off and yields the real value.
    for (const auto& [name, value] : SDKData::Get().Entries(false)) {
        if (name == "KORVA_KEY") {
            EXPECT_EQ(value, "0123456789abcdef0123456789abcdef");
        }
    }
}

} // namespace
