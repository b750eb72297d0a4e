/*
 * Checks how links turn into web addresses and how those reach an external opener program.
 * WebAddressFor maps a market link to the prefix plus its package id, lets web addresses through
 * and returns an empty string for what it refuses; the Open methods start the opener only for an
 * accepted address. The fixture supplies a shell script as opener, which records its arguments in
 * a file. The opener runs as a separate process, so tests call ProcessLauncher::WaitIdle before
 * they look at its results.
 */
#include "platform/services/DesktopStoreBridge.h"
#include "platform/services/ProcessLauncher.h"
#include "tests/support/TestWorld.h"

#include <chrono>
#include <fstream>
#include <sys/stat.h>

using namespace platform;
using namespace std::chrono_literals;

namespace {

const std::string kPrefix = "https://store.test/details?id=";

TEST(DesktopStoreBridgeTest, TurnsStoreLinksIntoTheStoreWebPage) {
    DesktopStoreBridge bridge(kPrefix);
    struct Case {
        std::string uri;
        std::string expected; // empty: not opened
    };
    // The id may stand anywhere in the query and ends at the next '&'. It is refused when a part
    // is empty (com..b), when it starts with a digit (1com.b) or when it holds characters such as
    // ';' or '%', which is not decoded. "-help" would look like an option to the opener.
    const Case cases[] = {
        {"market://details?id=com.giants.defend", kPrefix + "com.giants.defend"},
        {"MARKET://details?id=com.a.b", kPrefix + "com.a.b"},
        {"market://details?id=com.a.b&referrer=x", kPrefix + "com.a.b"},
        {"market://details?referrer=x&id=com.a.b", kPrefix + "com.a.b"},
        {"https://example.org/page?q=1", "https://example.org/page?q=1"},
        {"http://example.org/", "http://example.org/"},
        {"market://details?id=", ""},
        {"market://details?id=com..b", ""},
        {"market://details?id=1com.b", ""},
        {"market://details?id=com.b;rm -rf", ""},
        {"market://details?id=com.b%20x", ""},
        {"market://search?q=giants", ""},
        {"fb://page/123", ""},
        {"file:///etc/passwd", ""},
        {"-help", ""},
        {"https://", ""},
        {"https://example.org/a b", ""},
        {"https://example.org/\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bridge.WebAddressFor(c.uri), c.expected) << c.uri;
}

TEST(DesktopStoreBridgeTest, InstalledPackagesAreNone) {
    DesktopStoreBridge bridge(kPrefix);
    EXPECT_TRUE(bridge.InstalledPackages().empty());
}

// An opener script that records its arguments, one per line.
class OpenerTest : public ::testing::Test {
protected:
    OpenerTest() {
        opener = dir.Path() / "opener.sh";
        out = dir.Path() / "args.txt";
        // The script fills a .tmp file and renames it at the end, so args.txt is either absent or
        // complete. With one line per argument, an address split in two would show as two entries.
        // The temporary stream closes at the end of the statement, before the script is ever run.
        std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                              << out.string() << ".tmp\"\nmv \"" << out.string() << ".tmp\" \""
                              << out.string() << "\"\n";
        ::chmod(opener.c_str(), 0755);
    }
    std::vector<std::string> RecordedArgs() {
        // Without this wait the file could be read before the script has run. EXPECT is used
        // because ASSERT needs a function returning void; if nothing was recorded, the list is
        // empty and the caller's comparison fails.
        EXPECT_TRUE(ProcessLauncher::WaitIdle(20s));
        std::ifstream in(out);
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);)
            args.push_back(line);
        return args;
    }
    testing_support::TempDir dir;
    std::filesystem::path opener, out;
    ScopedLogCapture log;
};

TEST_F(OpenerTest, StoreLinkOpensTheWebPageAsOneArgument) {
    DesktopStoreBridge bridge(kPrefix, opener.string());
    bridge.OpenStoreLink("market://details?id=com.giants.defend");
    EXPECT_EQ(RecordedArgs(), std::vector<std::string>{kPrefix + "com.giants.defend"});
}

TEST_F(OpenerTest, InAppLinkOpensTheSameWebPage) {
    DesktopStoreBridge bridge(kPrefix, opener.string());
    // The second argument names a market package. It must not reach the opener, whose only
    // argument is the page address.
    bridge.OpenStoreLinkInApp("market://details?id=com.x.maps", "com.x.market");
    EXPECT_EQ(RecordedArgs(), std::vector<std::string>{kPrefix + "com.x.maps"});
}

TEST_F(OpenerTest, AddressReachesTheOpenerVerbatimWithoutAShell) {
    DesktopStoreBridge bridge(kPrefix, opener.string());
    // A shell would expand or split at nearly every special character here, and would run touch,
    // leaving a file named pwned in the working directory. The opener must get the same bytes as
    // one argument.
    const std::string url = "https://example.org/p?a=1&b=$(touch${IFS}pwned)'\"`x`;|";
    bridge.OpenAddress(url);
    EXPECT_EQ(RecordedArgs(), std::vector<std::string>{url});
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(OpenerTest, RefusedAddressesStartNothingAndSayWhy) {
    DesktopStoreBridge bridge(kPrefix, opener.string());
    // The launcher's count may already include launches by earlier tests, so only the difference
    // matters.
    const int before = ProcessLauncher::LaunchCount();
    bridge.OpenAddress("fb://page/1");
    bridge.OpenStoreLink("market://details?id=bad id");
    bridge.OpenAddress("file:///tmp/x\nforged line");
    EXPECT_EQ(ProcessLauncher::LaunchCount(), before);
    EXPECT_EQ(log->Count("address not opened"), 2);
    EXPECT_EQ(log->Count("store link not opened"), 1);
    // The last refused address holds a newline. Logged unchanged, it would break one message into
    // two lines, the second looking like an entry of its own.
    for (const auto& line : log->Lines())
        EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(OpenerTest, MissingOpenerLogsOneClearLine) {
    DesktopStoreBridge bridge(kPrefix, (dir.Path() / "no-such-opener").string());
    bridge.OpenAddress("https://example.org/");
    ASSERT_TRUE(ProcessLauncher::WaitIdle(20s));
    EXPECT_EQ(log->Count("not found"), 1);
    EXPECT_TRUE(log->Contains("xdg-utils", LogLevel::Error));
}

TEST_F(OpenerTest, FailingOpenerIsReported) {
    // Rewriting the script keeps the file's mode, so it stays executable as the fixture left it
    // and only its exit status changes.
    std::ofstream(opener) << "#!/bin/sh\nexit 3\n";
    DesktopStoreBridge bridge(kPrefix, opener.string());
    bridge.OpenAddress("https://example.org/");
    ASSERT_TRUE(ProcessLauncher::WaitIdle(20s));
    EXPECT_TRUE(log->Contains("exit status 3", LogLevel::Error));
}

} // namespace
