/*
 * Checks what the desktop build reports about the machine and the app: a device id of 16 hex
 * digits, the host name and the package data. IdentifierFrom hashes a machine id and a user name;
 * UniqueIdentifier takes the machine id from the first listed file that holds one and otherwise
 * logs a line and falls back. Passing a list of files to the constructor lets the tests drive both
 * paths, while the default constructor looks at the real machine.
 */
#include "platform/services/DesktopDeviceInfo.h"
#include "platform/services/DesktopAppInfo.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <unistd.h>

using namespace platform;

namespace {

TEST(DesktopDeviceInfoTest, IdentifierIsAStableHashOfMachineAndUser) {
    const std::regex hex16("[0-9a-f]{16}");
    const std::string id = DesktopDeviceInfo::IdentifierFrom("0123456789abcdef", "alice");
    EXPECT_TRUE(std::regex_match(id, hex16)) << id;
    EXPECT_EQ(DesktopDeviceInfo::IdentifierFrom("0123456789abcdef", "alice"), id);
    // Every part matters, and the split between the parts too.
    std::set<std::string> ids{id,
                              DesktopDeviceInfo::IdentifierFrom("0123456789abcdef", "bob"),
                              DesktopDeviceInfo::IdentifierFrom("0123456789abcdee", "alice"),
                              DesktopDeviceInfo::IdentifierFrom("ab", "c"),
                              DesktopDeviceInfo::IdentifierFrom("a", "bc"),
                              DesktopDeviceInfo::IdentifierFrom("", "")};
    // A set drops equal values, so six entries mean six different hashes. "ab" with "c" and "a"
    // with "bc" join to the same text, so hashing the plain concatenation would leave only five.
    EXPECT_EQ(ids.size(), 6u);
}

TEST(DesktopDeviceInfoTest, ThisMachineHasAnIdAndItsHostName) {
    DesktopDeviceInfo info;
    const std::string id = info.UniqueIdentifier();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{16}"))) << id;
    // A second object has to arrive at the same id, which rules out anything random or kept per
    // object.
    EXPECT_EQ(DesktopDeviceInfo().UniqueIdentifier(), id);
    // The buffer is zeroed and one byte is held back from gethostname, because a name that gets
    // cut short may come without its terminator.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(info.DeviceName(), host);
}

TEST(DesktopAppInfoTest, IdentityComesFromTheBuildSettings) {
    DesktopAppInfo app;
    // At least two parts joined by dots are needed, each starting with a letter: "a.b" matches,
    // "a" and "a.1b" do not.
    EXPECT_TRUE(std::regex_match(app.PackageName(), std::regex(R"([A-Za-z]\w*(\.[A-Za-z]\w*)+)")))
        << app.PackageName();
    EXPECT_GE(app.VersionCode(), 0);
    EXPECT_TRUE(app.IsDevelopmentHost());
    EXPECT_FALSE(app.IsIPhone());
}

} // namespace

#include "platform/core/Log.h"
#include "tests/support/TestWorld.h"

#include <fstream>

namespace {

TEST(DesktopDeviceInfoTest, MachineIdComesFromTheFirstFileThatHasOne) {
    testing_support::TempDir dir;
    ScopedLogCapture log;
    // The first path is never created and the second file holds only white space, so both must be
    // passed over. The third shows that blanks around the id are trimmed before hashing.
    const std::string missing = (dir.Path() / "missing").string();
    const std::string blank = (dir.Path() / "blank").string();
    const std::string second = (dir.Path() / "second").string();
    std::ofstream(blank) << "  \n";
    std::ofstream(second) << "  4f3c2a\n";
    DesktopDeviceInfo info({missing, blank, second});
    EXPECT_EQ(info.UniqueIdentifier(),
              DesktopDeviceInfo::IdentifierFrom("4f3c2a", DesktopDeviceInfo::UserNameForId()));
    EXPECT_TRUE(log->Lines().empty());
}

TEST(DesktopDeviceInfoTest, WithoutAMachineIdTheHostNameStandsInWithOneLine) {
    testing_support::TempDir dir;
    ScopedLogCapture log;
    const std::string missing = (dir.Path() / "missing").string();
    DesktopDeviceInfo info({missing});
    const std::string id = info.UniqueIdentifier();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{16}"))) << id;
    EXPECT_EQ(DesktopDeviceInfo({missing}).UniqueIdentifier(), id) << "still stable";
    // Two objects looked for an id, info and the temporary one above, and each logs its own line
    // with the path it tried.
    EXPECT_EQ(log->Count("no machine id found (" + missing + ")"), 2);
    // On a host with neither file the default object may have to fall back as well, and then both
    // ids could be equal, so they are compared only where a file exists.
    if (std::filesystem::exists("/etc/machine-id") || std::filesystem::exists("/var/lib/dbus/machine-id")) {
        EXPECT_NE(id, DesktopDeviceInfo().UniqueIdentifier()) << "differs from the machine-id one";
    }
}

} // namespace
