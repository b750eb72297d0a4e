/*
 * Runs real web requests against an HTTP server on a loopback port and checks how each one ends,
 * in which frame its routine resumes, and how abort, a time limit and a proxy setting affect it.
 * Most tests start the Fetch routine on a component and step the world, and the routine copies the
 * finished request into a Seen; two tests poll the request itself without stepping frames. The
 * /hold route keeps its reply back until Release(), so a test calls WaitUntilHeld() first and then
 * acts while the exchange is surely in flight.
 */
#include "platform/web/WebRequest.h"
#include "tests/support/TestWorld.h"
#include "tests/support/http/LoopbackServer.h"
#include "tests/support/http/RawHttpServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace platform;
using testing_support::LoopbackServer;

namespace {

class Owner : public Component {
    GIANTS_COMPONENT(Owner)
};

/// What a routine saw when its request finished.
struct Seen {
    bool resumed = false;
    std::uint64_t frame = 0;
    bool succeeded = false;
    bool networkError = false;
    bool httpError = false;
    long status = 0;
    std::string bytes;
    std::string error;
};

// The coroutine takes `url` and `options` by value because it outlives the call that starts it.
// `world` and `seen` are only referred to, so both must outlive the routine. The request belongs
// to the coroutine frame, so destroying the routine destroys the request too.
Routine Fetch(World& world, std::string url, WebRequest::Options options, Seen* seen) {
    auto request = WebRequest::Get(std::move(url), options);
    co_await *request;
    seen->resumed = true;
    seen->frame = world.Time().frameCount;
    seen->succeeded = request->Succeeded();
    seen->networkError = request->IsNetworkError();
    seen->httpError = request->IsHttpError();
    seen->status = request->Status();
    seen->bytes = request->Bytes();
    seen->error = request->Error();
}

class WebRequestTest : public testing_support::WorldTest {
protected:
    // The routes are added before Start(), while no server thread reads them yet.
    WebRequestTest() {
        WebRequest::GlobalInit();
        auto& http = server.Http();
        http.Get("/blob", [](const httplib::Request&, httplib::Response& res) {
            // The length is given because the body holds a zero byte: built from the literal
            // alone, the string would end after "a".
            res.set_content(std::string("a\0b\xff\r\nz", 7), "application/octet-stream");
        });
        http.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server trouble", "text/plain");
        });
        http.Get("/moved",
                 [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/blob"); });
        // One condition variable serves both directions: the handler reports `holding`, then waits
        // for `released`. The wait gives up the mutex, which lets Release() take it.
        http.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(holdMutex);
            holding = true;
            holdCv.notify_all();
            holdCv.wait(lock, [this] { return released; });
            res.set_content("late", "text/plain");
        });
        http.Get(R"(/n(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int i = std::stoi(req.matches[1]);
            res.set_content(std::to_string(i * i), "text/plain");
        });
        server.Start();
    }
    // Handlers touch the members below: let them finish and stop serving first.
    ~WebRequestTest() override {
        Release();
        // Stop() joins the server thread, and a handler still waiting in /hold would keep that
        // join from returning, as after the time limit test. Release() therefore comes first.
        server.Stop();
    }

    void Release() {
        std::lock_guard lock(holdMutex);
        released = true;
        holdCv.notify_all();
    }
    // Blocks without stepping a frame and with no limit of its own, so a request for /hold must
    // already be under way.
    void WaitUntilHeld() {
        std::unique_lock lock(holdMutex);
        holdCv.wait(lock, [this] { return holding; });
    }

    /// Steps frames until the routine resumed (or a generous frame cap).
    void StepUntil(const Seen& seen) {
        // The sleep gives the exchange real time between frames, so the cap amounts to at least 20
        // seconds. Reaching the cap is not reported here; callers assert `resumed` themselves.
        for (int i = 0; i < 20000 && !seen.resumed; ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    LoopbackServer server;
    std::mutex holdMutex;
    std::condition_variable holdCv;
    bool holding = false;
    bool released = false;
};

TEST_F(WebRequestTest, OutcomesOfOneGet) {
    struct Case {
        const char* name;
        std::string url;
        // Exactly one of the three is true in each case.
        bool succeeded, networkError, httpError;
        // 0 where no HTTP reply arrived; a followed redirect shows the status of its target, 200.
        long status;
        std::string bytes;
        std::string error; // exact text; "*" means any non-empty text
    };
    const Case cases[] = {
        {"binary body", server.Url("/blob"), true, false, false, 200, std::string("a\0b\xff\r\nz", 7), ""},
        {"redirect followed", server.Url("/moved"), true, false, false, 200, std::string("a\0b\xff\r\nz", 7),
         ""},
        {"missing file", server.Url("/nothing"), false, false, true, 404, "", "HTTP/1.1 404 Not Found"},
        {"error status drops its body", server.Url("/fail"), false, false, true, 500, "",
         "HTTP/1.1 500 Internal Server Error"},
        {"nobody listening",
         "http://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort()) + "/x", false, true,
         false, 0, "", "*"},
        {"scheme other than http", "file:///etc/hostname", false, true, false, 0, "", "*"},
    };
    for (const Case& c : cases) {
        Owner& owner = world->CreateObject(c.name).AddComponent<Owner>();
        Seen seen;
        owner.StartRoutine(Fetch(*world, c.url, {}, &seen));
        StepUntil(seen);
        ASSERT_TRUE(seen.resumed) << c.name;
        EXPECT_EQ(seen.succeeded, c.succeeded) << c.name;
        EXPECT_EQ(seen.networkError, c.networkError) << c.name;
        EXPECT_EQ(seen.httpError, c.httpError) << c.name;
        EXPECT_EQ(seen.status, c.status) << c.name;
        EXPECT_EQ(seen.bytes, c.bytes) << c.name;
        if (c.error == "*")
            EXPECT_FALSE(seen.error.empty()) << c.name;
        else
            EXPECT_EQ(seen.error, c.error) << c.name;
    }
}

TEST_F(WebRequestTest, AwaitingRoutineResumesInALaterFrameNotInline) {
    Owner& owner = world->CreateObject("O").AddComponent<Owner>();
    Seen seen;
    const auto startFrame = world->Time().frameCount;
    owner.StartRoutine(Fetch(*world, server.Url("/hold"), {}, &seen));
    WaitUntilHeld();
    Step(3);
    EXPECT_FALSE(seen.resumed) << "the reply has not been sent yet";
    Release();
    StepUntil(seen);
    ASSERT_TRUE(seen.resumed);
    // With a start frame of 10, the routine must resume in frame 14 or later.
    EXPECT_GT(seen.frame, startFrame + 3);
    EXPECT_EQ(seen.bytes, "late");
}

TEST_F(WebRequestTest, DestroyingTheOwnerStopsTheRoutineAndDropsTheExchange) {
    Owner& owner = world->CreateObject("O").AddComponent<Owner>();
    Seen seen;
    owner.StartRoutine(Fetch(*world, server.Url("/hold"), {}, &seen));
    WaitUntilHeld();
    world->Destroy(owner.Object());
    Step(); // the routine and with it the request are destroyed; the worker is joined
    EXPECT_EQ(world->Routines().Count(), 0);
    // The handler may answer now, and five more frames would show a routine that resumed in spite
    // of its destroyed owner.
    Release();
    Step(5);
    EXPECT_FALSE(seen.resumed);
}

TEST_F(WebRequestTest, AbortEndsTheRequestAsANetworkError) {
    auto request = WebRequest::Get(server.Url("/hold"));
    WaitUntilHeld();
    EXPECT_FALSE(request->IsDone());
    request->Abort();
    // The request may finish a little after Abort() returns, hence the polling.
    while (!request->IsDone())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_EQ(request->Error(), "Request aborted");
    EXPECT_TRUE(request->Bytes().empty());
}

TEST_F(WebRequestTest, TimeoutEndsASlowExchange) {
    Owner& owner = world->CreateObject("O").AddComponent<Owner>();
    Seen seen;
    // Nobody releases /hold during this test, so only the 50 ms limit can end the request.
    owner.StartRoutine(
        Fetch(*world, server.Url("/hold"), {.timeoutMs = 50, .maxBytes = 0, .bodyFile = {}}, &seen));
    StepUntil(seen);
    ASSERT_TRUE(seen.resumed);
    EXPECT_TRUE(seen.networkError);
    EXPECT_FALSE(seen.error.empty());
}

TEST_F(WebRequestTest, ManyRequestsInFlightEachGetTheirOwnReply) {
    // All sixteen are started before the first is waited for. The squares differ, so a swapped
    // reply shows: request 3 must carry "9".
    std::vector<std::unique_ptr<WebRequest>> requests;
    for (int i = 0; i < 16; ++i)
        requests.push_back(WebRequest::Get(server.Url("/n" + std::to_string(i))));
    for (int i = 0; i < 16; ++i) {
        while (!requests[i]->IsDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(requests[i]->Bytes(), std::to_string(i * i));
        EXPECT_EQ(requests[i]->Status(), 200);
    }
}

TEST_F(WebRequestTest, LoopbackRequestsBypassAProxyFromTheEnvironment) {
    // A proxy on a loopback port nothing listens on: a request sent there would fail.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(testing_support::UnusedLoopbackPort());
    for (const char* name : {"http_proxy", "all_proxy"})
        ::setenv(name, proxy.c_str(), 1);
    ::setenv("no_proxy", "example.invalid", 1);
    Owner& owner = world->CreateObject("O").AddComponent<Owner>();
    Seen seen;
    owner.StartRoutine(Fetch(*world, server.Url("/n7"), {}, &seen));
    StepUntil(seen);
    // The variables belong to the whole process. They are removed before the first ASSERT, which
    // could leave the test early and pass them on to later tests.
    for (const char* name : {"http_proxy", "all_proxy", "no_proxy"})
        ::unsetenv(name);
    ASSERT_TRUE(seen.resumed);
    EXPECT_EQ(seen.status, 200) << seen.error;
    EXPECT_EQ(seen.bytes, "49");
}

} // namespace
