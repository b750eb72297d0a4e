// Account replies that are JSON but not of the expected shape: no "code", a
// success without the member the operation needs, a server time that is no
// time. Each is a failure with a message that says so, and changes nothing
// that was known.
#include "services/account/SDKService.h"

#include "tests/services/account/AccountTestKit.h"
#include "tests/services/account/ServiceTestWorld.h"
#include "tests/support/http/RawHttpServer.h"

#include <gtest/gtest.h>

using platform::LogLevel;
using testing_support::Backs;
using testing_support::RawHttpServer;
using testing_support::Routes;

namespace {

std::string Ok(std::string_view body) {
    return RawHttpServer::Reply(200, body);
}

enum class Op { Register, GuestLogin, PlatformLogin, TotalRank, TodayRank, ServerTime };

struct OpInfo {
    const char* path;
    const char* label; ///< "" for the server time, which has none
};

OpInfo Info(Op op) {
    switch (op) {
    case Op::Register:
        return {"/app/v1/mobile/register", "注册手机"};
    case Op::GuestLogin:
        return {"/app/v1/member/register", "游客登录"};
    case Op::PlatformLogin:
        return {"/app/v1/member/register", "平台登录"};
    case Op::TotalRank:
        return {"/app/v1/rank/total", "获取总排行"};
    case Op::TodayRank:
        return {"/app/v1/rank/today", "获取当日排行"};
    case Op::ServerTime:
        return {"/app/v1/game/gettime", ""};
    }
    return {"", ""};
}

class ReplyShapeTest : public testing_support::ServiceTestWorld {
protected:
    ReplyShapeTest() {
        server.SetResponder([this](const std::string& r) { return routes.Respond(r); });
        UseServers(server.Url(), server.Url());
    }
    ~ReplyShapeTest() override { server.Stop(); }

    SDKService& Service() { return *SDKService::Instance(); }
    void LogIn() {
        routes.Set("/app/v1/mobile/register", Ok(R"({"code":0,"content":{"kxUdid":"UDID-1"}})"));
        routes.Set("/app/v1/member/register",
                   Ok(R"({"code":"0","content":{"kxAccount":"ACC-1","nikename":"N"}})"));
        Backs reg, login;
        Service().registerMobile(reg.Fn());
        ASSERT_TRUE(StepUntil([&] { return reg.Any(); }));
        Service().loginWithGuest(login.Fn());
        ASSERT_TRUE(StepUntil([&] { return login.Any(); }));
        ASSERT_EQ(Service().kxAccount(), "ACC-1");
    }
    void Run(Op op, const SDKService::Back& back) {
        switch (op) {
        case Op::Register:
            Service().registerMobile(back);
            break;
        case Op::GuestLogin:
            Service().loginWithGuest(back);
            break;
        case Op::PlatformLogin:
            Service().loginWithPlatform("fb", "u", "n", "h", back);
            break;
        case Op::TotalRank:
            Service().TotalRank(back, "normal");
            break;
        case Op::TodayRank:
            Service().TodayRank(back, "normal");
            break;
        case Op::ServerTime:
            Service().getServerTime(back);
            break;
        }
    }

    RawHttpServer server;
    Routes routes;
};

TEST_F(ReplyShapeTest, RepliesOfTheWrongShapeFailWithAFormatErrorAndKeepWhatWasKnown) {
    struct Case {
        Op op;
        const char* reply;
    };
    const Case cases[] = {
        // No "code", or one that is neither text nor a number: the reply says nothing about the outcome.
        {Op::Register, R"({"msg":"","content":{"kxUdid":"U-2"}})"},
        {Op::Register, R"({})"},
        {Op::Register, R"({"code":true,"content":{"kxUdid":"U-2"}})"},
        {Op::GuestLogin, R"({"content":{"kxAccount":"ACC-2","nikename":"M"}})"},
        {Op::GuestLogin, R"({"code":null,"msg":"x"})"},
        {Op::PlatformLogin, R"({"msg":"denied"})"},
        {Op::TotalRank, R"({"content":[]})"},
        {Op::TodayRank, R"({})"},
        {Op::TodayRank, R"({"code":{"v":0}})"},
        {Op::ServerTime, R"({"content":1766466000})"},
        // A login that succeeds without an account to keep.
        {Op::GuestLogin, R"({"code":0})"},
        {Op::GuestLogin, R"({"code":0,"content":{}})"},
        {Op::GuestLogin, R"({"code":0,"content":{"nikename":"M"}})"},
        {Op::GuestLogin, R"({"code":"0","content":{"kxAccount":"","nikename":"M"}})"},
        {Op::GuestLogin, R"({"code":0,"content":{"kxAccount":null}})"},
        {Op::GuestLogin, R"({"code":0,"content":"ACC-2"})"},
        {Op::PlatformLogin, R"({"code":0,"content":{"nikename":"M","head":"h"}})"},
        // A server time that is no time.
        {Op::ServerTime, R"({"code":0,"content":{"t":1766466000}})"},
        {Op::ServerTime, R"({"code":0,"content":[1766466000]})"},
        {Op::ServerTime, R"({"code":0,"content":true})"},
        {Op::ServerTime, R"({"code":0,"content":null})"},
        {Op::ServerTime, R"({"code":0,"content":""})"},
        {Op::ServerTime, R"({"code":0})"},
    };
    LogIn();
    for (const Case& c : cases) {
        const OpInfo info = Info(c.op);
        SCOPED_TRACE(std::string(info.path) + " " + c.reply);
        log->Clear();
        routes.Set(info.path, Ok(c.reply));
        Backs back;
        Run(c.op, back.Fn());
        ASSERT_TRUE(StepUntil([&] { return back.Any(); }));
        StepFor(3);
        ASSERT_EQ(back.calls.size(), 1u);
        EXPECT_FALSE(back.calls[0].ok);
        const std::string label = info.label;
        if (label.empty()) {
            EXPECT_EQ(back.calls[0].text, "获取服务器:json字符解析异常");
        } else {
            EXPECT_EQ(back.calls[0].text, "Korvasdk:" + label + "json字符解析异常");
            EXPECT_TRUE(log->Contains("Korvasdk:" + label + "转换Json格式失败:", LogLevel::Error));
            EXPECT_FALSE(log->Contains("Korvasdk:" + label + "－ ")) << "not a failure code";
        }
        EXPECT_EQ(Service().kxAccount(), "ACC-1");
        EXPECT_EQ(Service().kxNikename(), "N");
        EXPECT_EQ(Service().kxUdid(), "UDID-1");
        EXPECT_EQ(platform::Settings().GetString("_KORVA_UDID_"), "UDID-1");
    }
}

TEST_F(ReplyShapeTest, AnUploadReplyWithoutACodeIsAFormatErrorNotASuccessOrAFailureCode) {
    LogIn();
    for (const char* reply : {R"({})", R"({"msg":"stored"})", R"({"code":[0]})"}) {
        SCOPED_TRACE(reply);
        log->Clear();
        routes.Set("/app/v1/rank/upload", Ok(reply));
        Service().uploadRankInfo("DEBUG", 1, 11.2f, "normal");
        ASSERT_TRUE(StepUntil([&] { return log->Contains("Korvasdk:上传排行信息<="); }));
        StepFor(3);
        EXPECT_TRUE(log->Contains("Korvasdk:上传排行信息转换Json格式失败:", LogLevel::Error));
        EXPECT_FALSE(log->Contains("Korvasdk:上传排行信息成功"));
        EXPECT_FALSE(log->Contains("Korvasdk:上传排行信息－ "));
    }
}

// The shapes that are right still pass: a code as text or number, a number as an account.
TEST_F(ReplyShapeTest, WellShapedRepliesStillSucceed) {
    routes.Set("/app/v1/member/register", Ok(R"({"code":0,"content":{"kxAccount":90210}})"));
    Backs login;
    Service().loginWithGuest(login.Fn());
    ASSERT_TRUE(StepUntil([&] { return login.Any(); }));
    EXPECT_TRUE(login.calls[0].ok);
    EXPECT_EQ(Service().kxAccount(), "90210");
    EXPECT_EQ(Service().kxNikename(), "") << "a login without a nickname keeps an empty one";

    for (const char* reply :
         {R"({"code":"0","content":1766466000})", R"({"code":0,"content":"1766466000"})"}) {
        routes.Set("/app/v1/game/gettime", Ok(reply));
        Backs time;
        Service().getServerTime(time.Fn());
        ASSERT_TRUE(StepUntil([&] { return time.Any(); }));
        EXPECT_TRUE(time.calls[0].ok) << reply;
        EXPECT_EQ(time.calls[0].text, "1766466000");
    }
}

} // namespace
