/*
 * Checks the account client over real loopback HTTP. A test sets canned replies, calls the
 * service, then steps frames until a recorder or a log line shows the outcome, and finally
 * compares callbacks, stored settings, request text and log. Stepping is essential, because
 * network results are delivered on the main thread. Registration puts the device id in memory and
 * settings, a login adds the account, and the rank calls need that account. Registration and guest
 * login also share one failure count, which the retry tests follow from call to call.
 */
#include "services/account/SDKService.h"

#include "services/account/ParamsDefine.h"
#include "tests/services/account/AccountTestKit.h"
#include "tests/services/account/ServiceTestWorld.h"
#include "tests/support/http/RawHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

using platform::LogLevel;
using testing_support::Backs;
using testing_support::RawHttpServer;
using testing_support::Routes;

namespace {

std::string Ok(std::string_view body) {
    return RawHttpServer::Reply(200, body);
}
// The body alone would read as a success, so tests using this reply show that the 500 status is
// enough to make an attempt fail.
std::string Fail() {
    return RawHttpServer::Reply(500, "{\"code\":0}");
}

class SDKServiceTest : public testing_support::ServiceTestWorld {
protected:
    SDKServiceTest() {
        server.SetResponder([this](const std::string& r) { return routes.Respond(r); });
        UseServers(server.Url(), server.Url());
    }
    // The responder uses routes, which is declared after server and therefore destroyed before it.
    // The server has to stop while routes still exists.
    ~SDKServiceTest() override { server.Stop(); }

    SDKService& Service() { return *SDKService::Instance(); }
    // The requests that reached one path.
    std::vector<std::string> RequestsTo(const std::string& path) const {
        std::vector<std::string> out;
        for (const std::string& r : server.Requests())
            if (RawHttpServer::Path(r) == path) out.push_back(r);
        return out;
    }
    // Registers (the reply must succeed) and logs in as a guest with account `account`.
    void LogIn(const std::string& account = "ACC-42") {
        routes.Set("/app/v1/mobile/register", Ok(R"({"code":0,"content":{"kxUdid":"UDID-1"}})"));
        // The account is spliced into the JSON without escaping, so it must not hold quotes or
        // backslashes.
        routes.Set("/app/v1/member/register",
                   Ok(R"({"code":"0","content":{"kxAccount":")" + account + R"(","nikename":"Nick"}})"));
        // Fn() captures the recorder by pointer, so a recorder must outlive its callback. The
        // waits below keep both alive until they have been called.
        Backs reg, login;
        Service().registerMobile(reg.Fn());
        // A fatal assertion returns from LogIn alone, and the calling test carries on after it.
        ASSERT_TRUE(StepUntil([&] { return reg.Any(); }));
        Service().loginWithGuest(login.Fn());
        ASSERT_TRUE(StepUntil([&] { return login.Any(); }));
        ASSERT_TRUE(login.calls[0].ok);
        ASSERT_EQ(Service().kxAccount(), account);
    }

    RawHttpServer server;
    Routes routes;
};

// --- Registration -------------------------------------------------------------

TEST_F(SDKServiceTest, StartRegisterWithAStoredIdReportsItAtOnceAndSendsNothing) {
    platform::Settings().SetString("_KORVA_UDID_", "STORED-7");
    Backs back;
    Service().startRegister(back.Fn());
    // No frame has been stepped yet, so this passes only if the callback ran inside startRegister
    // itself.
    ASSERT_EQ(back.calls.size(), 1u) << "reported before any frame";
    EXPECT_TRUE(back.calls[0].ok);
    EXPECT_EQ(back.calls[0].text, "STORED-7");
    EXPECT_EQ(Service().kxUdid(), "STORED-7");
    StepFor(20);
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(SDKServiceTest, RegistrationSendsTheDeviceInWireOrderAndStoresTheNewId) {
    const std::string body =
        "imei=dev-359881030314356&androidId=dev-359881030314356&address=dev-359881030314356"
        "&mobileType=android&gameCode=1234567890";
    // The success code is accepted both as a number and as a string, so the whole exchange runs
    // once for each form.
    for (const char* code : {"0", "\"0\""}) {
        SCOPED_TRACE(code);
        // An empty stored id counts as none. Without this reset the second round would find
        // NEW-UDID from the first, report it at once and send no request.
        platform::Settings().SetString("_KORVA_UDID_", "");
        const int before = server.RequestCount();
        routes.Set("/app/v1/mobile/register",
                   Ok(std::string(R"({"code":)") + code + R"(,"msg":"","content":{"kxUdid":"NEW-UDID"}})"));
        Backs back;
        Service().startRegister(back.Fn());
        ASSERT_TRUE(StepUntil([&] { return back.Any(); }));
        ASSERT_EQ(back.calls.size(), 1u);
        EXPECT_TRUE(back.calls[0].ok);
        EXPECT_EQ(back.calls[0].text, "NEW-UDID");
        EXPECT_EQ(back.calls[0].thread, std::this_thread::get_id()) << "back runs on the main thread";
        EXPECT_EQ(platform::Settings().GetString("_KORVA_UDID_"), "NEW-UDID");
        EXPECT_EQ(Service().kxUdid(), "NEW-UDID");
        ASSERT_EQ(server.RequestCount(), before + 1);
        const std::string r = server.Requests().back();
        EXPECT_EQ(RawHttpServer::RequestLine(r), "POST /app/v1/mobile/register HTTP/1.0");
        // One device id fills imei, androidId and address. The comparison is on the exact text, so
        // a change in field order fails as well as a change in value.
        EXPECT_EQ(RawHttpServer::Body(r), body);
    }
    EXPECT_TRUE(log->Contains("Korvasdk:注册手机=>" + ParamsDefine::KXSERVER_URL_REGISTER(), LogLevel::Info));
}

TEST_F(SDKServiceTest, RegistrationRepliesThatAreNotASuccessStoreNothing) {
    struct Case {
        std::string reply;
        std::string text;    // handed to back
        std::string logLine; // one line that must appear
        LogLevel level;
    };
    // The first two replies are well-formed refusals, so the server's msg goes to the callback and
    // the log line is Info. The others cannot be used as a registration, so the callback gets a
    // fixed text and the line is an Error.
    const Case cases[] = {
        {R"({"code":"1001","msg":"设备已封禁"})", "设备已封禁", "Korvasdk:注册手机－ 设备已封禁",
         LogLevel::Info},
        {R"({"code":7,"msg":"bad"})", "bad", "Korvasdk:注册手机－ bad", LogLevel::Info},
        {"<html>oops</html>", "Korvasdk:注册手机json字符解析异常",
         "Korvasdk:注册手机转换Json格式失败:<html>oops</html>", LogLevel::Error},
        // Success without an id is a format error: nothing to store, nothing to report as done.
        {R"({"code":0,"msg":"","content":{}})", "Korvasdk:注册手机json字符解析异常",
         "Korvasdk:注册手机转换Json格式失败:", LogLevel::Error},
        {R"({"code":"0","content":"plain"})", "Korvasdk:注册手机json字符解析异常",
         "Korvasdk:注册手机转换Json格式失败:", LogLevel::Error},
        {R"({"code":0,"content":{"kxUdid":""}})", "Korvasdk:注册手机json字符解析异常",
         "Korvasdk:注册手机转换Json格式失败:", LogLevel::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        log->Clear();
        routes.Set("/app/v1/mobile/register", Ok(c.reply));
        Backs back;
        Service().registerMobile(back.Fn());
        ASSERT_TRUE(StepUntil([&] { return back.Any(); }));
        // A few more frames would reveal a second call of the callback, which the wait above would
        // miss because it stops at the first.
        StepFor(3);
        ASSERT_EQ(back.calls.size(), 1u);
        EXPECT_FALSE(back.calls[0].ok);
        EXPECT_EQ(back.calls[0].text, c.text);
        EXPECT_TRUE(log->Contains(c.logLine, c.level));
        EXPECT_TRUE(log->Contains("Korvasdk:注册手机<=", LogLevel::Info));
        // HasKey is stricter than comparing with an empty string, since it also fails if an empty
        // id was written.
        EXPECT_FALSE(platform::Settings().HasKey("_KORVA_UDID_"));
        EXPECT_EQ(Service().kxUdid(), "");
        EXPECT_EQ(Service().TimeOutCount(), 0) << "a reply is not a failed attempt";
    }
}

// --- Retries ------------------------------------------------------------------

TEST_F(SDKServiceTest, TwelveFailedRegistrationsGiveUpAndResetTheCount) {
    routes.Set("/app/v1/mobile/register", Fail());
    Backs back;
    Service().registerMobile(back.Fn());
    // Twelve attempts are the first request plus eleven retries. At 91 frames a drain the retries
    // alone need about 1000 frames, hence the large limit.
    ASSERT_TRUE(StepUntil([&] { return back.Any(); }, 40000));
    StepFor(200); // two more drains: nothing else may be sent
    ASSERT_EQ(back.calls.size(), 1u);
    EXPECT_FALSE(back.calls[0].ok);
    EXPECT_EQ(back.calls[0].text, "Korvasdk:注册手机网络异常");
    EXPECT_EQ(RequestsTo("/app/v1/mobile/register").size(), 12u);
    // Giving up clears the count and the queue, so a later call starts again with its full number
    // of attempts.
    EXPECT_EQ(Service().TimeOutCount(), 0);
    EXPECT_EQ(Service().PendingRetries(), 0u);
    EXPECT_EQ(log->Count("网络异常(HttpPost_Dic)"), 12);
}

TEST_F(SDKServiceTest, RetriesWaitForTheNextDrain) {
    // Connection refused comes back at once; still, no retry may go out
    // before the drain, and only one retry per drain.
    UseServers("http://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()), server.Url());
    Backs back;
    Service().registerMobile(back.Fn());
    // After the first refusal the count is already 1 while the retry is still queued, which shows
    // that a failure does not resend directly.
    ASSERT_TRUE(StepUntil([&] { return Service().PendingRetries() == 1; }));
    EXPECT_EQ(Service().TimeOutCount(), 1);
    // Each drain (more than 1.5 s of game time, 91 frames at 1/60 s) lets one retry go.
    for (int drain = 2; drain <= 4; ++drain) {
        // 90 frames make exactly 1.5 s, which is not yet more than the limit, so the 91st releases
        // the retry. That retry is refused too, raising the count from 1 to 2, then to 3 and 4.
        ASSERT_TRUE(StepUntil([&] { return Service().TimeOutCount() == drain; }, 2000));
        EXPECT_LE(Service().PendingRetries(), 1u);
    }
    // Four failures are below the twelve at which registration gives up, so the caller has heard
    // nothing yet.
    EXPECT_FALSE(back.Any());
}

TEST_F(SDKServiceTest, TheFailureCountIsSharedByRegistrationAndGuestLogin) {
    // Three failed registrations, then success: the count stays at 3, so the
    // guest login that follows has four attempts left.
    std::atomic<int> registrations{0};
    // The counter is atomic because the responder increments it on the server's thread.
    server.SetResponder([&](const std::string& r) {
        const std::string path = RawHttpServer::Path(r);
        if (path == "/app/v1/mobile/register")
            return ++registrations <= 3 ? Fail() : Ok(R"({"code":0,"content":{"kxUdid":"U-9"}})");
        return Fail();
    });
    Backs reg, login;
    Service().startRegister(reg.Fn());
    ASSERT_TRUE(StepUntil([&] { return reg.Any(); }, 40000));
    ASSERT_TRUE(reg.calls[0].ok);
    // A success does not clear the count. The three failures stay and are charged to whichever
    // operation fails next.
    EXPECT_EQ(Service().TimeOutCount(), 3);

    Service().loginWithGuest(login.Fn());
    ASSERT_TRUE(StepUntil([&] { return login.Any(); }, 40000));
    // Two drains take 182 frames, so 200 would let out a retry that was still queued after giving
    // up.
    StepFor(200);
    ASSERT_EQ(login.calls.size(), 1u);
    EXPECT_FALSE(login.calls[0].ok);
    EXPECT_EQ(login.calls[0].text, "Korvasdk:游客登录网络异常");
    // Guest login gives up when the shared count reaches 7. It starts from 3 here, so four failed
    // requests bring it to 3 + 4 = 7.
    EXPECT_EQ(RequestsTo("/app/v1/member/register").size(), 4u);
    EXPECT_EQ(Service().TimeOutCount(), 0);
}

TEST_F(SDKServiceTest, GuestLoginFromZeroTriesSevenTimes) {
    routes.Set("/app/v1/member/register", Fail());
    Backs back;
    Service().loginWithGuest(back.Fn());
    ASSERT_TRUE(StepUntil([&] { return back.Any(); }, 40000));
    EXPECT_EQ(back.calls[0].text, "Korvasdk:游客登录网络异常");
    // With the count at 0 the same limit of 7 allows seven requests, fewer than the twelve that
    // registration gets.
    EXPECT_EQ(RequestsTo("/app/v1/member/register").size(), 7u);
}

// --- Logins -------------------------------------------------------------------

TEST_F(SDKServiceTest, GuestLoginSendsTheIdAndNameAndKeepsTheAccount) {
    // The space and the ampersand make form encoding visible: "U 1&2" must go out as "U+1%262", or
    // the ampersand would split the field in two.
    platform::Settings().SetString("_KORVA_UDID_", "U 1&2");
    routes.Set("/app/v1/member/register",
               Ok(R"({"code":0,"msg":"","content":{"kxAccount":"ACC-1","nikename":"玩家"}})"));
    Backs reg, login;
    // With an id in the settings this call loads it into memory and reports at once, so the login
    // can follow without a wait.
    Service().startRegister(reg.Fn());
    Service().loginWithGuest(login.Fn());
    ASSERT_TRUE(StepUntil([&] { return login.Any(); }));
    ASSERT_EQ(login.calls.size(), 1u);
    EXPECT_TRUE(login.calls[0].ok);
    // A successful login passes empty text to the callback. The account and name are read from the
    // service instead.
    EXPECT_EQ(login.calls[0].text, "");
    EXPECT_EQ(Service().kxAccount(), "ACC-1");
    EXPECT_EQ(Service().kxNikename(), "玩家");
    const auto requests = RequestsTo("/app/v1/member/register");
    ASSERT_EQ(requests.size(), 1u);
    // Non-ASCII characters in the name are sent as UTF-8 with each byte percent-encoded.
    EXPECT_EQ(RawHttpServer::Body(requests[0]),
              "kxUdid=U+1%262&platformType=guest&nikename=Pixel+7+%E6%B5%8B%E8%AF%95&mobileType=android"
              "&gameCode=1234567890");
}

TEST_F(SDKServiceTest, GuestLoginCode2000ForgetsTheStoredIdOnly) {
    platform::Settings().SetString("_KORVA_UDID_", "OLD");
    routes.Set("/app/v1/member/register", Ok(R"({"code":"2000","msg":"设备不存在"})"));
    Backs reg, login;
    // This copies OLD into memory, so the test can tell the stored id from the one in memory after
    // the reply.
    Service().startRegister(reg.Fn());
    Service().loginWithGuest(login.Fn());
    ASSERT_TRUE(StepUntil([&] { return login.Any(); }));
    EXPECT_FALSE(login.calls[0].ok);
    EXPECT_EQ(login.calls[0].text, "设备不存在");
    // The fallback "absent" separates an empty value from a missing key: the id is overwritten
    // with an empty string, not removed. The next startRegister that reads it will then register
    // afresh.
    EXPECT_EQ(platform::Settings().GetString("_KORVA_UDID_", "absent"), "");
    EXPECT_EQ(Service().kxUdid(), "OLD") << "the id in memory stays";
    EXPECT_EQ(Service().kxAccount(), "");
    EXPECT_TRUE(log->Contains("Korvasdk:游客登录－ 设备不存在", LogLevel::Info));
}

TEST_F(SDKServiceTest, GuestLoginOtherFailuresKeepTheStoredId) {
    struct Case {
        std::string reply;
        std::string text;
    };
    const Case cases[] = {
        {R"({"code":"2001","msg":"busy"})", "busy"},
        {"not json", "Korvasdk:游客登录json字符解析异常"},
    };
    // The id is stored once, outside the loop, so it has to survive a refusal with another code
    // and then an unreadable reply.
    platform::Settings().SetString("_KORVA_UDID_", "KEEP");
    for (const Case& c : cases) {
        routes.Set("/app/v1/member/register", Ok(c.reply));
        Backs login;
        Service().loginWithGuest(login.Fn());
        ASSERT_TRUE(StepUntil([&] { return login.Any(); }));
        EXPECT_FALSE(login.calls[0].ok);
        EXPECT_EQ(login.calls[0].text, c.text);
        EXPECT_EQ(platform::Settings().GetString("_KORVA_UDID_"), "KEEP");
    }
}

TEST_F(SDKServiceTest, PlatformLoginKeepsAccountNameAndHead) {
    routes.Set("/app/v1/member/register",
               Ok(R"({"code":0,"content":{"kxAccount":"P-1","nikename":"N","head":"http://h/a.png"}})"));
    Backs back;
    // No registration comes first, so this login runs without a device id.
    Service().loginWithPlatform("facebook", "fb-7", "Name", "http://h/a.png", back.Fn());
    ASSERT_TRUE(StepUntil([&] { return back.Any(); }));
    EXPECT_TRUE(back.calls[0].ok);
    EXPECT_EQ(Service().kxAccount(), "P-1");
    EXPECT_EQ(Service().kxHeadUrl(), "http://h/a.png");
    // The empty kxUdid is still sent and keeps its place at the front, and the colon and slashes
    // of the picture address are percent-encoded.
    EXPECT_EQ(RawHttpServer::Body(RequestsTo("/app/v1/member/register").at(0)),
              "kxUdid=&platformType=facebook&platformAccount=fb-7&nikename=Name&head=http%3A%2F%2Fh%2Fa.png"
              "&mobileType=android&gameCode=1234567890");
}

// --- Rankings -----------------------------------------------------------------

TEST_F(SDKServiceTest, RankOperationsRefuseBeforeLogin) {
    Backs today, total;
    Service().TodayRank(today.Fn(), "normal");
    Service().TotalRank(total.Fn(), "normal");
    Service().uploadRankInfo("DEBUG", 1, 11.2f, "normal");
    StepFor(100);
    // A refused query does not call its callback, not even with ok = false, so a caller waiting
    // for an answer gets none. The error line is the only trace.
    EXPECT_FALSE(today.Any());
    EXPECT_FALSE(total.Any());
    EXPECT_EQ(server.RequestCount(), 0);
    // One line for each of the three refused calls.
    EXPECT_EQ(log->Count("登录不成功，account不存在"), 3);
    EXPECT_TRUE(log->Contains("登录不成功，account不存在", LogLevel::Error));
}

TEST_F(SDKServiceTest, UploadRankInfoSendsTheScoreInWireOrder) {
    LogIn("ACC-42");
    routes.Set("/app/v1/rank/upload", Ok(R"({"code":0})"));
    Service().uploadRankInfo("DEBUG", 1, 11.2f, "normal");
    // uploadRankInfo takes no callback, so the log is the only place where its outcome shows, for
    // this success and for the refusal below.
    ASSERT_TRUE(StepUntil([&] { return log->Contains("Korvasdk:上传排行信息成功"); }));
    const auto requests = RequestsTo("/app/v1/rank/upload");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(RawHttpServer::RequestLine(requests[0]), "POST /app/v1/rank/upload HTTP/1.0");
    EXPECT_EQ(RawHttpServer::Body(requests[0]),
              "kxUdid=ACC-42&userHead=1&userName=DEBUG&rankName=normal&userScore=11.2&mobileType=android"
              "&gameCode=1234567890");

    routes.Set("/app/v1/rank/upload", Ok(R"({"code":3,"msg":"分数无效"})"));
    Service().uploadRankInfo("DEBUG", 1, 1.0f, "normal");
    ASSERT_TRUE(StepUntil([&] { return log->Contains("Korvasdk:上传排行信息－ 分数无效"); }));
}

TEST_F(SDKServiceTest, RankQueriesHandTheWholeReplyOn) {
    // The space in the account shows that the query string is encoded as well, giving
    // kxUdid=ACC+42 in the request.
    LogIn("ACC 42");
    struct Query {
        const char* path;
        const char* label;
        std::function<void(SDKService::Back)> run;
    };
    const Query queries[] = {
        {"/app/v1/rank/total", "获取总排行", [&](SDKService::Back b) { Service().TotalRank(b, "normal"); }},
        {"/app/v1/rank/today", "获取当日排行", [&](SDKService::Back b) { Service().TodayRank(b, "normal"); }},
    };
    const std::string query = "kxUdid=ACC+42&rankName=normal&mobileType=android&gameCode=1234567890";
    // The log shows the same query with the account masked, while the request line carries the
    // real one.
    const std::string shown = "kxUdid=***&rankName=normal&mobileType=android&gameCode=1234567890";
    for (const Query& q : queries) {
        SCOPED_TRACE(q.label);
        struct Reply {
            std::string body;
            bool ok;
            std::string text;
        };
        // On success the callback gets this entire body, including code, and not just the list
        // inside content.
        const std::string list = R"({"code":"0","content":[{"userName":"DEBUG","userScore":11.2}]})";
        const Reply replies[] = {
            {list, true, list},
            {R"({"code":"5","msg":"无排行"})", false, "无排行"},
            {"", false, std::string("Korvasdk:") + q.label + "json字符解析异常"},
        };
        for (const Reply& reply : replies) {
            routes.Set(q.path, Ok(reply.body));
            // All three replies are served from one path, so the earlier requests are counted
            // first and exactly one more is expected.
            const int before = static_cast<int>(RequestsTo(q.path).size());
            Backs back;
            q.run(back.Fn());
            ASSERT_TRUE(StepUntil([&] { return back.Any(); }));
            EXPECT_EQ(back.calls[0].ok, reply.ok);
            EXPECT_EQ(back.calls[0].text, reply.text);
            const auto requests = RequestsTo(q.path);
            ASSERT_EQ(static_cast<int>(requests.size()), before + 1);
            EXPECT_EQ(RawHttpServer::RequestLine(requests.back()),
                      std::string("GET ") + q.path + "?" + query + " HTTP/1.1");
        }
        EXPECT_TRUE(log->Contains(
            std::string("Korvasdk:") + q.label + "=>" + server.Url(q.path) + "?" + shown, LogLevel::Info));
    }
}

// --- Server time ----------------------------------------------------------------

TEST_F(SDKServiceTest, ServerTimeReportsTheContent) {
    struct Case {
        std::string reply;
        bool ok;
        std::string text;
    };
    // A numeric content reaches the callback as text. An empty body, a 500 and broken JSON all end
    // in one shared message, while a refusal passes on the server's msg. The last reply nests
    // 100000 arrays and must be turned down like broken JSON instead of exhausting the stack.
    const Case cases[] = {
        {Ok(R"({"code":0,"content":1766466000})"), true, "1766466000"},
        {Ok(R"({"code":"0","content":"2026-12-23 05:00:00"})"), true, "2026-12-23 05:00:00"},
        {Ok(R"({"code":"9","msg":"维护中"})"), false, "维护中"},
        {Ok(""), false, "获取服务器:json字符为空"},
        {Fail(), false, "获取服务器:json字符为空"},
        {Ok("[1,2"), false, "获取服务器:json字符为空"},
        {Ok(R"({"code":0,"content":)" + std::string(100000, '[') + std::string(100000, ']') + "}"), false,
         "获取服务器:json字符为空"},
    };
    for (const Case& c : cases) {
        // The nested reply is over 200000 characters long, so the trace is cut to keep a failure
        // message readable.
        SCOPED_TRACE(c.reply.substr(0, 120));
        routes.Set("/app/v1/game/gettime", c.reply);
        Backs back;
        Service().getServerTime(back.Fn());
        ASSERT_TRUE(StepUntil([&] { return back.Any(); }));
        EXPECT_EQ(back.calls[0].ok, c.ok);
        EXPECT_EQ(back.calls[0].text, c.text);
    }
    for (const std::string& r : server.Requests())
        EXPECT_EQ(RawHttpServer::RequestLine(r), "GET /app/v1/game/gettime HTTP/1.1");
    EXPECT_TRUE(log->Contains("获取服务器时间：{\"code\":0,\"content\":1766466000}", LogLevel::Info));
    EXPECT_FALSE(log->Contains("=>")) << "the time request writes no => line";
}

// --- Game record and game information ------------------------------------------------

TEST_F(SDKServiceTest, AddGameAnnouncesAndGameInfoSendsNothing) {
    // This is a refusal code, so the checks below can show that AddGame writes the reply line but
    // no failure line.
    routes.Set("/app/v1/mobile/register", Ok(R"({"code":"1","msg":"ignored"})"));
    SDKData d = SDKData::Get();
    d.ANNOUNCED_GAME_ID = "9876543210";
    // The address contains an ampersand of its own. It has to arrive as %26, or hl would become a
    // separate form field.
    d.ANNOUNCED_GAME_URL = "market://details?id=com.example.other&hl=en";
    d.ANNOUNCED_GAME_NAME = "Other Game";
    SDKData::Set(d);
    // This call comes first, so that a request from it would be counted by the time AddGame has
    // its reply.
    Service().uploadGameinfoToService();
    Service().AddGame();
    ASSERT_TRUE(StepUntil([&] { return log->Contains("Korvasdk:注册游戏<="); }));
    ASSERT_EQ(server.RequestCount(), 1) << "the game information goes nowhere";
    const std::string r = server.Requests()[0];
    EXPECT_EQ(RawHttpServer::RequestLine(r), "POST /app/v1/mobile/register HTTP/1.0");
    // AddGame posts to the same path as device registration but with other fields, and its body
    // has no gameCode at the end.
    EXPECT_EQ(RawHttpServer::Body(r),
              "platformId=9876543210&platformUrl=market%3A%2F%2Fdetails%3Fid%3Dcom.example.other%26hl%3Den"
              "&platformVersion=1.0&name=Other+Game&mobileType=android");
    EXPECT_TRUE(log->Contains("Korvasdk:注册游戏=>" + server.Url("/app/v1/mobile/register"), LogLevel::Info));
    EXPECT_FALSE(log->Contains("Korvasdk:注册游戏－")) << "the outcome is ignored";
}

// --- Credentials in the log ---------------------------------------------------------

TEST_F(SDKServiceTest, CredentialsNeverReachTheLog) {
    routes.Set("/app/v1/mobile/register", Ok(R"({"code":0,"content":{"kxUdid":"SECRET-UDID"}})"));
    routes.Set("/app/v1/member/register",
               Ok(R"({"code":0,"content":{"kxAccount":"SECRET-ACCOUNT","nikename":"Nick"}})"));
    routes.Set("/app/v1/rank/today", Ok(R"({"code":0,"content":[]})"));
    Backs reg, login, today;
    Service().startRegister(reg.Fn());
    ASSERT_TRUE(StepUntil([&] { return reg.Any(); }));
    Service().loginWithGuest(login.Fn());
    ASSERT_TRUE(StepUntil([&] { return login.Any(); }));
    Service().TodayRank(today.Fn(), "normal");
    ASSERT_TRUE(StepUntil([&] { return today.Any(); }));

    // The values still reach the callbacks and the server.
    EXPECT_EQ(reg.calls[0].text, "SECRET-UDID");
    EXPECT_EQ(Service().kxAccount(), "SECRET-ACCOUNT");
    // Masking applies to the log text alone, so the request must still carry the real account.
    EXPECT_NE(RawHttpServer::Target(RequestsTo("/app/v1/rank/today").at(0)).find("kxUdid=SECRET-ACCOUNT"),
              std::string::npos);

    // The reply is logged with its structure intact and only the id starred. In the login reply
    // below, nikename stays readable next to the masked account.
    EXPECT_TRUE(log->Contains(R"(Korvasdk:注册手机<={"code":0,"content":{"kxUdid":"***"}})", LogLevel::Info));
    EXPECT_TRUE(log->Contains(
        R"(Korvasdk:游客登录<={"code":0,"content":{"kxAccount":"***","nikename":"Nick"}})", LogLevel::Info));
    EXPECT_TRUE(
        log->Contains("发送请求信息:imei=***&androidId=***&address=***&mobileType=android", LogLevel::Info));
    EXPECT_TRUE(log->Contains("发送请求信息:kxUdid=***&platformType=guest", LogLevel::Info));
    EXPECT_TRUE(
        log->Contains("Korvasdk:获取当日排行=>" + server.Url("/app/v1/rank/today") + "?kxUdid=***&rankName",
                      LogLevel::Info));
    // Every line at every level is searched, so a secret leaking through some other message fails
    // too. The device id is included because registration sends it under three names.
    for (const auto& line : log->Lines())
        for (const char* secret : {"SECRET-UDID", "SECRET-ACCOUNT", kDeviceId})
            EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

// --- Lifetime -------------------------------------------------------------------------

TEST_F(SDKServiceTest, AReplyAfterTheServiceIsGoneIsDropped) {
    // While silent, the server records the request but holds back the reply, which keeps the call
    // in flight.
    server.SetSilent(true);
    Backs back;
    Service().getServerTime(back.Fn());
    // The request must have reached the server before the service is destroyed. Otherwise the test
    // might not cover a late reply at all.
    ASSERT_TRUE(server.WaitForRequests(1));
    world->Destroy(Service().Object());
    // The step lets the destruction take effect before the reply is released.
    Step();
    server.SetSilent(false); // the reply now arrives for a service that no longer exists
    ASSERT_TRUE(HttpUtils::WaitIdle(std::chrono::seconds(20)));
    // WaitIdle covers the transfer, but delivery needs frames. Without these steps the callback
    // could stay silent merely because nothing had run it.
    StepFor(5);
    EXPECT_FALSE(back.Any());
}

// --- Score text -------------------------------------------------------------------------

TEST(SDKServiceScoreTest, ScoresAreWrittenWithSevenSignificantDigits) {
    struct Case {
        float score;
        const char* text;
    };
    // Seven digits hide the float error: 11.2f is stored as about 11.1999998 and prints as 11.2.
    // 1234567 just fits, while 12345678 has eight digits and is rounded to 1.234568E+07. Trailing
    // zeros are dropped, and the exponent has a sign and at least two digits.
    const Case cases[] = {
        {11.2f, "11.2"},
        {100.0f, "100"},
        {1.0e7f, "1E+07"},
        {0.0f, "0"},
        {-3.25f, "-3.25"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {0.1f, "0.1"},
        {1.0e-5f, "1E-05"},
        {999.99f, "999.99"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SDKService::FormatScore(c.score), c.text) << c.score;
}

} // namespace
