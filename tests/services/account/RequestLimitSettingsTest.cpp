// The request limits the online services read from the settings file:
// MAX_REPLY_BYTES, REQUEST_THREADS and BUNDLE_DOWNLOAD_TIMEOUT. Each is a
// whole number of at least 1; anything else is one error line naming the key
// and the default stays.
#include "sdk/config/SDKData.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::LogLevel;

namespace {

class RequestLimitSettingsTest : public testing_support::WorldTest {
protected:
    // SDKData is static state that Load and Set change for the whole process, so a default-built
    // copy is put back here. Without it a limit such as REQUEST_THREADS = 2 would leak into later
    // tests.
    ~RequestLimitSettingsTest() override { SDKData::Set(SDKData{}); }
    std::filesystem::path Write(const std::string& text) {
        const auto path = dataDir.Path() / "sdk-settings.json";
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before the caller passes the path to Load.
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(RequestLimitSettingsTest, DefaultsAndTheShippedFile) {
    const SDKData defaults;
    EXPECT_EQ(defaults.MAX_REPLY_BYTES, 8 * 1024 * 1024);
    EXPECT_EQ(defaults.REQUEST_THREADS, 8);
    EXPECT_EQ(defaults.BUNDLE_DOWNLOAD_TIMEOUT, 60);
    ASSERT_TRUE(SDKData::Load(SDKData::DefaultPath())) << "the shipped file names every limit cleanly";
    EXPECT_EQ(SDKData::Get().MAX_REPLY_BYTES, 8388608);
    EXPECT_EQ(SDKData::Get().REQUEST_THREADS, 8);
    EXPECT_EQ(SDKData::Get().BUNDLE_DOWNLOAD_TIMEOUT, 60);
    bool listed = false;
    for (const auto& [name, value] : SDKData::Get().Entries())
        if (name == "REQUEST_THREADS") listed = value == "8";
    EXPECT_TRUE(listed) << "Entries() shows the limits";
}

TEST_F(RequestLimitSettingsTest, ValuesAreReadAndBadOnesKeepTheDefault) {
    ASSERT_TRUE(SDKData::Load(
        Write(R"({"MAX_REPLY_BYTES": 1024, "REQUEST_THREADS": 2, "BUNDLE_DOWNLOAD_TIMEOUT": 5})")));
    EXPECT_EQ(SDKData::Get().MAX_REPLY_BYTES, 1024);
    EXPECT_EQ(SDKData::Get().REQUEST_THREADS, 2);
    EXPECT_EQ(SDKData::Get().BUNDLE_DOWNLOAD_TIMEOUT, 5);
    // The list covers values below 1, wrong JSON types, a fraction, and 4294967296, which is 2^32
    // and so one past the largest 32-bit unsigned number.
    const char* bad[] = {"0", "-1", "\"8\"", "1.5", "true", "null", "[4]", "{}", "4294967296"};
    for (const char* value : bad) {
        for (const char* key : {"MAX_REPLY_BYTES", "REQUEST_THREADS", "BUNDLE_DOWNLOAD_TIMEOUT"}) {
            SCOPED_TRACE(std::string(key) + " = " + value);
            // Clearing first lets the count below cover this one Load.
            log->Clear();
            EXPECT_FALSE(SDKData::Load(Write(std::string("{\"") + key + "\": " + value + "}")));
            ASSERT_EQ(log->Lines().size(), 1u);
            EXPECT_TRUE(log->Contains(std::string("SDKData: setting ") + key, LogLevel::Error));
            EXPECT_TRUE(log->Contains("must be a whole number of at least 1"));
            // The earlier Load left 1024, 2 and 5 in place, so finding the defaults here shows
            // that a rejected value does not keep the previously loaded one.
            EXPECT_EQ(SDKData::Get().MAX_REPLY_BYTES, 8 * 1024 * 1024);
            EXPECT_EQ(SDKData::Get().REQUEST_THREADS, 8);
            EXPECT_EQ(SDKData::Get().BUNDLE_DOWNLOAD_TIMEOUT, 60);
        }
    }
}

} // namespace
