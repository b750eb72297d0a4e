// The game executable starts the service layer from its configuration: the
// device registers and logs in as a guest against the account server, the id
// is kept in the settings store, and the analytics fan-out reaches the
// desktop app-events file. Runs the real `giants` against a loopback server.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestWorld.h"
#include "tests/support/http/LoopbackServer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::LoopbackServer;
using testing_support::ReadAll;

// GoogleTest builds a new fixture for each test, so the server, directories and counters start
// fresh every time. Runs inside one test share them: settings saved under dataDir by the first run
// are there for the second, and the counters add up over both.
class GameStartupTest : public ::testing::Test {
protected:
    GameStartupTest() {
        auto& http = server.Http();
        // The lambdas capture `this` and run on the server's side while the test thread waits in
        // RunChild. That is why the counters are atomic; loginBody is read after the child has
        // exited.
        http.Post("/app/v1/mobile/register", [this](const httplib::Request&, httplib::Response& res) {
            ++registrations;
            res.set_content(R"({"code":0,"content":{"kxUdid":"UDID-42"}})", "application/json");
        });
        http.Post("/app/v1/member/register", [this](const httplib::Request& req, httplib::Response& res) {
            ++logins;
            loginBody = req.body;
            res.set_content(R"({"code":0,"content":{"kxAccount":"ACC-42","nikename":"Guest"}})",
                            "application/json");
        });
        // Routes are in place before the server starts. A test that needs another route stops the
        // server, adds it and starts again.
        server.Start();
    }

    /// Runs the game headless in real time for `seconds`; returns the exit code.
    int RunGame(double seconds, std::map<std::string, std::string> env = {},
                std::vector<std::string> extra = {}) {
        // Asked for on every run instead of being kept, because a test may have restarted the
        // server since the last one.
        const std::string base = server.BaseUrl();
        // These three assignments replace entries of the same name in the caller's `env`, so no
        // test can point the game away from the loopback server by accident.
        env["GIANTS_ACCOUNT_SERVER"] = base;
        env["GIANTS_PARAMS_SERVER"] = base;
        env["GIANTS_UPDATE_SERVER"] = base;
        std::vector<std::string> args = {
            "--headless", "--realtime",  "--quit-after", std::to_string(seconds),
            "--data-dir", dataDir.Str(), "--report",     (work.Path() / "report.json").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        last = testing_support::RunChild(GIANTS_EXE, args, work.Path(),
                                         {env, {"DISPLAY", "WAYLAND_DISPLAY"}, ""});
        return last.code;
    }

    // Every run writes the same report.json, so this describes the latest run only. A malformed
    // report makes parse throw, which fails the test.
    nlohmann::json Report() { return nlohmann::json::parse(ReadAll(work.Path() / "report.json")); }

    // Kept after RunGame returns only the exit code, so that a failed assertion can print the
    // child's error output.
    testing_support::ChildRun last;

    LoopbackServer server;
    testing_support::TempDir work, dataDir;
    std::atomic<int> registrations{0}, logins{0};
    std::string loginBody;
};

TEST_F(GameStartupTest, RegistersLogsInKeepsTheIdAndReportsAnalytics) {
    ASSERT_EQ(RunGame(4.0), 0) << last.err;
    EXPECT_EQ(registrations.load(), 1);
    EXPECT_EQ(logins.load(), 1);
    EXPECT_NE(loginBody.find("kxUdid=UDID-42"), std::string::npos)
        << "the guest login uses the registered id";

    const nlohmann::json report = Report();
    EXPECT_EQ(report["settings"]["_KORVA_UDID_"], "UDID-42");
    // The log lines are joined so that one search covers the whole log, and a failure prints all
    // of it.
    std::string log;
    for (const auto& line : report["log"])
        log += line["text"].get<std::string>() + "\n";
    EXPECT_NE(log.find("创建Vireo实例：FaceBookAnalysticSDKManager"), std::string::npos) << log;
    EXPECT_EQ(log.find("UDID-42"), std::string::npos) << "the device id never reaches the log";

    const std::string events = ReadAll(dataDir.Path() / "app_events.jsonl");
    EXPECT_NE(events.find("\"activate_app\""), std::string::npos) << events;
}

// The counters span both runs: one registration and two logins mean the second run logged in
// without registering.
TEST_F(GameStartupTest, ASecondRunKeepsTheStoredIdAndOnlyLogsIn) {
    ASSERT_EQ(RunGame(3.0), 0);
    ASSERT_EQ(RunGame(3.0), 0) << last.err;
    EXPECT_EQ(registrations.load(), 1) << "the stored id is used, not registered again";
    EXPECT_EQ(logins.load(), 2);
}

TEST_F(GameStartupTest, BundleUpdatesRunOnlyWhenTurnedOn) {
    std::atomic<int> listRequests{0};
    server.Stop();
    server.Http().Get(R"(/gameupdate/.*/bundle_list\.json)",
                      [&](const httplib::Request&, httplib::Response& res) {
                          ++listRequests;
                          res.set_content(R"({"version":"1","files":{}})", "application/json");
                      });
    server.Start();
    ASSERT_EQ(RunGame(2.0), 0);
    EXPECT_EQ(listRequests.load(), 0) << "off by default";
    // The count is cumulative, but the first run left it at 0, so the single request belongs to
    // this run.
    ASSERT_EQ(RunGame(2.0, {{"GIANTS_BUNDLE_UPDATE", "on"}}), 0) << last.err;
    EXPECT_EQ(listRequests.load(), 1);
}

TEST_F(GameStartupTest, TheDebugConsoleRunsHeadlessFromScriptedPresses) {
    server.Stop();
    server.Http().Get("/app/v1/game/gettime", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":0,"content":1766000000})", "application/json");
    });
    server.Start();
    // The script quits at 3, ahead of the 10 given as the run's limit.
    const fs::path script = work.Path() / "console.txt";
    std::ofstream(script) << "0.5 press 测试\n"
                             "1 press console-0-0\n" // 视频: no ad adapter
                             "1.5 press GetServerTime\n"
                             "3 quit\n";
    ASSERT_EQ(RunGame(10.0, {}, {"--debug", "--script", script.string()}), 0) << last.err;
    const nlohmann::json report = Report();
    EXPECT_TRUE(report["errors"].empty()) << report["errors"].dump();
    const nlohmann::json& console = report["console"];
    EXPECT_TRUE(console["present"].get<bool>());
    EXPECT_TRUE(console["gridVisible"].get<bool>());
    // This number exists only in the route's answer above, so finding it in the label shows that
    // the request was made and its reply displayed.
    EXPECT_NE(console["logLabel"].get<std::string>().find("1766000000"), std::string::npos) << console.dump();
    int falses = 0;
    for (const auto& line : report["log"])
        if (line["text"] == "False" && line["level"] == "error") ++falses;
    EXPECT_EQ(falses, 1);
}

TEST_F(GameStartupTest, TheConsoleIsAbsentFromAReleaseRunWithoutDebug) {
    ASSERT_EQ(RunGame(1.0), 0) << last.err;
#ifdef NDEBUG
    // NDEBUG here is the test's own setting, so the expectation relies on the game being built in
    // the same configuration.
    EXPECT_FALSE(Report()["console"]["present"].get<bool>());
#else
    EXPECT_TRUE(Report()["console"]["present"].get<bool>()) << "the debug build carries the console";
#endif
}

} // namespace
