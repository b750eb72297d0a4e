// The engine's web request against servers that misbehave on purpose, and the
// bounded request threads under it. Every request ends exactly once (its
// routine resumes once), a body bound or a time limit stops replies that are
// too large or never end, a body file takes a large reply instead of memory,
// and the frame loop stays responsive throughout.
#include "platform/web/RequestThreads.h"
#include "platform/web/WebRequest.h"

#include "tests/support/TestWorld.h"
#include "tests/support/http/FrameWatch.h"
#include "tests/support/http/RawHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;
using testing_support::FrameWatch;
using testing_support::RawHttpServer;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

class Holder : public Component {
    GIANTS_COMPONENT(Holder)
};

/// What a routine saw when its request finished; `resumes` counts the resumptions.
struct Seen {
    int resumes = 0;
    bool succeeded = false;
    bool networkError = false;
    std::size_t bytes = 0;
    std::uint64_t received = 0;
    std::string error;
};

Routine Fetch(std::string url, WebRequest::Options options, Seen* seen) {
    auto request = WebRequest::Get(std::move(url), std::move(options));
    co_await *request;
    ++seen->resumes;
    seen->succeeded = request->Succeeded();
    seen->networkError = request->IsNetworkError();
    seen->bytes = request->Bytes().size();
    seen->received = request->BytesReceived();
    seen->error = request->Error();
}

WebRequest::Options With(long timeoutMs, std::uint64_t maxBytes, std::string bodyFile = {}) {
    WebRequest::Options o;
    o.timeoutMs = timeoutMs;
    o.maxBytes = maxBytes;
    o.bodyFile = std::move(bodyFile);
    return o;
}

class WebHostileServerTest : public testing_support::WorldTest {
protected:
    WebHostileServerTest() {
        WebRequest::GlobalInit();
        holder = &world->CreateObject("H").AddComponent<Holder>();
    }
    ~WebHostileServerTest() override {
        world->Destroy(holder->Object());
        Step();
        server.Stop();
        WebRequest::SetThreadLimit(8);
    }
    bool StepUntil(const std::vector<Seen>& seen, int maxFrames = 60000) {
        return frames.Until([&] { Step(); },
                            [&] {
                                for (const Seen& s : seen)
                                    if (s.resumes == 0) return false;
                                return true;
                            },
                            maxFrames);
    }

    Holder* holder = nullptr;
    RawHttpServer server;
    FrameWatch frames;
};

const std::string kEndless = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
std::string Sized(std::uint64_t n) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(n) + "\r\nConnection: close\r\n\r\n";
}

TEST_F(WebHostileServerTest, BoundsAndTimeLimitsEndHostileRepliesOnce) {
    struct Case {
        const char* name;
        std::string head;
        std::uint64_t bodyBytes; // 0: without end
        WebRequest::Options options;
        bool succeeded;
        std::string error; // a fragment of it
    };
    const Case cases[] = {
        {"100 MB against a bound of 8 MiB", Sized(100 * kMiB), 100 * kMiB, With(0, 8 * kMiB), false,
         "The reply is larger than 8388608 bytes"},
        {"an endless reply against a bound", kEndless, 0, With(0, 1 * kMiB), false,
         "The reply is larger than 1048576 bytes"},
        {"an endless reply against a time limit", kEndless, 0, With(300, 0), false, "imed out"},
        {"exactly the bound", Sized(kMiB), kMiB, With(0, kMiB), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetStreamingReply(c.head, std::string(64 * 1024, 'x'), c.bodyBytes);
        std::vector<Seen> seen(1);
        holder->StartRoutine(Fetch(server.Url("/big"), c.options, &seen[0]));
        ASSERT_TRUE(StepUntil(seen));
        frames.For([&] { Step(); }, 3);
        EXPECT_EQ(seen[0].resumes, 1);
        EXPECT_EQ(seen[0].succeeded, c.succeeded) << seen[0].error;
        EXPECT_NE(seen[0].error.find(c.error), std::string::npos) << seen[0].error;
        if (!c.succeeded) {
            EXPECT_TRUE(seen[0].networkError);
            EXPECT_EQ(seen[0].bytes, 0u) << "a failed request keeps no body";
            EXPECT_LE(seen[0].received, c.options.maxBytes ? c.options.maxBytes : UINT64_MAX);
        }
    }
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

TEST_F(WebHostileServerTest, ABodyFileTakesAHundredMegabytesInsteadOfMemory) {
    const fs::path file = dataDir.Path() / "big.part";
    server.SetStreamingReply(Sized(100 * kMiB), std::string(64 * 1024, 'x'), 100 * kMiB);
    std::vector<Seen> seen(1);
    holder->StartRoutine(Fetch(server.Url("/big"), With(60000, 0, file.string()), &seen[0]));
    ASSERT_TRUE(StepUntil(seen));
    EXPECT_EQ(seen[0].resumes, 1);
    ASSERT_TRUE(seen[0].succeeded) << seen[0].error;
    EXPECT_EQ(seen[0].bytes, 0u) << "the body went to the file, not to memory";
    EXPECT_EQ(fs::file_size(file), 100 * kMiB);

    // A body file of a request that fails is removed again.
    struct Case {
        const char* name;
        WebRequest::Options options;
    };
    server.SetStreamingReply(kEndless, std::string(64 * 1024, 'y'), 0);
    for (const Case& c :
         {Case{"time limit", With(300, 0, file.string())}, Case{"bound", With(0, 2 * kMiB, file.string())}}) {
        SCOPED_TRACE(c.name);
        std::vector<Seen> failed(1);
        holder->StartRoutine(Fetch(server.Url("/endless"), c.options, &failed[0]));
        ASSERT_TRUE(StepUntil(failed));
        EXPECT_FALSE(failed[0].succeeded);
        EXPECT_FALSE(fs::exists(file));
    }
    // A file that cannot be created fails the request with its name.
    std::vector<Seen> unwritable(1);
    const std::string nowhere = (dataDir.Path() / "no-such-folder" / "f").string();
    holder->StartRoutine(Fetch(server.Url("/endless"), With(0, 0, nowhere), &unwritable[0]));
    ASSERT_TRUE(StepUntil(unwritable));
    EXPECT_FALSE(unwritable[0].succeeded);
    EXPECT_EQ(unwritable[0].error, "Cannot write " + nowhere);
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

TEST_F(WebHostileServerTest, ASilentServerTimesOutOrIsDroppedWithoutStallingAFrame) {
    server.SetSilent(true);
    WebRequest::SetThreadLimit(2);
    // Two requests hold both threads; more wait in the queue.
    std::vector<Seen> timed(2);
    for (Seen& s : timed)
        holder->StartRoutine(Fetch(server.Url("/t"), With(400, 0), &s));
    std::vector<std::unique_ptr<WebRequest>> dropped;
    frames.Frame([&] {
        for (int i = 0; i < 20; ++i)
            dropped.push_back(WebRequest::Get(server.Url("/d"), With(0, 0)));
        Step();
    });
    ASSERT_TRUE(server.WaitForRequests(2));
    // Dropping requests that wait for a thread, or that wait on a silent server with no time
    // limit, happens inside one frame.
    frames.Frame([&] {
        dropped.clear();
        Step();
    });
    ASSERT_TRUE(StepUntil(timed));
    for (const Seen& s : timed) {
        EXPECT_EQ(s.resumes, 1);
        EXPECT_TRUE(s.networkError);
    }
    // The queued requests that were dropped never reached the server.
    frames.For([&] { Step(); }, 20);
    EXPECT_LE(server.RequestCount(), 4);
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

TEST_F(WebHostileServerTest, AFloodOfAThousandRequestsRunsWithinTheThreadBound) {
    constexpr int kRequests = 1000;
    constexpr int kThreads = 4;
    WebRequest::SetThreadLimit(kThreads);
    std::atomic<int> unanswered{0};
    std::atomic<int> most{0};
    server.SetResponder([&](const std::string&) {
        const int now = unanswered.fetch_add(1) + 1;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        unanswered.fetch_sub(1);
        return RawHttpServer::Reply(200, std::string(4096, 'r'));
    });
    std::vector<Seen> seen(kRequests);
    for (Seen& s : seen)
        holder->StartRoutine(Fetch(server.Url("/f"), With(60000, 0), &s));
    ASSERT_TRUE(StepUntil(seen));
    frames.For([&] { Step(); }, 3);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.resumes, 1);
        EXPECT_TRUE(s.succeeded) << s.error;
        EXPECT_EQ(s.bytes, 4096u);
    }
    EXPECT_EQ(server.RequestCount(), kRequests);
    EXPECT_LE(most.load(), kThreads);
    EXPECT_GE(most.load(), 2) << "requests still run side by side";
    EXPECT_TRUE(frames.Responsive()) << "longest frame " << frames.Longest().count() << " µs ("
                                     << frames.LongestWork().count() << " µs of work)";
}

// --- The request threads themselves -----------------------------------------------

TEST(RequestThreadsTest, RunsEveryJobOnceWithinTheBoundAndFollowsANewBound) {
    RequestThreads* threads = new RequestThreads("test", 3); // lives as long as the process, as meant
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> ran{0};
    auto gated = [&] {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return open; });
        ran.fetch_add(1);
    };
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(threads->Submit(gated));
    // Three run and wait at the gate; the other seven wait for a thread.
    for (int i = 0; i < 2000 && threads->Running() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(threads->Running(), 3);
    EXPECT_EQ(threads->Queued(), 7u);
    EXPECT_EQ(threads->Threads(), 3);
    // A raised bound starts threads for waiting jobs at once.
    threads->SetLimit(5);
    for (int i = 0; i < 2000 && threads->Running() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(threads->Running(), 5);
    EXPECT_EQ(threads->PeakRunning(), 5);
    // A lowered bound lets the running jobs finish and runs the rest on fewer threads.
    threads->SetLimit(1);
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    cv.notify_all();
    for (int i = 0; i < 5000 && ran.load() < 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ran.load(), 10);
    for (int i = 0; i < 2000 && threads->Threads() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(threads->Threads(), 1);
    EXPECT_EQ(threads->Queued(), 0u);
    // A job that throws is logged and the thread goes on.
    platform::ScopedLogCapture log;
    ASSERT_TRUE(threads->Submit([] { throw std::runtime_error("boom"); }));
    std::atomic<bool> after{false};
    ASSERT_TRUE(threads->Submit([&] { after = true; }));
    for (int i = 0; i < 2000 && !after.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(after.load());
    EXPECT_TRUE(log->Contains("test: a request job failed: boom", LogLevel::Error));
}

} // namespace
