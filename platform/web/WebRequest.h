#pragma once
// WebRequest: the engine's asynchronous web request, a GET that runs on one
// of the engine's request threads and that a frame routine awaits.
//
//   auto request = platform::WebRequest::Get(url);
//   co_await *request;                 // resumes in the first frame it is done
//   if (request->Succeeded()) Use(request->Bytes());
//   else Log::Error(request->Error());
//
// Lifecycle: Get() hands the exchange to the engine's request threads (at
// most ThreadLimit() run at once, 8 unless set; a request beyond that waits
// in order for a free thread). The worker owns a libcurl multi and easy
// handle for the duration of the one exchange, writes the result into the
// shared state and sets the done flag last. The result (status, bytes, error
// text) is read on the main thread once IsDone() holds; before that the
// accessors return empty values.
//
// Cancelling: Abort() or destroying the request (for example because the
// routine that awaited it was stopped when its owner was destroyed) wakes the
// worker, which drops the transfer at once; the destructor waits for a
// running exchange to stop, so no transfer outlives its request. A request
// still waiting for a thread is dropped without waiting.
//
// Limits: `maxBytes` fails a reply body larger than that ("The reply is larger
// than N bytes") as soon as it passes the bound, so a reply that never ends
// cannot fill memory. `bodyFile` streams the body into that file instead of
// memory (Bytes() stays empty); the file is created or emptied when the
// exchange starts and removed again when the request does not succeed.
//
// Outcomes: a transport failure (refused connection, timeout, bad address)
// is a network error with libcurl's text; a status of 400 or more is an HTTP
// error whose text is the status line ("HTTP/1.1 404 Not Found"); anything
// else succeeded. Redirects are followed (up to 32), only http and https are
// spoken.
//
// Threads: create, await, read and destroy on one thread (the main thread).

#include "platform/core/Routine.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class WebRequest {
public:
    /// Options of one request.
    struct Options {
        /// Whole-exchange limit in milliseconds; 0 waits as long as it takes.
        long timeoutMs = 0;
        /// The largest body accepted, in bytes; 0 accepts any size.
        std::uint64_t maxBytes = 0;
        /// When not empty, the body is written to this file instead of memory.
        std::string bodyFile;
    };

    /// Starts a GET of `url` on a worker thread.
    static std::unique_ptr<WebRequest> Get(std::string url, Options options);
    static std::unique_ptr<WebRequest> Get(std::string url) { return Get(std::move(url), Options{}); }

    /// Initialises libcurl for the process and makes the process ignore
    /// SIGPIPE. Idempotent; call it once at start-up before any thread starts
    /// (Get() calls it too, for programs that forgot).
    static void GlobalInit();

    /// Bounds the engine's request threads running at once (at least 1); any thread.
    static void SetThreadLimit(int limit);
    /// The bound on the engine's request threads.
    static int ThreadLimit();
    /// The most engine requests that ran at once so far (for tests).
    static int PeakThreads();

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& Url() const { return url_; }
    /// True once the exchange finished, failed or was aborted.
    bool IsDone() const;
    /// Done without a network error and with a status below 400.
    bool Succeeded() const;
    /// The transport failed (no status was received, or the request was aborted).
    bool IsNetworkError() const;
    /// A status of 400 or more was received.
    bool IsHttpError() const;
    /// The HTTP status, 0 before done or when no reply came.
    long Status() const;
    /// The reply body as received (binary safe); empty before done and on a failure.
    const std::string& Bytes() const;
    /// Why it failed; empty when it succeeded or is not done.
    const std::string& Error() const;
    /// Bytes received so far (any thread may ask; for progress displays).
    std::uint64_t BytesReceived() const;

    /// Drops the exchange; the request becomes done as a network error "Request aborted".
    void Abort();

    /// Awaiting a request waits, frame by frame, until it is done.
    struct Awaiter {
        const WebRequest* request;
        bool await_ready() const noexcept { return request->IsDone(); }
        void await_suspend(Routine::Handle h) const;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const noexcept { return Awaiter{this}; }
    /// The same wait as a value, for `co_await request->Wait()`. The request
    /// must outlive the wait (hold its shared_ptr in the routine).
    Awaiter Wait() const { return Awaiter{this}; }

    struct State; // shared with the worker thread

private:
    explicit WebRequest(std::string url);

    std::string url_;
    std::shared_ptr<State> state_;
};

} // namespace platform
