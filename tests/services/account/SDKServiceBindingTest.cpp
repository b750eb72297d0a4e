/*
 * Starts the SDKBinding facade with the hooks that SDKServiceBinding installs and follows its
 * calls to a loopback server playing the account service. Starting the facade sets off
 * registration and then the guest login, and the tests watch that chain through the service's
 * account, the paths the server received and the log. The fixture installs the hooks before a test
 * body can start the facade, and rank calls wait until the login has produced an account.
 */
#include "services/account/SDKServiceBinding.h"

#include "sdk/binding/SDKBinding.h"
#include "services/account/SDKService.h"
#include "tests/services/account/ServiceTestWorld.h"
#include "tests/support/http/RawHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>

using testing_support::RawHttpServer;

namespace {

// The facade wired to the account client as the executables wire it.
class SDKServiceBindingTest : public testing_support::ServiceTestWorld {
protected:
    SDKServiceBindingTest() {
        // The hooks are static, so they are reset before installing and again in the destructor to
        // keep one test's wiring out of the next.
        SDKBinding::ResetForTesting();
        SDKServiceBinding::Install(SDKBinding::Hooks());
        // The responder runs on the server's thread while a test may change registerOk, which is
        // why that flag is atomic.
        server.SetResponder([this](const std::string& r) {
            const std::string path = RawHttpServer::Path(r);
            if (path == "/app/v1/mobile/register")
                return registerOk ? RawHttpServer::Reply(200, R"({"code":0,"content":{"kxUdid":"U-1"}})")
                                  : RawHttpServer::Reply(200, R"({"code":"3","msg":"no"})");
            if (path == "/app/v1/member/register")
                return RawHttpServer::Reply(200,
                                            R"({"code":0,"content":{"kxAccount":"ACC-5","nikename":"N"}})");
            if (path == "/app/v1/game/gettime")
                return RawHttpServer::Reply(200, R"({"code":0,"content":99})");
            return RawHttpServer::Reply(200, R"({"code":0,"content":[]})");
        });
        UseServers(server.Url(), server.Url());
    }
    ~SDKServiceBindingTest() override {
        // Members are destroyed in reverse order, so registerOk goes before server. Stopping the
        // server first keeps the responder from reading a destroyed flag.
        server.Stop();
        SDKBinding::ResetForTesting();
    }

    SDKBinding& StartFacade() { return world->CreateObject("SDKBinding").AddComponent<SDKBinding>(); }
    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (const std::string& r : server.Requests())
            out.push_back(RawHttpServer::Path(r));
        return out;
    }

    RawHttpServer server;
    std::atomic<bool> registerOk{true};
};

TEST_F(SDKServiceBindingTest, StartUpRegistersThenLogsInAsGuest) {
    StartFacade();
    ASSERT_EQ(world->FindObjectsOfType<SDKService>().size(), 1u);
    EXPECT_NE(world->Find("SDKService"), nullptr);
    // The account is the last result of the chain, so once it is set both requests have been
    // recorded and their order can be compared.
    ASSERT_TRUE(StepUntil([&] { return SDKService::Instance()->kxAccount() == "ACC-5"; }));
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/app/v1/mobile/register", "/app/v1/member/register"}));
    EXPECT_EQ(platform::Settings().GetString("_KORVA_UDID_"), "U-1");
}

TEST_F(SDKServiceBindingTest, AFailedRegistrationStopsTheChain) {
    registerOk = false;
    StartFacade();
    ASSERT_TRUE(StepUntil([&] { return log->Contains("Korvasdk:注册手机－ no"); }));
    // These extra frames give a login that wrongly followed the failed registration time to reach
    // the server.
    StepFor(200);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/app/v1/mobile/register"}));
}

TEST_F(SDKServiceBindingTest, ForwardersReachTheServiceWithTheNormalBoard) {
    SDKBinding& facade = StartFacade();
    ASSERT_TRUE(StepUntil([&] { return SDKService::Instance()->kxAccount() == "ACC-5"; }));

    facade.uploadScore("DEBUG", 1, 11.2f);
    bool today = false, total = false;
    std::string time;
    facade.todayRankInfo([&](bool ok, const std::string&) { today = ok; });
    facade.totalRankInfo([&](bool ok, const std::string&) { total = ok; });
    facade.GetServerTime([&](bool, const std::string& t) { time = t; });
    // The replies can come in any order, so all four are awaited together. The upload takes no
    // callback, so its log line is the only sign that it finished.
    ASSERT_TRUE(StepUntil(
        [&] { return today && total && time == "99" && log->Contains("Korvasdk:上传排行信息成功"); }));

    for (const std::string& r : server.Requests()) {
        const std::string path = RawHttpServer::Path(r);
        if (path == "/app/v1/rank/upload") {
            // The kxUdid field carries the account ACC-5 here, not the registered id U-1, and
            // rankName is filled in although the test never passed a board.
            EXPECT_EQ(RawHttpServer::Body(r),
                      "kxUdid=ACC-5&userHead=1&userName=DEBUG&rankName=normal&userScore=11.2"
                      "&mobileType=android&gameCode=1234567890");
        } else if (path == "/app/v1/rank/today" || path == "/app/v1/rank/total") {
            EXPECT_NE(RawHttpServer::Target(r).find("rankName=normal"), std::string::npos) << path;
        }
    }
}

} // namespace
