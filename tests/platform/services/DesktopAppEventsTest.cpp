/*
 * Checks how analytics events become lines of a JSON file. FormatLine is called directly with a
 * fixed time text, so whole lines can be compared; the other tests queue events with LogEvent or
 * ActivateApp, write them out with Flush or the destructor, and read app_events.jsonl back. The
 * data directory is a shared setting in Paths, so the fixture points it at a temporary folder
 * before a test body creates its DesktopAppEvents. One test blocks that folder to see that queued
 * events outlive a failed write.
 */
#include "platform/services/DesktopAppEvents.h"
#include "tests/support/TestWorld.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>

using namespace platform;

namespace {

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    // A missing file gives an empty list, and a last piece without a newline still counts as a
    // line, so the line counts below say nothing about how the file ends.
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class DesktopAppEventsTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so dir already exists here, and the path is set
    // before a test body starts.
    DesktopAppEventsTest() { Paths::SetDataDir(dir.Path()); }
    testing_support::TempDir dir;
    ScopedLogCapture log;
};

TEST_F(DesktopAppEventsTest, FormatsOneJsonLinePerEventWithEscapes) {
    const std::string ts = "2026-01-02T03:04:05.006Z";
    struct Case {
        std::string name;
        std::optional<double> value;
        EventParams params;
        std::string expected;
    };
    // Value types must survive the formatting: the string "3" stays quoted, 7LL prints as 7 and
    // 0.25 as a fraction. A missing value prints as null, while missing parameters still print as
    // an empty object.
    const Case cases[] = {
        {"_startLevel",
         std::nullopt,
         {{"level", std::string("3")}},
         R"({"name":"_startLevel","valueToSum":null,"params":{"level":"3"},"timestamp":"2026-01-02T03:04:05.006Z"})"},
        {"um_user_register",
         std::nullopt,
         {},
         R"({"name":"um_user_register","valueToSum":null,"params":{},"timestamp":"2026-01-02T03:04:05.006Z"})"},
        {"fb_mobile_level_achieved",
         2.5,
         {{"fb_level", 7LL}, {"ratio", 0.25}},
         R"({"name":"fb_mobile_level_achieved","valueToSum":2.5,"params":{"fb_level":7,"ratio":0.25},"timestamp":"2026-01-02T03:04:05.006Z"})"},
        // Quotes, backslashes and control characters are escaped; Chinese stays UTF-8.
        {"say \"hi\"\\",
         std::nullopt,
         {{"关卡", std::string("第\"1\"关\n")}},
         "{\"name\":\"say \\\"hi\\\"\\\\\",\"valueToSum\":null,\"params\":{\"关卡\":\"第\\\"1\\\"关\\n\"},"
         "\"timestamp\":\"2026-01-02T03:04:05.006Z\"}"},
        // Not-finite numbers cannot be JSON numbers.
        {"nan",
         std::numeric_limits<double>::quiet_NaN(),
         {{"inf", std::numeric_limits<double>::infinity()}},
         R"({"name":"nan","valueToSum":null,"params":{"inf":null},"timestamp":"2026-01-02T03:04:05.006Z"})"},
        // A repeated parameter keeps its first place and its last value.
        {"dup",
         std::nullopt,
         {{"a", 1LL}, {"b", 2LL}, {"a", 3LL}},
         R"({"name":"dup","valueToSum":null,"params":{"a":3,"b":2},"timestamp":"2026-01-02T03:04:05.006Z"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopAppEvents::FormatLine(c.name, c.value, c.params, ts), c.expected) << c.name;
}

TEST_F(DesktopAppEventsTest, InvalidUtf8IsReplacedInsteadOfLosingTheLine) {
    // The byte 0xff never occurs in UTF-8, and 0xc3 starts a two-byte sequence that is cut short
    // here. Each becomes one U+FFFD, which is EF BF BD in bytes, so two of them follow "lv".
    const std::string bad = std::string("lv") + char(0xff) + char(0xc3);
    std::string line;
    ASSERT_NO_THROW(line = DesktopAppEvents::FormatLine(bad, std::nullopt, {{bad, bad}}, "t"));
    // The parser rejects invalid UTF-8 by throwing, so getting past this line also shows that the
    // parameter key and value were repaired, not just the name compared below.
    const auto parsed = nlohmann::json::parse(line);
    EXPECT_EQ(parsed["name"], "lv\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(DesktopAppEventsTest, AppendsEventsToTheFileInTheDataDirectory) {
    {
        // This object is gone before the second one opens the same file, so the order of the lines
        // is certain: two logged events, the activation, then "later".
        DesktopAppEvents events;
        events.LogEvent("_startLevel", std::nullopt, {{"level", std::string("3")}});
        events.LogEvent("名字 \"quoted\"", 1.5, {{"键", std::string("值")}, {"n", 42LL}});
        events.ActivateApp();
        ASSERT_TRUE(events.Flush());
    }
    {
        DesktopAppEvents again; // appends, never truncates
        again.LogEvent("later", std::nullopt, {});
    } // the destructor writes what is queued

    const auto lines = ReadLines(dir.Path() / "app_events.jsonl");
    ASSERT_EQ(lines.size(), 4u);
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    // ordered_json keeps keys as they stand in the file, while plain json would sort them. The
    // checks on key order need that: sorted, "n" would come before "键" in the dump below.
    std::vector<nlohmann::ordered_json> parsed;
    for (const auto& l : lines) {
        parsed.push_back(nlohmann::ordered_json::parse(l));
        EXPECT_TRUE(std::regex_match(parsed.back()["timestamp"].get<std::string>(), stamp)) << l;
    }
    EXPECT_EQ(parsed[0]["name"], "_startLevel");
    EXPECT_TRUE(parsed[0]["valueToSum"].is_null());
    EXPECT_EQ(parsed[0]["params"]["level"], "3");
    EXPECT_EQ(parsed[1]["name"], "名字 \"quoted\"");
    EXPECT_EQ(parsed[1]["valueToSum"], 1.5);
    EXPECT_EQ(parsed[1]["params"].dump(), R"({"键":"值","n":42})");
    EXPECT_EQ(parsed[2]["name"], "activate_app");
    EXPECT_EQ(parsed[3]["name"], "later");
    // Key order is fixed so the file reads the same every time.
    std::vector<std::string> keys;
    for (const auto& [k, v] : parsed[0].items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "valueToSum", "params", "timestamp"}));
}

TEST_F(DesktopAppEventsTest, UnwritableFileKeepsEventsAndWritesThemLater) {
    // The data directory is a plain file: nothing can be created under it.
    const auto blocked = dir.Path() / "blocked";
    { std::ofstream(blocked) << "x"; }
    Paths::SetDataDir(blocked);
    DesktopAppEvents events;
    // Each failed Flush must leave its events queued. The final file shows it: "first" and
    // "second" come before "third", so kept events are written ahead of newer ones.
    events.LogEvent("first", std::nullopt, {});
    EXPECT_FALSE(events.Flush());
    events.LogEvent("second", std::nullopt, {});
    EXPECT_FALSE(events.Flush());
    EXPECT_EQ(log->Count("cannot write analytics events"), 1) << "one line per failure streak";

    // Once the plain file is gone the same path can be a directory, but nothing in this test
    // creates it, so the event code has to do so while writing.
    std::filesystem::remove(blocked);
    events.LogEvent("third", std::nullopt, {});
    EXPECT_TRUE(events.Flush());
    const auto lines = ReadLines(blocked / "app_events.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"first\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"second\""), std::string::npos);
    EXPECT_NE(lines[2].find("\"third\""), std::string::npos);
}

TEST_F(DesktopAppEventsTest, InitializeMarksReadyBeforeCallingBack) {
    DesktopAppEvents events;
    EXPECT_FALSE(events.IsInitialized());
    int calls = 0;
    bool readyInside = false;
    // The callback copies IsInitialized while it runs; asking only after Initialize returns would
    // not show which came first. The count is read without waiting, so the callback must have run
    // by then.
    events.Initialize(
        [&] {
            ++calls;
            readyInside = events.IsInitialized();
        },
        [](bool) { FAIL() << "the desktop has no screen of its own"; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(readyInside);
    EXPECT_TRUE(events.IsInitialized());
    events.Initialize(nullptr, nullptr); // no callback is fine
}

TEST_F(DesktopAppEventsTest, ManyEventsFromTheMainThreadAllArriveInOrder) {
    DesktopAppEvents events;
    // The event number equals the expected line index, so a lost, doubled or swapped event shows
    // up as a wrong count or a mismatch.
    for (int i = 0; i < 500; ++i)
        events.LogEvent("e", std::nullopt, {{"i", static_cast<long long>(i)}});
    ASSERT_TRUE(events.Flush());
    const auto lines = ReadLines(dir.Path() / "app_events.jsonl");
    ASSERT_EQ(lines.size(), 500u);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(nlohmann::json::parse(lines[i])["params"]["i"], i);
}

} // namespace
