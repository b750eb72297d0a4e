// The game executable starts the service layer from its configuration: the
// device registers and logs in as a guest against the account server, the id
// is kept in the settings store, and the analytics fan-out reaches the
// desktop app-events file. Runs the real `giants` against a loopback server.

#include "tests/support/TestWorld.h"
#include "tests/support/http/LoopbackServer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using testing_support::LoopbackServer;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

class GameStartupTest : public ::testing::Test {
protected:
    GameStartupTest() {
        auto& http = server.Http();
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
        server.Start();
    }

    /// Runs the game headless for `seconds` of game time; returns the exit code.
    int RunGame(double seconds, const std::string& extraEnv = "") {
        const std::string base = server.BaseUrl();
        const std::string command =
            extraEnv + " GIANTS_ACCOUNT_SERVER=" + Quote(base) + " GIANTS_PARAMS_SERVER=" + Quote(base) +
            " GIANTS_UPDATE_SERVER=" + Quote(base) + " " + Quote(GIANTS_EXE) +
            " --headless --realtime --quit-after " + std::to_string(seconds) + " --data-dir " +
            Quote(dataDir.Str()) + " --report " + Quote((work.Path() / "report.json").string()) + " >" +
            Quote((work.Path() / "out.txt").string()) + " 2>&1 </dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    nlohmann::json Report() { return nlohmann::json::parse(Slurp(work.Path() / "report.json")); }

    LoopbackServer server;
    testing_support::TempDir work, dataDir;
    std::atomic<int> registrations{0}, logins{0};
    std::string loginBody;
};

TEST_F(GameStartupTest, RegistersLogsInKeepsTheIdAndReportsAnalytics) {
    ASSERT_EQ(RunGame(4.0), 0) << Slurp(work.Path() / "out.txt");
    EXPECT_EQ(registrations.load(), 1);
    EXPECT_EQ(logins.load(), 1);
    EXPECT_NE(loginBody.find("kxUdid=UDID-42"), std::string::npos)
        << "the guest login uses the registered id";

    const nlohmann::json report = Report();
    EXPECT_EQ(report["settings"]["_KORVA_UDID_"], "UDID-42");
    std::string log;
    for (const auto& line : report["log"])
        log += line["text"].get<std::string>() + "\n";
    EXPECT_NE(log.find("创建Vireo实例：FaceBookAnalysticSDKManager"), std::string::npos) << log;
    EXPECT_EQ(log.find("UDID-42"), std::string::npos) << "the device id never reaches the log";

    const std::string events = Slurp(dataDir.Path() / "app_events.jsonl");
    EXPECT_NE(events.find("\"activate_app\""), std::string::npos) << events;
}

TEST_F(GameStartupTest, ASecondRunKeepsTheStoredIdAndOnlyLogsIn) {
    ASSERT_EQ(RunGame(3.0), 0);
    ASSERT_EQ(RunGame(3.0), 0) << Slurp(work.Path() / "out.txt");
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
    ASSERT_EQ(RunGame(2.0, "GIANTS_BUNDLE_UPDATE=on"), 0) << Slurp(work.Path() / "out.txt");
    EXPECT_EQ(listRequests.load(), 1);
}

} // namespace
