/*
 * Runs HttpUtils against local servers that record each request, and checks the bytes sent, the
 * result handed back, the thread a callback ran on and the lines logged. A table holds the
 * blocking, callback and timed ways of sending a GET or a form POST, and small adapters turn each
 * into one common outcome, so a single loop can hold them all to the same rule. Uploads,
 * redirects, reply decoding and identifiers have tests of their own. Waiting for the request
 * threads to go idle comes before callback counts are checked and again after each test.
 */
#include "services/http/HttpUtils.h"

#include "platform/core/Log.h"
#include "tests/support/TestWorld.h"
#include "tests/support/http/LoopbackServer.h"
#include "tests/support/http/RawHttpServer.h"
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <thread>

using testing_support::RawHttpServer;

namespace {

// Longer than the 10000 ms the timed variants use by default, so a request that times out reports
// that itself before the waiting test gives up.
constexpr auto kWait = std::chrono::seconds(20);

// What a caller sees of one request, and the thread its callback ran on.
struct Outcome {
    // For calls that hand back only text, this is whether the text is non-empty; for the timed
    // calls it is the flag they reported.
    bool ok = false;
    std::string text;
    std::thread::id thread;
};

// Runs a non-blocking call that reports through a text callback and waits
// (bounded) for that callback; checks that it ran exactly once.
Outcome AwaitText(const std::function<void(HttpUtils::TextCallback)>& start) {
    // The promise and the counter are shared with the callback, so a callback that comes after
    // this function gave up still finds them alive.
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    start([promise, calls](const std::string& text) {
        // Only the first call fills the promise, because a second set_value would throw on the
        // request thread. Later calls just raise the counter, which is checked at the end.
        if (calls->fetch_add(1) == 0) promise->set_value({!text.empty(), text, std::this_thread::get_id()});
    });
    // Taking the future after the start is fine: a callback that has already run left its value in
    // the promise's shared state.
    auto f = promise->get_future();
    if (f.wait_for(kWait) != std::future_status::ready) {
        ADD_FAILURE() << "callback never came";
        return {};
    }
    Outcome o = f.get();
    // The first callback is enough to continue, so the request must be completely over before the
    // count is read; otherwise a late second call would be missed.
    EXPECT_TRUE(HttpUtils::WaitIdle(kWait));
    EXPECT_EQ(calls->load(), 1) << "callback must run exactly once";
    return o;
}

// Works like AwaitText, but keeps the reported flag as it is, so a successful empty reply stays
// distinct from a failure.
Outcome AwaitResult(const std::function<void(HttpUtils::ResultCallback)>& start) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    start([promise, calls](bool ok, const std::string& text) {
        if (calls->fetch_add(1) == 0) promise->set_value({ok, text, std::this_thread::get_id()});
    });
    auto f = promise->get_future();
    if (f.wait_for(kWait) != std::future_status::ready) {
        ADD_FAILURE() << "callback never came";
        return {};
    }
    Outcome o = f.get();
    EXPECT_TRUE(HttpUtils::WaitIdle(kWait));
    EXPECT_EQ(calls->load(), 1) << "callback must run exactly once";
    return o;
}

Outcome Blocking(std::string text) {
    // Evaluated after the blocking call has returned, so the thread recorded is the caller's own.
    return {!text.empty(), text, std::this_thread::get_id()};
}

// One way of sending a request, so a table can run every variant of a family.
struct Variant {
    std::string name;
    // Decides which error line a failure must log and whether the parameters are looked for in the
    // body or in the query.
    bool post;
    // True for the variants that take a timeout and report a flag; the timeout test skips the
    // others.
    bool flagged;
    std::function<Outcome(const std::string& url, const HttpParams& params)> send;
};

// The timeout reaches only the two timed variants. It is captured by value because the returned
// functions outlive this call. The inner lambdas may capture by reference, as the await helpers
// call them before returning.
std::vector<Variant> RequestVariants(int timeoutMs = 10000) {
    return {
        {"HttpGet", false, false,
         [](const std::string& u, const HttpParams& p) { return Blocking(HttpUtils::HttpGet(u, p)); }},
        {"AsyncHttpGet", false, false,
         [](const std::string& u, const HttpParams& p) {
             return AwaitText([&](HttpUtils::TextCallback cb) { HttpUtils::AsyncHttpGet(u, p, cb); });
         }},
        {"AsyncHttpGet timed", false, true,
         [timeoutMs](const std::string& u, const HttpParams& p) {
             return AwaitResult(
                 [&](HttpUtils::ResultCallback cb) { HttpUtils::AsyncHttpGet(u, p, timeoutMs, cb); });
         }},
        {"HttpPost_Dic", true, false,
         [](const std::string& u, const HttpParams& p) { return Blocking(HttpUtils::HttpPost_Dic(u, p)); }},
        {"AsyncHttoPost", true, false,
         [](const std::string& u, const HttpParams& p) {
             return AwaitText([&](HttpUtils::TextCallback cb) { HttpUtils::AsyncHttoPost(u, p, cb); });
         }},
        {"AsyncHttoPost timed", true, true,
         [timeoutMs](const std::string& u, const HttpParams& p) {
             return AwaitResult(
                 [&](HttpUtils::ResultCallback cb) { HttpUtils::AsyncHttoPost(u, p, timeoutMs, cb); });
         }},
    };
}

const char* ErrorLine(const Variant& v) {
    // Blocking, untimed and timed calls of one method share the same line, so the method alone
    // selects it.
    return v.post ? "网络异常(HttpPost_Dic)" : "网络异常(HttpGet)";
}

class HttpUtilsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { HttpUtils::GlobalInit(); }
    // Runs before the temporary directory and the log capture are destroyed, so a request that is
    // still running does not outlive them.
    void TearDown() override { EXPECT_TRUE(HttpUtils::WaitIdle(kWait)); }

    testing_support::TempDir dir;
    platform::ScopedLogCapture log;
};

// --- Parameter text ---------------------------------------------------------

TEST_F(HttpUtilsTest, ParameterTextEncodesEachNameAndValue) {
    struct Case {
        HttpParams params;
        std::string expected;
    };
    // The rules behind the expected texts: a space becomes '+'; letters, digits and * - . _ stay;
    // everything else becomes %XX in upper case for each UTF-8 byte, so one Chinese character
    // gives three groups. Names are encoded like values, an empty value keeps its '=', and no
    // parameters give an empty text.
    const Case cases[] = {
        {{}, ""},
        {{{"a", "1"}}, "a=1"},
        {{{"a", "1"}, {"b", "2"}, {"c", ""}}, "a=1&b=2&c="},
        {{{"v", "a b&c"}}, "v=a+b%26c"},
        {{{"link", "market://details?id=com.example.game&hl=en"}},
         "link=market%3A%2F%2Fdetails%3Fid%3Dcom.example.game%26hl%3Den"},
        {{{"nikename", "默认"}}, "nikename=%E9%BB%98%E8%AE%A4"},
        {{{"keep", "AZaz09*-._"}, {"other", "~!'()+=%/"}},
         "keep=AZaz09*-._&other=%7E%21%27%28%29%2B%3D%25%2F"},
        {{{"a b", "x"}}, "a+b=x"},
        // Insertion order, not name order; setting a name again keeps its place.
        {{{"z", "1"}, {"a", "2"}, {"z", "3"}}, "z=3&a=2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpUtils::GetDicStringFormat(c.params), c.expected);
}

TEST_F(HttpUtilsTest, EncodedValuesArriveWholeAtARealServer) {
    // The server side decodes with the test server library's own form decoder.
    RawHttpServer server;
    // The values contain &, = and ?, which would split or cut the parameter text if they were sent
    // raw, and characters of more than one byte.
    const HttpParams params{
        {"space", "a b&c=d"}, {"link", "market://details?id=com.example.game&hl=en"}, {"name", "默认 设备"}};
    for (const Variant& v : RequestVariants()) {
        SCOPED_TRACE(v.name);
        // One server serves all variants, so each round compares with the count before it. The
        // check that exactly one request was added also guards the back() below against an empty
        // list.
        const int before = server.RequestCount();
        const Outcome o = v.send(server.Url(v.post ? "/f" : "/q"), params);
        EXPECT_EQ(o.text, "OK");
        ASSERT_EQ(server.RequestCount(), before + 1);
        const std::string r = server.Requests().back();
        const std::string target = RawHttpServer::Target(r);
        httplib::Params got;
        // A POST carries the parameters in its body, a GET after the '?' of its target. Getting
        // exactly three back shows that no value was split at an & of its own.
        httplib::detail::parse_query_text(
            v.post ? RawHttpServer::Body(r) : target.substr(target.find('?') + 1), got);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got.find("space")->second, "a b&c=d");
        EXPECT_EQ(got.find("link")->second, "market://details?id=com.example.game&hl=en");
        EXPECT_EQ(got.find("name")->second, "默认 设备");
    }
}

// --- Wire forms ---------------------------------------------------------------

TEST_F(HttpUtilsTest, RequestsCarryExactlyTheirWireForm) {
    RawHttpServer server;
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
    // The same encoded text serves as the GET query and as the POST body. The space in "u 1" has
    // become '+', so the body is 29 bytes long, and that is the Content-Length expected.
    const std::string body = "kxUdid=u+1&mobileType=android";
    const HttpParams params{{"kxUdid", "u 1"}, {"mobileType", "android"}};
    for (const Variant& v : RequestVariants()) {
        SCOPED_TRACE(v.name);
        const int before = server.RequestCount();
        EXPECT_EQ(v.send(server.Url("/app/v1/x"), params).text, "OK");
        ASSERT_EQ(server.RequestCount(), before + 1);
        // The whole request is compared, so an added header, another header order or another
        // protocol version fails. A POST goes out as HTTP/1.0 and a GET as HTTP/1.1, and the GET
        // has a Content-Type, with its trailing semicolon, although it has no body.
        const std::string expected = v.post ? "POST /app/v1/x HTTP/1.0\r\n" + host +
                                                  "Content-Type: application/x-www-form-urlencoded\r\n"
                                                  "Content-Length: " +
                                                  std::to_string(body.size()) + "\r\n\r\n" + body
                                            : "GET /app/v1/x?" + body + " HTTP/1.1\r\n" + host +
                                                  "Content-Type: text/html;charset=UTF-8;\r\n\r\n";
        EXPECT_EQ(server.Requests().back(), expected);
    }
}

TEST_F(HttpUtilsTest, GetWithoutParametersRequestsTheBareAddress) {
    RawHttpServer server;
    const std::string url = server.Url("/app/v1/game/gettime");
    // No parameters may be given by leaving the argument out or by passing an empty set, in
    // blocking and non-blocking form; each must send the same request line.
    const std::function<void()> calls[] = {
        [&] { HttpUtils::HttpGet(url); },
        [&] { HttpUtils::HttpGet(url, HttpParams{}); },
        [&] { AwaitText([&](HttpUtils::TextCallback cb) { HttpUtils::AsyncHttpGet(url, {}, cb); }); },
        [&] {
            AwaitResult([&](HttpUtils::ResultCallback cb) { HttpUtils::AsyncHttpGet(url, {}, 5000, cb); });
        },
    };
    for (const auto& call : calls)
        call();
    ASSERT_EQ(server.RequestCount(), 4);
    // Comparing the whole first line also rules out a '?' left at the end of the address.
    for (const std::string& r : server.Requests())
        EXPECT_EQ(r.substr(0, r.find("\r\n")), "GET /app/v1/game/gettime HTTP/1.1");
}

// Sets environment variables for one test and removes them again.
class ScopedEnv {
public:
    explicit ScopedEnv(std::vector<std::pair<std::string, std::string>> vars) : vars_(std::move(vars)) {
        // Reads the member, since the constructor's argument has already been moved from.
        for (const auto& [name, value] : vars_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : vars_)
            ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::string>> vars_;
};

TEST_F(HttpUtilsTest, LoopbackRequestsBypassAProxyFromTheEnvironment) {
    // A proxy on a loopback port that nothing listens on: a request sent to it fails.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort());
    // no_proxy names a different host, so the bypass cannot come from the environment's own
    // exception list. The variables are set before the server and the requests start, and as the
    // server is declared later, it is destroyed before they are removed.
    const ScopedEnv env({{"http_proxy", proxy}, {"all_proxy", proxy}, {"no_proxy", "example.invalid"}});
    RawHttpServer server;
    for (const Variant& v : RequestVariants()) {
        SCOPED_TRACE(v.name);
        const int before = server.RequestCount();
        EXPECT_EQ(v.send(server.Url("/direct"), {{"a", "1"}}).text, "OK");
        ASSERT_EQ(server.RequestCount(), before + 1);
        // Origin form, as without a proxy.
        EXPECT_EQ(RawHttpServer::Target(server.Requests().back()).rfind("/direct", 0), 0u);
    }
}

TEST_F(HttpUtilsTest, LargeFormBodyIsSentWithoutWaitingForContinue) {
    RawHttpServer server;
    const std::string big(5000, 'x');
    EXPECT_EQ(HttpUtils::HttpPost_Dic(server.Url("/big"), {{"v", big}}), "OK");
    ASSERT_EQ(server.RequestCount(), 1);
    const std::string r = server.Requests()[0];
    // With an Expect header the client would hold the body back until the server sent an interim
    // answer.
    EXPECT_EQ(r.find("Expect:"), std::string::npos);
    // The + 4 skips the blank line that ends the head, so this compares the complete body.
    EXPECT_EQ(r.substr(r.find("\r\n\r\n") + 4), "v=" + big);
}

TEST_F(HttpUtilsTest, UploadSendsTheMultipartBodyByteForByte) {
    RawHttpServer server(RawHttpServer::Reply(200, "{\"code\":0}"));
    // The explicit length of 17 is needed because the literal holds a NUL: built without it, the
    // string would end after 8 bytes. The line break, the NUL and the byte 0xff would each show a
    // body handled as text.
    const std::string content("\x89PNG\r\n\x1a\n\0\xff binary", 17);
    const auto path = dir.Path() / "shot.png";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // upload reads it.
    std::ofstream(path, std::ios::binary) << content;

    // Together with the reading taken after the call, this brackets the moment the boundary was
    // made, as the boundary is a tick count.
    const std::uint64_t before = HttpUtils::LocalTicks();
    const Outcome o = AwaitText([&](HttpUtils::TextCallback cb) {
        HttpUtils::AsyncUploadFile(server.Url("/app/v1/upload/image"), path.string(), "图片 1.png", cb);
    });
    const std::uint64_t after = HttpUtils::LocalTicks();
    EXPECT_EQ(o.text, "{\"code\":0}");
    ASSERT_EQ(server.RequestCount(), 1);
    const std::string r = server.Requests()[0];

    std::smatch m;
    // The match results point into this string, so it has to be a named object that lives as long
    // as they are used.
    const std::string head = r.substr(0, r.find("\r\n\r\n") + 4);
    ASSERT_TRUE(std::regex_search(head, m, std::regex("boundary=([0-9A-F]+)\r\n"))) << head;
    const std::string boundary = m[1];
    EXPECT_NE(boundary[0], '0');
    // Reads the boundary back as a base 16 number, the reverse of BoundaryFromTicks.
    const std::uint64_t ticks = std::stoull(boundary, nullptr, 16);
    EXPECT_GE(ticks, before);
    EXPECT_LE(ticks, after);

    // The boundary differs on each run, so it is taken from the request and the body is rebuilt
    // with it. The helper is checked against a spelled-out body first, and then the bytes on the
    // wire against the same text.
    const std::string body = HttpUtils::MultipartBody(boundary, "图片 1.png", content);
    const std::string expectedBody =
        "\r\n--" + boundary +
        "\r\nContent-Disposition:form-data;name=\"file\";filename=\"图片 1.png\"\r\n"
        "Content-Type:application/octet-stream\r\n\r\n" +
        content + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(body, expectedBody);
    // The Content-Length covers the whole multipart body, including the line break before the
    // first boundary and the closing boundary line.
    const std::string expected =
        "POST /app/v1/upload/image HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
        "\r\nContent-Type: multipart/form-data;charset=utf-8;boundary=" + boundary +
        "\r\nContent-Length: " + std::to_string(expectedBody.size()) + "\r\n\r\n" + expectedBody;
    EXPECT_EQ(r, expected);
}

TEST_F(HttpUtilsTest, UploadStartsWithAnEmptyCookieStoreOfItsOwn) {
    // A redirect that sets a cookie: the upload follows it with that cookie
    // (its store is live), and the next upload starts without it (a new store).
    RawHttpServer server;
    // "/up" answers with a redirect that sets the cookie; any other path echoes the Cookie header
    // it received, so the final text shows what the redirected request carried.
    server.SetResponder([](const std::string& r) {
        if (RawHttpServer::Path(r) == "/up")
            return RawHttpServer::Reply(302, "", "Location: /done\r\nSet-Cookie: s=1; Path=/\r\n");
        return RawHttpServer::Reply(200, "cookie=" + RawHttpServer::Header(r, "Cookie"));
    });
    const auto path = dir.Path() / "f.bin";
    std::ofstream(path) << "data";
    for (int round = 0; round < 2; ++round) {
        const Outcome o = AwaitText([&](HttpUtils::TextCallback cb) {
            HttpUtils::AsyncUploadFile(server.Url("/up"), path.string(), "f.bin", cb);
        });
        EXPECT_EQ(o.text, "cookie=s=1") << "round " << round;
    }
    const auto requests = server.Requests();
    // Each round makes two requests, "/up" and then "/done". Entries 0 and 2 are therefore the
    // starts of the uploads, and entries 1 and 3 the redirected requests.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(RawHttpServer::Header(requests[0], "Cookie"), "");
    EXPECT_EQ(RawHttpServer::Header(requests[2], "Cookie"), "")
        << "a second upload must not inherit the first one's cookies";
}

// --- Failures -----------------------------------------------------------------

TEST_F(HttpUtilsTest, ErrorStatusIsAFailureAndItsBodyIsDropped) {
    // The body looks like a normal JSON answer with code 0, so a caller that was handed it could
    // take the failure for a success.
    RawHttpServer server(RawHttpServer::Reply(500, "{\"code\":0,\"msg\":\"boom\"}"));
    for (const Variant& v : RequestVariants()) {
        SCOPED_TRACE(v.name);
        log->Clear();
        const Outcome o = v.send(server.Url("/x"), {{"a", "1"}});
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.text, "");
        EXPECT_TRUE(log->Contains(ErrorLine(v), platform::LogLevel::Error));
    }
    server.SetDefaultReply(RawHttpServer::Reply(404, "missing"));
    EXPECT_EQ(HttpUtils::HttpGet(server.Url("/gone")), "");
}

TEST_F(HttpUtilsTest, UnreachablePortFailsWithTheFamilysErrorLine) {
    const std::string url =
        "http://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()) + "/x";
    for (const Variant& v : RequestVariants()) {
        SCOPED_TRACE(v.name);
        log->Clear();
        const Outcome o = v.send(url, {});
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.text, "");
        // Exactly one line: a failure must not be logged twice on its way from the request to the
        // callback.
        EXPECT_EQ(log->Count(ErrorLine(v)), 1);
        EXPECT_TRUE(log->Contains(ErrorLine(v), platform::LogLevel::Error));
    }
}

TEST_F(HttpUtilsTest, TimedRequestsGiveUpAfterTheirTimeout) {
    RawHttpServer server;
    server.SetSilent(true);
    // 300 ms against a server that never answers; 0 must not mean "wait forever".
    for (int timeoutMs : {300, 0}) {
        for (const Variant& v : RequestVariants(timeoutMs)) {
            // The variants without a timeout argument would sit on the silent server for far
            // longer than this test waits.
            if (!v.flagged) continue;
            SCOPED_TRACE(v.name + " " + std::to_string(timeoutMs));
            log->Clear();
            const int before = server.RequestCount();
            const Outcome o = v.send(server.Url("/slow"), {{"a", "1"}});
            EXPECT_FALSE(o.ok);
            EXPECT_EQ(o.text, "");
            EXPECT_TRUE(log->Contains(ErrorLine(v), platform::LogLevel::Error));
            // With a timeout of 0 the request may end before it reaches the server, so arrival is
            // only required for the 300 ms round.
            if (timeoutMs > 0) {
                EXPECT_TRUE(server.WaitForRequests(before + 1))
                    << "the request reached the server before timing out";
            }
        }
    }
}

TEST_F(HttpUtilsTest, UploadOfAnUnreadableFileReportsOnceWithEmptyText) {
    RawHttpServer server;
    // 2 GiB without writing them: a sparse file.
    const auto huge = dir.Path() / "huge.bin";
    std::ofstream(huge).close();
    // 1 << 31 is 2147483648, one more than a signed 32-bit integer can hold, so the shift is done
    // in the wider type. Resizing sets the length without writing the data.
    std::filesystem::resize_file(huge, std::uintmax_t{1} << 31);
    // A missing file, a directory and a file of 2 GiB: each must take the same failure path, with
    // one callback, empty text and one error line.
    const std::filesystem::path paths[] = {dir.Path() / "nope.png", dir.Path(), huge};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.string());
        log->Clear();
        const Outcome o = AwaitText([&](HttpUtils::TextCallback cb) {
            HttpUtils::AsyncUploadFile(server.Url("/up"), path.string(), "f.png", cb);
        });
        EXPECT_EQ(o.text, "");
        EXPECT_EQ(log->Count("网络异常(HttpPost_File)"), 1);
        EXPECT_TRUE(log->Contains("网络异常(HttpPost_File)", platform::LogLevel::Error));
    }
    // The file is found unreadable before anything is sent, so no upload reaches the server.
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(HttpUtilsTest, UploadFailureStatusGivesEmptyText) {
    RawHttpServer server(RawHttpServer::Reply(500, "nope"));
    const auto path = dir.Path() / "f.bin";
    std::ofstream(path) << "data";
    const Outcome o = AwaitText([&](HttpUtils::TextCallback cb) {
        HttpUtils::AsyncUploadFile(server.Url("/up"), path.string(), "f.bin", cb);
    });
    EXPECT_EQ(o.text, "");
    EXPECT_TRUE(log->Contains("网络异常(HttpPost_File)", platform::LogLevel::Error));
}

// --- Redirects ------------------------------------------------------------------

TEST_F(HttpUtilsTest, RedirectsAreFollowedToHttpOnly) {
    RawHttpServer server;
    // "/old" redirects once, "/loop" to itself without end and "/file" to a local file address.
    // Other paths answer with the text that shows a redirect was followed.
    server.SetResponder([](const std::string& r) {
        const std::string path = RawHttpServer::Path(r);
        if (path == "/old") return RawHttpServer::Reply(302, "", "Location: /new\r\n");
        if (path == "/loop") return RawHttpServer::Reply(302, "", "Location: /loop\r\n");
        if (path == "/file") return RawHttpServer::Reply(302, "", "Location: file:///etc/passwd\r\n");
        return RawHttpServer::Reply(200, "moved here");
    });
    for (const Variant& v : RequestVariants()) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(v.send(server.Url("/old"), {}).text, "moved here");
    }
    const int before = server.RequestCount();
    EXPECT_EQ(HttpUtils::HttpGet(server.Url("/loop")), "") << "an endless redirect ends in a failure";
    // The first request is not a redirect, hence the 1 in front of the number of redirects
    // allowed.
    EXPECT_EQ(server.RequestCount() - before, 1 + HttpUtils::kMaxRedirects);
    EXPECT_EQ(HttpUtils::HttpGet(server.Url("/file")), "") << "a redirect to a local file is refused";
    EXPECT_TRUE(log->Contains("网络异常(HttpGet)", platform::LogLevel::Error));
}

// --- Replies ----------------------------------------------------------------------

TEST_F(HttpUtilsTest, RepliesAreDecodedAsUtf8) {
    struct Case {
        std::string sent;
        std::string seen;
    };
    // Valid text passes unchanged and a leading byte order mark is dropped. The stray byte FF
    // becomes the replacement character U+FFFD, which is EF BF BD in UTF-8, and so does the
    // cut-off sequence E6 B3, as one character for both bytes. The literals are split before "cd"
    // because c and d are hex digits and would be read as part of the escape.
    const Case cases[] = {
        {"{\"msg\":\"注册成功\"}", "{\"msg\":\"注册成功\"}"},
        {"\xEF\xBB\xBF{\"a\":1}", "{\"a\":1}"},
        {"ab\xFF"
         "cd",
         "ab\xEF\xBF\xBD"
         "cd"},
        {"x\xE6\xB3", "x\xEF\xBF\xBD"},
    };
    RawHttpServer server;
    for (const Case& c : cases) {
        server.QueueReply(RawHttpServer::Reply(200, c.sent));
        EXPECT_EQ(HttpUtils::HttpGet(server.Url("/t")), c.seen);
    }
}

TEST_F(HttpUtilsTest, NonBlockingCallbacksRunOnAThreadOfTheirOwn) {
    RawHttpServer server;
    const auto main = std::this_thread::get_id();
    for (const Variant& v : RequestVariants()) {
        const Outcome o = v.send(server.Url("/t"), {});
        EXPECT_TRUE(o.ok) << v.name;
        // The test goes by the name: rfind at position 0 is a prefix check, so a variant added to
        // the table must start with "Async" exactly when it reports through a callback.
        if (v.name.rfind("Async", 0) == 0)
            EXPECT_NE(o.thread, main) << v.name;
        else
            EXPECT_EQ(o.thread, main) << v.name;
    }
}

// Sends 40 GETs at once, each with parameter `name` = its index, to a server
// that echoes that parameter; every callback must get its own index back.
void ExpectConcurrentEchoes(const std::string& url, const std::string& name) {
    constexpr int kCount = 40;
    std::mutex mutex;
    // Sized in advance so that each callback writes its own slot by index, whatever order the
    // replies come in.
    std::vector<std::string> got(kCount);
    for (int i = 0; i < kCount; ++i)
        HttpUtils::AsyncHttpGet(url, {{name, std::to_string(i)}}, [&, i](const std::string& t) {
            std::lock_guard lock(mutex);
            got[static_cast<std::size_t>(i)] = t;
        });
    // The callbacks refer to the mutex and the vector of this function, so they must all have run
    // before it reads the results and returns.
    ASSERT_TRUE(HttpUtils::WaitIdle(kWait));
    std::lock_guard lock(mutex);
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)], std::to_string(i));
}

TEST_F(HttpUtilsTest, ManyConcurrentRequestsEachGetTheirReply) {
    RawHttpServer server;
    server.SetResponder([](const std::string& r) {
        const std::string target = RawHttpServer::Target(r);
        // For the target "/echo?i=7" this cuts after "i=" and replies "7".
        return RawHttpServer::Reply(200, target.substr(target.find("i=") + 2));
    });
    ExpectConcurrentEchoes(server.Url("/echo"), "i");
}

// --- Log lines ---------------------------------------------------------------------

TEST_F(HttpUtilsTest, RequestLinesShowTheAddressAndMaskCredentials) {
    RawHttpServer server;
    const HttpParams params{{"imei", "359881030314356"},
                            {"androidId", "a1b2"},
                            {"address", "00:11:22"},
                            {"kxUdid", "U-77"},
                            {"mobileType", "android"}};
    // The four identifying values are replaced by asterisks, while the names, their order and the
    // harmless mobileType stay readable.
    const std::string masked = "imei=***&androidId=***&address=***&kxUdid=***&mobileType=android";

    HttpUtils::HttpGet(server.Url("/g"), params);
    EXPECT_TRUE(log->Contains("HttpGet URL:" + server.Url("/g") + "?" + masked, platform::LogLevel::Info));

    log->Clear();
    HttpUtils::HttpPost_Dic(server.Url("/p"), params);
    AwaitText([&](HttpUtils::TextCallback cb) { HttpUtils::AsyncHttoPost(server.Url("/p"), params, cb); });
    AwaitResult(
        [&](HttpUtils::ResultCallback cb) { HttpUtils::AsyncHttoPost(server.Url("/p"), params, 5000, cb); });
    // One line each from the blocking, the untimed and the timed POST above.
    EXPECT_EQ(log->Count("发送请求信息:" + masked), 3);

    log->Clear();
    AwaitText([&](HttpUtils::TextCallback cb) { HttpUtils::AsyncHttpGet(server.Url("/g"), params, cb); });
    EXPECT_EQ(log->Count("HttpGet URL:"), 0) << "the non-blocking GET writes no address line";

    for (const auto& line : log->Lines())
        for (const char* secret : {"359881030314356", "a1b2", "00%3A11%3A22", "U-77"})
            EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    // The server still got the real values.
    for (const std::string& r : server.Requests())
        EXPECT_NE(r.find("imei=359881030314356"), std::string::npos);
}

// --- Files and identifiers -----------------------------------------------------------

TEST_F(HttpUtilsTest, SaveImageReadsTheWholeFile) {
    std::string content(200000, '\0');
    // As 7 and 256 share no factor, the low byte runs through all 256 values, NUL and line breaks
    // among them, so a read that stops at or changes one of them is noticed.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    const auto path = dir.Path() / "img.bin";
    std::ofstream(path, std::ios::binary) << content;
    const auto bytes = HttpUtils::SaveImage(path.string());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    // A file that cannot be opened gives an empty result, the same as an empty file would.
    EXPECT_TRUE(HttpUtils::SaveImage((dir.Path() / "missing").string()).empty());
}

TEST_F(HttpUtilsTest, IdentifiersHaveTheirFormsAndDiffer) {
    // The fixed 4 and the group that starts with 8, 9, a or b are the version and variant marks of
    // a random (version 4) GUID.
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    // One to 16 lower-case digits without a leading zero, or a lone 0, so the text can be shorter
    // than 16 characters.
    const std::regex hex("[1-9a-f][0-9a-f]{0,15}|0");
    std::set<std::string> guids, hexes;
    std::set<std::int64_t> longs;
    for (int i = 0; i < 50; ++i) {
        const std::string g = HttpUtils::GetGuid();
        EXPECT_TRUE(std::regex_match(g, guid)) << g;
        guids.insert(g);
        const std::string h = HttpUtils::GuidTo16String();
        EXPECT_TRUE(std::regex_match(h, hex)) << h;
        hexes.insert(h);
        longs.insert(HttpUtils::GuidToLongID());
    }
    EXPECT_EQ(guids.size(), 50u);
    // Looser than the checks beside it: a few repeats among 50 short texts are tolerated, while
    // the GUIDs and the long ids must all differ.
    EXPECT_GT(hexes.size(), 40u);
    EXPECT_EQ(longs.size(), 50u);
}

TEST_F(HttpUtilsTest, BoundaryIsTheTickCountInUpperCaseHex) {
    struct Case {
        std::uint64_t ticks;
        const char* text;
    };
    // The digits are not padded: 255 gives "FF" and 1 gives "1".
    for (Case c : {Case{0x8DF60B8A586A1E2ull, "8DF60B8A586A1E2"}, Case{255, "FF"}, Case{1, "1"}})
        EXPECT_EQ(HttpUtils::BoundaryFromTicks(c.ticks), c.text);
    // Ticks count from year 1: now is well past 2020-01-01 (637134336000000000).
    EXPECT_GT(HttpUtils::LocalTicks(), 637134336000000000ull);
}

// --- The shared library server -----------------------------------------------------

TEST_F(HttpUtilsTest, LoopbackServerRecordsWhatArrives) {
    testing_support::LoopbackServer server;
    // The handler is registered before the server starts. It replies with the decoded parameter,
    // so "1 2", sent as "1+2", has to come back with its space.
    server.Http().Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_param_value("a"), "text/plain");
    });
    server.Start();
    EXPECT_EQ(HttpUtils::HttpGet(server.Url("/echo"), {{"a", "1 2"}}), "1 2");
    EXPECT_EQ(HttpUtils::HttpPost_Dic(server.Url("/form"), {{"b", "x&y"}}), "") << "no handler: 404";
    // Both requests must be recorded before the list is copied and indexed. The POST counts too,
    // although it was answered with 404.
    ASSERT_TRUE(server.WaitForRequests(2));
    const auto r = server.Requests();
    EXPECT_EQ(r[0].target, "/echo?a=1+2");
    EXPECT_EQ(r[0].Param("a"), "1 2");
    EXPECT_EQ(r[0].Header("content-type"), "text/html;charset=UTF-8;");
    // Matches the wire form checked above: form posts use HTTP/1.0.
    EXPECT_EQ(r[1].version, "HTTP/1.0");
    EXPECT_EQ(r[1].Param("b"), "x&y");

    // Many at once, as the bundle tests use it; in the tsan build this also
    // checks that the library's own false reports stay suppressed.
    ExpectConcurrentEchoes(server.Url("/echo"), "a");
}

} // namespace
