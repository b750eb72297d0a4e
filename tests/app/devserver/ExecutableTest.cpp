// The built giants-devserver executable: its options, its start line, one
// line per request on stdout, and a clean stop on SIGTERM.

#include "tests/app/devserver/DevServerFixture.h"
#include "tests/app/devserver/ServerProcess.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace devserver_test {
namespace {

// Runs the built program as a child process and judges it by its output lines, its replies and its
// exit code. The start line must be read first, because with --port 0 it is the source of the port
// that the requests need. The other test starts the program with bad options and checks the exit
// code alone.
TEST_F(DevServerTest, TheExecutableServesUntilSigterm) {
    // The seed lies beside the data directory, not in it, so the params.json found there at the
    // end was written by the server.
    WriteFile(data.Path() / "seed.json", R"({"ShowBanner":"1"})");
    Process p({"--port", "0", "--data-dir", options.dataDir.string(), "--bundle-dir", bundles.Str(),
               "--params", (data.Path() / "seed.json").string(), "--fixed-time", "1700000000000"});
    const std::string start = p.ReadLine();
    const int port = PortIn(start);
    ASSERT_GT(port, 0) << start;
    EXPECT_NE(start.find("data " + options.dataDir.string()), std::string::npos) << start;

    EXPECT_EQ(Get(port, "/app/v1/game/gettime").doc["content"], 1700000000000);
    EXPECT_EQ(Get(port, std::string("/gameserver/app/v1/gameParam/") + kKey).doc["dataList"][0]["value"],
              "1");
    // Each line is written after its reply went out, so two requests may log in either order.
    std::vector<std::string> lines = {p.ReadLine(), p.ReadLine()};
    // Sorting makes the comparison independent of which line was written first.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"GET /app/v1/game/gettime -> 200",
                                               "GET /gameserver/app/v1/gameParam/*** -> 200"}));
    p.Signal(SIGTERM);
    // The stopping line must come before the exit, and a stop by SIGTERM counts as success with
    // code 0.
    EXPECT_EQ(p.ReadLine(), "giants-devserver: stopping (SIGTERM)");
    EXPECT_EQ(p.Wait(), 0);
    EXPECT_TRUE(std::filesystem::exists(options.dataDir / "params.json"));
}

TEST_F(DevServerTest, TheExecutableRefusesBadOptions) {
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    // Code 2 means the command line itself was refused, 1 that the options were well formed but
    // the server could not start, as with an unreachable database or a missing bundle folder, and
    // 0 that help was asked for.
    const std::vector<Case> cases = {
        {{"--port", "0", "--account-port", "1"}, 2},
        {{"--account-port", "70000"}, 2},
        {{"--params-port", "-1"}, 2},
        {{"--update-port", "80a"}, 2},
        {{"--fail-register", "many"}, 2},
        {{"--fixed-time", "soon"}, 2},
        {{"--upload-quota", "lots"}, 2},
        {{"--upload-quota", "0"}, 2},
        {{"--max-connections", "0"}, 2},
        {{"--request-timeout", "0"}, 2},
        {{"--port", "0", "--database", "postgresql://127.0.0.1:1/none"}, 1},
        {{"--no-such-option"}, 2},
        {{"serve"}, 2},
        {{"--port", "0", "--bundle-dir", (data.Path() / "nowhere").string()}, 1},
        {{"--help"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Added to every case so that a run which gets as far as creating files does so in the
        // test's own temporary directory.
        args.insert(args.end(), {"--data-dir", options.dataDir.string()});
        Process p(args);
        EXPECT_EQ(p.Wait(), c.code) << ::testing::PrintToString(c.args);
    }
}

} // namespace
} // namespace devserver_test
