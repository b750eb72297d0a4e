// The account client against servers that misbehave on purpose: replies of
// 100 MB or without end, 100,000 nested brackets, wrong types in every field,
// servers that accept and never answer, and a flood of 1,000 requests. Every
// result callback runs exactly once on the main thread, nothing invalid is
// stored, and no frame takes more than 50 ms meanwhile.
#include "services/account/SDKService.h"

#include "tests/services/account/AccountTestKit.h"
#include "tests/services/account/ServiceTestWorld.h"
#include "tests/support/http/FrameWatch.h"
#include "tests/support/http/RawHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>

using platform::LogLevel;
using testing_support::Backs;
using testing_support::FrameWatch;
using testing_support::RawHttpServer;
using testing_support::Routes;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Puts a body into a well-formed 200 reply, so a test that uses it fails on the content and never
// on the HTTP status.
std::string Ok(std::string_view body) {
    return RawHttpServer::Reply(200, body);
}

// Connects the real service to a local server whose replies are set per path. Frames are stepped
// through `frames`, which times them, so a test that called `Step` directly would leave those
// frames out of the responsiveness check.
class AccountHostileServerTest : public testing_support::ServiceTestWorld {
protected:
    AccountHostileServerTest() {
        server.SetResponder([this](const std::string& r) { return routes.Respond(r); });
        // Both service addresses point at the one server, so its request count covers everything
        // the client sends.
        UseServers(server.Url(), server.Url());
    }
    ~AccountHostileServerTest() override {
        // Stopped before the members go: `routes` is declared after `server` and so destroyed
        // first, while the responder still reads it.
        server.Stop();
        // Thread limit and reply bound are static and some tests change them through the settings,
        // so both go back to their defaults.
        HttpUtils::SetThreadLimit(8);
        HttpUtils::SetMaxReplyBytes(HttpUtils::kDefaultMaxReplyBytes);
    }

    SDKService& Service() { return *SDKService::Instance(); }
    void Set(const std::string& path, std::string reply) { routes.Set(path, std::move(reply)); }
    // Steps frames until `done` holds or `maxFrames` have passed, and returns false in the second
    // case. Results are delivered on the main thread, so waiting without stepping would never see
    // one.
    bool Until(const std::function<bool()>& done, int maxFrames = 60000) {
        return frames.Until([&] { Step(); }, done, maxFrames);
    }
    void Frames(int n) {
        frames.For([&] { Step(); }, n);
    }
    // Registers and logs in through well-formed replies.
    void LogIn() {
        // The two replies give the code once as the number 0 and once as the text "0"; both count
        // as success.
        Set("/app/v1/mobile/register", Ok(R"({"code":0,"content":{"kxUdid":"UDID-1"}})"));
        Set("/app/v1/member/register", Ok(R"({"code":"0","content":{"kxAccount":"ACC-1","nikename":"N"}})"));
        Backs reg, login;
        Service().registerMobile(reg.Fn());
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(Until([&] { return reg.Any(); }));
        Service().loginWithGuest(login.Fn());
        ASSERT_TRUE(Until([&] { return login.Any(); }));
        ASSERT_EQ(Service().kxAccount(), "ACC-1");
    }
    // Judges the longest frame seen so far in the test, so it belongs at the end, after the load
    // has been handled.
    void ExpectResponsive() const {
        EXPECT_TRUE(frames.Responsive())
            << "longest frame " << frames.Longest().count() << " µs over " << frames.Frames() << " frames";
    }

    RawHttpServer server;
    Routes routes;
    FrameWatch frames;
};

TEST_F(AccountHostileServerTest, RepliesPastTheSettingsBoundFailTheirRequestOnce) {
    struct Case {
        const char* name;
        std::string head;
        // Length of the streamed body; 0 stands for a stream that does not end.
        std::uint64_t bodyBytes;
    };
    const Case cases[] = {
        {"a reply of 100 MB",
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(100 * kMiB) + "\r\nConnection: close\r\n\r\n",
         100 * kMiB},
        {"a reply that never ends", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 0},
    };
    ASSERT_EQ(SDKData::Get().MAX_REPLY_BYTES, 8 * 1024 * 1024) << "the default bound is 8 MiB";
    LogIn();
    // The reply starts like a good envelope, so only its size makes it wrong.
    const std::string chunk = R"({"code":0,"content":{"kxUdid":")" + std::string(64 * 1024, 'u');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the place of the routed replies. Neither body closes its JSON string, so no
        // complete envelope ever arrives.
        server.SetStreamingReply(c.head, chunk, c.bodyBytes);
        // Cleared for each case, because the count of size errors below is exact.
        log->Clear();
        Backs time, today, reg;
        Service().getServerTime(time.Fn());
        Service().TodayRank(today.Fn(), "normal");
        ASSERT_TRUE(Until([&] { return time.Any() && today.Any(); }));
        // An emptied stored id makes `registerMobile` send a request again. The id held in memory
        // stays, which is why `kxUdid()` is still UDID-1 afterwards.
        platform::Settings().SetString("_KORVA_UDID_", "");
        Service().registerMobile(reg.Fn()); // retried: 12 attempts, then one failure
        ASSERT_TRUE(Until([&] { return reg.Any(); }));
        // A hundred frames after the first result give a wrong second callback time to show up
        // before the sizes are checked.
        Frames(100);
        ASSERT_EQ(time.calls.size(), 1u);
        EXPECT_FALSE(time.calls[0].ok);
        // An oversized reply is reported in the same way as one with empty text, so the message
        // speaks of an empty JSON string and not of the size.
        EXPECT_EQ(time.calls[0].text, "获取服务器:json字符为空");
        ASSERT_EQ(today.calls.size(), 1u);
        EXPECT_FALSE(today.calls[0].ok);
        ASSERT_EQ(reg.calls.size(), 1u);
        EXPECT_FALSE(reg.calls[0].ok);
        EXPECT_EQ(reg.calls[0].text, "Korvasdk:注册手机网络异常");
        for (const Backs* b : {&time, &today, &reg})
            EXPECT_EQ(b->calls[0].thread, std::this_thread::get_id());
        EXPECT_EQ(platform::Settings().GetString("_KORVA_UDID_"), "") << "nothing was stored";
        EXPECT_EQ(Service().kxUdid(), "UDID-1");
        // Server time and ranking are tried once each and registration twelve times, with one
        // error line per attempt: 14 in all.
        EXPECT_EQ(log->Count("HttpUtils: the reply is larger than 8388608 bytes"), 2 + 12);
        server.ClearStreamingReply();
    }
    ExpectResponsive();
}

TEST_F(AccountHostileServerTest, ALargeReadableReplyIsReadOffTheMainThread) {
    LogIn();
    // About 512 KiB of ranking entries: masked and parsed on the worker.
    std::string list = R"({"code":"0","content":[)";
    // Adds entries until the text reaches 512 KiB, far under the 8 MiB bound, so size alone must
    // not fail it. The comma is left out before the first entry.
    for (int i = 0; list.size() < kMiB / 2; ++i)
        list += std::string(i ? "," : "") + R"({"userName":"P)" + std::to_string(i) + R"(","userScore":1.5})";
    list += "]}";
    Set("/app/v1/rank/today", Ok(list));
    // The content is one string of 524,288 digits, which checks that a long value comes back at
    // full length.
    Set("/app/v1/game/gettime", Ok(R"({"code":0,"content":")" + std::string(kMiB / 2, '7') + R"("})"));
    Backs today, time;
    Service().TodayRank(today.Fn(), "normal");
    Service().getServerTime(time.Fn());
    ASSERT_TRUE(Until([&] { return today.Any() && time.Any(); }));
    ASSERT_EQ(today.calls.size(), 1u);
    EXPECT_TRUE(today.calls[0].ok);
    EXPECT_EQ(today.calls[0].text, list) << "the whole reply is handed on";
    ASSERT_EQ(time.calls.size(), 1u);
    EXPECT_TRUE(time.calls[0].ok);
    EXPECT_EQ(time.calls[0].text.size(), kMiB / 2);
    // Sanitizer builds run much slower, so frame times are judged only without one.
    if (!FrameWatch::kUnderSanitizer) {
        ExpectResponsive();
    }
}

TEST_F(AccountHostileServerTest, TheBoundComesFromTheSettings) {
    // Changes a copy and sets it back whole, before the first request, so the new bound applies to
    // that request.
    SDKData d = SDKData::Get();
    d.MAX_REPLY_BYTES = 64;
    SDKData::Set(d);
    // The envelope adds 23 bytes to the 100 digits, so the body is 123 bytes and passes the bound
    // of 64.
    Set("/app/v1/game/gettime", Ok(R"({"code":0,"content":")" + std::string(100, '9') + R"("})"));
    Backs back;
    Service().getServerTime(back.Fn());
    ASSERT_TRUE(Until([&] { return back.Any(); }));
    ASSERT_EQ(back.calls.size(), 1u);
    EXPECT_FALSE(back.calls[0].ok);
    EXPECT_TRUE(log->Contains("HttpUtils: the reply is larger than 64 bytes", LogLevel::Error));
    // At 22 bytes this body fits under the same bound, which shows that the client works on after
    // an oversized reply. The number 7 is handed on as the text "7".
    Set("/app/v1/game/gettime", Ok(R"({"code":0,"content":7})"));
    Backs small;
    Service().getServerTime(small.Fn());
    ASSERT_TRUE(Until([&] { return small.Any(); }));
    EXPECT_TRUE(small.calls[0].ok);
    EXPECT_EQ(small.calls[0].text, "7");
}

TEST_F(AccountHostileServerTest, NestedBracketsAndWrongTypesStoreNothing) {
    // Only 200,000 bytes, well under the reply bound, so it is the nesting that the reader has to
    // cope with. A reader that recursed once per bracket could run out of stack here.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepObjects = [] {
        std::string s;
        // The same depth with objects: each level costs five bytes to open and one to close, about
        // 600 KB altogether.
        for (int i = 0; i < 100000; ++i)
            s += "{\"a\":";
        s += "1";
        s += std::string(100000, '}');
        return s;
    }();
    // Registration replies that must neither store an id nor report success.
    const std::string registerReplies[] = {
        deep,
        deepObjects,
        R"({"code":0,"content":{"kxUdid":)" + deep + "}}",
        R"({"code":0,"content":)" + deep + "}",
        R"({"code":0,"content":{"kxUdid":["UDID"]}})",
        R"({"code":0,"content":{"kxUdid":{"id":"UDID"}}})",
        R"({"code":0,"content":{"kxUdid":true}})",
        R"({"code":0,"content":{"kxUdid":null}})",
        R"({"code":0,"content":["kxUdid","UDID"]})",
        R"({"code":0,"content":"UDID"})",
        R"({"code":[0],"content":{"kxUdid":"UDID"}})",
        R"({"code":{"v":0},"content":{"kxUdid":"UDID"}})",
        R"({"code":false,"content":{"kxUdid":"UDID"}})",
        R"({"code":null,"content":{"kxUdid":"UDID"}})",
        R"({"code":0.0,"content":{"kxUdid":"UDID"}})",
        R"({"code":"1","msg":["a",{"b":1}],"content":{"kxUdid":"UDID"}})",
        R"({"code":"1","msg":)" + deep + "}",
        R"(["code",0])",
        R"("code")",
        "12",
        "null",
    };
    // Each reply breaks one rule: wrong nesting, an id that is neither text nor a number, or a
    // code that is not zero. The codes false and 0.0 fail here although 0 and "0" are accepted
    // elsewhere.
    for (const std::string& reply : registerReplies) {
        // Shortened to 80 characters, since some replies are hundreds of kilobytes long.
        SCOPED_TRACE(reply.substr(0, 80));
        Set("/app/v1/mobile/register", Ok(reply));
        Backs back;
        Service().registerMobile(back.Fn());
        ASSERT_TRUE(Until([&] { return back.Any(); }));
        Frames(3);
        ASSERT_EQ(back.calls.size(), 1u);
        EXPECT_FALSE(back.calls[0].ok);
        // As nothing is stored, the next reply in the list again meets an unregistered client and
        // is really requested.
        EXPECT_FALSE(platform::Settings().HasKey("_KORVA_UDID_"));
        EXPECT_EQ(Service().kxUdid(), "");
    }
    // A number is an id as its digits (the server's ids are numbers on some deployments).
    Set("/app/v1/mobile/register", Ok(R"({"code":0,"content":{"kxUdid":90210}})"));
    // This success also prepares the logins below: each failed one must leave the stored id at
    // 90210.
    Backs number;
    Service().registerMobile(number.Fn());
    ASSERT_TRUE(Until([&] { return number.Any(); }));
    EXPECT_TRUE(number.calls[0].ok);
    EXPECT_EQ(platform::Settings().GetString("_KORVA_UDID_"), "90210");

    // Guest logins whose account or name is no text keep the account unknown.
    const std::string loginReplies[] = {
        R"({"code":0,"content":{"kxAccount":["ACC"],"nikename":"N"}})",
        R"({"code":0,"content":{"kxAccount":{"a":"ACC"},"nikename":"N"}})",
        R"({"code":0,"content":{"kxAccount":true,"nikename":"N"}})",
        R"({"code":0,"content":{"kxAccount":"ACC","nikename":["N"]}})",
        R"({"code":0,"content":{"kxAccount":)" + deep + "}}",
        deep,
    };
    for (const std::string& reply : loginReplies) {
        SCOPED_TRACE(reply.substr(0, 80));
        Set("/app/v1/member/register", Ok(reply));
        Backs back;
        Service().loginWithGuest(back.Fn());
        ASSERT_TRUE(Until([&] { return back.Any(); }));
        Frames(3);
        ASSERT_EQ(back.calls.size(), 1u);
        EXPECT_FALSE(back.calls[0].ok);
        EXPECT_EQ(back.calls[0].text, "Korvasdk:游客登录json字符解析异常");
        // One case has a valid account and only a bad name. The account must stay empty even then,
        // so the fields are checked together before any of them is kept.
        EXPECT_EQ(Service().kxAccount(), "");
        EXPECT_EQ(Service().kxNikename(), "");
        EXPECT_EQ(platform::Settings().GetString("_KORVA_UDID_"), "90210");
    }
    // The same for a platform login, whose head is kept too.
    Set("/app/v1/member/register", Ok(R"({"code":0,"content":{"kxAccount":"P","nikename":"N","head":[1]}})"));
    Backs platformLogin;
    // Account and name are valid here and only the head is an array, yet none of the three may be
    // kept.
    Service().loginWithPlatform("fb", "u", "n", "h", platformLogin.Fn());
    ASSERT_TRUE(Until([&] { return platformLogin.Any(); }));
    EXPECT_FALSE(platformLogin.calls[0].ok);
    EXPECT_EQ(Service().kxAccount(), "");
    EXPECT_EQ(Service().kxHeadUrl(), "");

    // Server time and rankings hand nothing on from such replies.
    for (const std::string& reply : {deep, std::string(R"({"code":[0],"content":1})")}) {
        // The first reply cannot be read as an envelope at all, while the second is valid JSON
        // whose code is an array.
        Set("/app/v1/game/gettime", Ok(reply));
        Backs back;
        Service().getServerTime(back.Fn());
        ASSERT_TRUE(Until([&] { return back.Any(); }));
        Frames(3);
        ASSERT_EQ(back.calls.size(), 1u);
        EXPECT_FALSE(back.calls[0].ok);
    }
    ExpectResponsive();
}

TEST_F(AccountHostileServerTest, AServerThatNeverAnswersEndsEachRequestOnceWhenItGoes) {
    // Done before the server falls silent, so there is a known account for the failed login to
    // leave alone.
    LogIn();
    server.SetSilent(true);
    Backs time, today, total, reg, login;
    Service().getServerTime(time.Fn());
    Service().TodayRank(today.Fn(), "normal");
    Service().TotalRank(total.Fn(), "normal");
    Service().loginWithGuest(login.Fn());
    // Two requests come from `LogIn` and four from the calls above. Waiting for all six makes sure
    // that each one is held by the server before the frames are counted.
    ASSERT_TRUE(server.WaitForRequests(2 + 4));
    // The frame loop goes on while the server holds every line.
    Frames(200);
    for (const Backs* b : {&time, &today, &total, &login})
        EXPECT_FALSE(b->Any()) << "no answer yet";
    EXPECT_EQ(Service().kxAccount(), "ACC-1");
    server.Stop(); // the held lines close; retries find no server
    ASSERT_TRUE(Until([&] { return time.Any() && today.Any() && total.Any() && login.Any(); }));
    // More frames after all four have ended, to catch a request that reports a second time.
    Frames(100);
    for (const Backs* b : {&time, &today, &total, &login}) {
        ASSERT_EQ(b->calls.size(), 1u);
        EXPECT_FALSE(b->calls[0].ok);
    }
    EXPECT_EQ(login.calls[0].text, "Korvasdk:游客登录网络异常");
    EXPECT_EQ(Service().kxAccount(), "ACC-1") << "a failed login keeps what was known";
    EXPECT_EQ(platform::Settings().GetString("_KORVA_UDID_"), "UDID-1");
    ExpectResponsive();
}

TEST_F(AccountHostileServerTest, AFloodOfAThousandRequestsIsAnsweredOnceEachWithinTheThreadBound) {
    SDKData d = SDKData::Get();
    d.REQUEST_THREADS = 3;
    SDKData::Set(d);
    std::atomic<int> unanswered{0};
    std::atomic<int> most{0};
    std::atomic<int> served{0};
    // Replaces the fixture's responder. It may run on several server threads at once, so its
    // counters are atomic.
    server.SetResponder([&](const std::string&) {
        // `fetch_add` returns the value before the addition, so the added 1 makes `now` include
        // this request.
        const int now = unanswered.fetch_add(1) + 1;
        int seen = most.load();
        // Raises the maximum without a lock. A failed exchange loads the current value into
        // `seen`, and the loop ends once that is at least `now`. If `most` is 2 and another thread
        // sets 3 first, a thread with `now` at 3 stops without writing.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Holds each request open for a moment so that overlaps really happen. With three at a
        // time, a thousand requests take at least a third of a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int n = served.fetch_add(1);
        // Taken off before the reply is returned. The client can start its next request once it
        // has the reply, and counting this one as well would show more than three.
        unanswered.fetch_sub(1);
        return Ok(R"({"code":0,"content":)" + std::to_string(n) + "}");
    });
    constexpr int kRequests = 1000;
    // Sized once and never resized, so no element moves while its request is open.
    std::vector<Backs> backs(kRequests);
    for (Backs& b : backs)
        Service().getServerTime(b.Fn());
    // Read after the requests are made, when the service has passed the setting on to `HttpUtils`.
    EXPECT_EQ(HttpUtils::ThreadLimit(), 3) << "the bound comes from the settings";
    ASSERT_TRUE(Until([&] {
        for (const Backs& b : backs)
            if (!b.Any()) return false;
        return true;
    }));
    Frames(5);
    std::set<std::string> texts;
    for (const Backs& b : backs) {
        ASSERT_EQ(b.calls.size(), 1u);
        EXPECT_TRUE(b.calls[0].ok);
        texts.insert(b.calls[0].text);
    }
    // The server numbers its replies 0 to 999, so a thousand different texts mean that no reply
    // was delivered twice or mixed up.
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(kRequests)) << "each back got its own reply";
    // Exactly one request per call: this test does not log in, and a retry would raise the count.
    EXPECT_EQ(server.RequestCount(), kRequests);
    EXPECT_LE(most.load(), 3);
    ExpectResponsive();
}

} // namespace
