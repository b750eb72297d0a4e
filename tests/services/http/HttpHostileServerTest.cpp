// HttpUtils against servers that misbehave on purpose: replies far too large
// or without end, servers that accept and never answer, and a flood of
// requests. Each request must fail or succeed on its own, its callback must
// run exactly once, the request threads must stay within their bound and the
// frame loop must not stall meanwhile.
#include "services/http/HttpUtils.h"

#include "platform/core/Log.h"
#include "tests/support/TestWorld.h"
#include "tests/support/http/FrameWatch.h"
#include "tests/support/http/RawHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using platform::LogLevel;
using testing_support::FrameWatch;
using testing_support::RawHttpServer;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Every call of one request's callback.
struct Calls {
    // Raised last, after ok and text are stored, so the test thread that polls it and sees a
    // non-zero value can then read both without taking the mutex.
    std::atomic<int> count{0};
    std::mutex mutex;
    bool ok = false;
    std::string text;
};

// The three non-blocking families that read a reply; each reports (ok, text).
struct Family {
    const char* name;
    // The log line expected at Error level when a request of this family fails.
    const char* errorLine;
    std::function<void(const std::string& url, std::shared_ptr<Calls>)> start;
};

// The untimed GET callback has no flag, so its ok is taken from the text being non-empty; an empty
// successful reply would count as a failure there. The two timed families pass on the flag they
// are given.
std::vector<Family> Families() {
    auto record = [](std::shared_ptr<Calls> calls, bool ok, const std::string& text) {
        std::lock_guard lock(calls->mutex);
        calls->ok = ok;
        calls->text = text;
        calls->count.fetch_add(1);
    };
    return {
        {"AsyncHttpGet (text)", "网络异常(HttpGet)",
         [record](const std::string& url, std::shared_ptr<Calls> c) {
             HttpUtils::AsyncHttpGet(url, {},
                                     [c, record](const std::string& t) { record(c, !t.empty(), t); });
         }},
        {"AsyncHttpGet (timed)", "网络异常(HttpGet)",
         [record](const std::string& url, std::shared_ptr<Calls> c) {
             HttpUtils::AsyncHttpGet(url, {}, 20000,
                                     [c, record](bool ok, const std::string& t) { record(c, ok, t); });
         }},
        {"AsyncHttoPost (timed)", "网络异常(HttpPost_Dic)",
         [record](const std::string& url, std::shared_ptr<Calls> c) {
             HttpParams p;
             p.Set("a", "1");
             HttpUtils::AsyncHttoPost(url, std::move(p), 20000,
                                      [c, record](bool ok, const std::string& t) { record(c, ok, t); });
         }},
    };
}

class HttpHostileServerTest : public testing_support::WorldTest {
protected:
    HttpHostileServerTest() { HttpUtils::GlobalInit(); }
    // The order matters: stopping the server ends requests that still wait on it, so WaitIdle can
    // finish. The reply bound and the thread limit are static settings that outlive the fixture,
    // so they are set again here, once no request is running, and a test's 1000 bytes or 4 threads
    // do not carry over to the next one.
    ~HttpHostileServerTest() override {
        server.Stop();
        EXPECT_TRUE(HttpUtils::WaitIdle(std::chrono::seconds(30)));
        HttpUtils::SetMaxReplyBytes(HttpUtils::kDefaultMaxReplyBytes);
        HttpUtils::SetThreadLimit(8);
    }

    // Steps frames (timed) until every request's callback ran, then a few more
    // so a second call would be seen.
    bool AwaitAll(const std::vector<std::shared_ptr<Calls>>& all) {
        auto done = [&] {
            for (const auto& c : all)
                if (c->count.load() == 0) return false;
            return true;
        };
        // The result is kept before the idle wait, so the caller learns whether the callbacks
        // came, while a request that will not finish is reported separately by the expectation
        // below.
        const bool ok = frames.Until([&] { Step(); }, done, 60000);
        EXPECT_TRUE(HttpUtils::WaitIdle(std::chrono::seconds(30)));
        frames.For([&] { Step(); }, 3);
        return ok;
    }

    RawHttpServer server;
    FrameWatch frames;
};

TEST_F(HttpHostileServerTest, RepliesPastTheBoundFailWithOneClearLine) {
    struct Case {
        const char* name;
        std::string head;
        std::uint64_t bodyBytes; // 0: the reply never ends
        bool fits;
    };
    const std::uint64_t limit = HttpUtils::kDefaultMaxReplyBytes;
    const std::string sized = "HTTP/1.1 200 OK\r\nContent-Length: ";
    const Case cases[] = {
        {"a reply of 100 MB", sized + std::to_string(100 * kMiB) + "\r\nConnection: close\r\n\r\n",
         100 * kMiB, false},
        {"a reply that never ends", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 0, false},
        {"a chunked reply that never ends", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", 0,
         false},
        {"a reply of exactly the bound", sized + std::to_string(limit) + "\r\nConnection: close\r\n\r\n",
         limit, true},
    };
    ASSERT_EQ(HttpUtils::MaxReplyBytes(), 8 * kMiB) << "the default bound is 8 MiB";
    for (const Case& c : cases) {
        // A chunked stream repeats one well-formed chunk of 64 KiB.
        const bool chunked = c.head.find("chunked") != std::string::npos;
        const std::string chunk =
            chunked ? "10000\r\n" + std::string(0x10000, 'x') + "\r\n" : std::string(64 * 1024, 'x');
        server.SetStreamingReply(c.head, chunk, c.bodyBytes);
        for (const Family& f : Families()) {
            SCOPED_TRACE(std::string(c.name) + " / " + f.name);
            log->Clear();
            auto calls = std::make_shared<Calls>();
            f.start(server.Url("/big"), calls);
            ASSERT_TRUE(AwaitAll({calls}));
            EXPECT_EQ(calls->count.load(), 1) << "the callback runs exactly once";
            EXPECT_EQ(calls->ok, c.fits);
            if (c.fits) {
                EXPECT_EQ(calls->text.size(), limit);
                EXPECT_FALSE(log->Contains("larger than"));
            } else {
                EXPECT_EQ(calls->text, "");
                EXPECT_EQ(log->Count("HttpUtils: the reply is larger than 8388608 bytes"), 1);
                EXPECT_TRUE(log->Contains(f.errorLine, LogLevel::Error));
            }
        }
    }
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

TEST_F(HttpHostileServerTest, TheBoundIsASetting) {
    HttpUtils::SetMaxReplyBytes(1000);
    struct Case {
        std::size_t size;
        bool ok;
    };
    // The bound is inclusive: 1000 bytes pass and 1001 fail. The empty reply is a success with
    // empty text, which only a callback with a flag can tell from a failure.
    for (const Case c : {Case{1000, true}, Case{1001, false}, Case{0, true}}) {
        SCOPED_TRACE(c.size);
        log->Clear();
        server.SetDefaultReply(RawHttpServer::Reply(200, std::string(c.size, 'y')));
        auto calls = std::make_shared<Calls>();
        HttpUtils::AsyncHttpGet(server.Url("/p"), {}, 20000, [calls](bool ok, const std::string& t) {
            std::lock_guard lock(calls->mutex);
            calls->ok = ok;
            calls->text = t;
            calls->count.fetch_add(1);
        });
        ASSERT_TRUE(AwaitAll({calls}));
        EXPECT_EQ(calls->count.load(), 1);
        EXPECT_EQ(calls->ok, c.ok);
        EXPECT_EQ(calls->text.size(), c.ok ? c.size : 0u);
        EXPECT_EQ(log->Contains("HttpUtils: the reply is larger than 1000 bytes", LogLevel::Error), !c.ok);
    }
    // The blocking form keeps the same bound.
    server.SetDefaultReply(RawHttpServer::Reply(200, std::string(5000, 'z')));
    // 5000 bytes exceed the 1000 still in force. Having no flag, the blocking call reports the
    // refusal as an empty string.
    EXPECT_EQ(HttpUtils::HttpGet(server.Url("/p")), "");
}

TEST_F(HttpHostileServerTest, AServerThatNeverAnswersEndsEachRequestOnce) {
    server.SetSilent(true);
    // The timed forms give up on their own.
    std::vector<std::shared_ptr<Calls>> timed;
    for (int i = 0; i < 3; ++i) {
        auto c = std::make_shared<Calls>();
        HttpUtils::AsyncHttpGet(server.Url("/t"), {}, 300, [c](bool ok, const std::string& t) {
            std::lock_guard lock(c->mutex);
            c->ok = ok;
            c->text = t;
            c->count.fetch_add(1);
        });
        timed.push_back(c);
    }
    ASSERT_TRUE(AwaitAll(timed));
    for (const auto& c : timed) {
        EXPECT_EQ(c->count.load(), 1);
        EXPECT_FALSE(c->ok);
        EXPECT_EQ(c->text, "");
    }
    // The untimed form (100 s) waits: nothing arrives while the server holds the line, and
    // each request ends once when the server goes.
    std::vector<std::shared_ptr<Calls>> waiting;
    for (const Family& f : Families()) {
        auto c = std::make_shared<Calls>();
        f.start(server.Url("/w"), c);
        waiting.push_back(c);
    }
    ASSERT_TRUE(server.WaitForRequests(3 + 3));
    frames.For([&] { Step(); }, 100);
    for (const auto& c : waiting)
        EXPECT_EQ(c->count.load(), 0) << "no reply yet";
    server.Stop();
    ASSERT_TRUE(AwaitAll(waiting));
    for (const auto& c : waiting) {
        EXPECT_EQ(c->count.load(), 1);
        EXPECT_FALSE(c->ok);
    }
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

TEST_F(HttpHostileServerTest, AFloodOfAThousandRequestsWaitsForBoundedThreads) {
    constexpr int kRequests = 1000;
    constexpr int kThreads = 4;
    HttpUtils::SetThreadLimit(kThreads);
    ASSERT_EQ(HttpUtils::ThreadLimit(), kThreads);
    std::atomic<int> inCallback{0};
    std::atomic<int> mostInCallback{0};
    // Requests the server holds unanswered at once: a client thread waits for its reply, so
    // this counts the requests running at once, without the races of counting sockets.
    std::atomic<int> unanswered{0};
    std::atomic<int> mostUnanswered{0};
    auto raise = [](std::atomic<int>& most, int now) {
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    };
    server.SetResponder([&](const std::string& request) {
        raise(mostUnanswered, unanswered.fetch_add(1) + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        unanswered.fetch_sub(1);
        return RawHttpServer::Reply(200, "n=" + RawHttpServer::Target(request).substr(2));
    });
    std::vector<std::shared_ptr<Calls>> all;
    all.reserve(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        auto c = std::make_shared<Calls>();
        HttpUtils::AsyncHttpGet(server.Url("/n" + std::to_string(i)), {}, 60000,
                                [c, &inCallback, &mostInCallback](bool ok, const std::string& t) {
                                    const int now = inCallback.fetch_add(1) + 1;
                                    int seen = mostInCallback.load();
                                    while (now > seen && !mostInCallback.compare_exchange_weak(seen, now)) {
                                    }
                                    {
                                        std::lock_guard lock(c->mutex);
                                        c->ok = ok;
                                        c->text = t;
                                    }
                                    c->count.fetch_add(1);
                                    inCallback.fetch_sub(1);
                                });
        all.push_back(c);
    }
    EXPECT_LE(HttpUtils::InFlight(), kRequests);
    ASSERT_TRUE(AwaitAll(all));
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i]->count.load(), 1);
        EXPECT_TRUE(all[i]->ok);
        EXPECT_EQ(all[i]->text, "n=" + std::to_string(i)) << "each callback gets its own reply";
    }
    EXPECT_EQ(server.RequestCount(), kRequests);
    EXPECT_LE(mostUnanswered.load(), kThreads) << "at most the bound of requests at once";
    EXPECT_GE(mostUnanswered.load(), 2) << "the requests still run side by side";
    EXPECT_LE(mostInCallback.load(), kThreads);
    EXPECT_EQ(HttpUtils::InFlight(), 0);
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

} // namespace
