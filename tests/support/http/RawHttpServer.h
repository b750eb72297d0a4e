#pragma once
// RawHttpServer: a bare socket server on 127.0.0.1 (port chosen by the OS)
// for tests where exact bytes matter.
//
// It accepts any number of connections, one thread each. On each it reads
// one request (the head up to the empty line, then as many body bytes as
// Content-Length says), records those bytes exactly, then either writes the
// next canned reply and closes the connection, or, in silent mode, keeps the
// connection open without answering until the server stops (timeouts).
// Replies come from a responder function when one is set, otherwise from a
// queue in order; when it is empty the default reply is sent. Reply() builds a well-formed reply for the
// common case. Every method may be called from any thread; the destructor closes every connection and joins
// every thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

class RawHttpServer {
public:
    /// Starts listening at once; answers every request with a 200 reply whose body is "OK".
    RawHttpServer();
    /// Starts listening at once; answers every request with `defaultReply`.
    explicit RawHttpServer(std::string defaultReply);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    /// "HTTP/1.1 STATUS REASON", Content-Length, "Connection: close", `extraHeaders`
    /// (each line ending in CR LF), an empty line and `body`.
    static std::string Reply(int status, std::string_view body, std::string_view extraHeaders = {});

    /// The first line of a recorded request ("GET /x?a=1 HTTP/1.1").
    static std::string RequestLine(const std::string& request);
    /// The request target ("/x?a=1").
    static std::string Target(const std::string& request);
    /// The request target without its query ("/x").
    static std::string Path(const std::string& request);
    /// The value of header `name` (any case) in a recorded request, "" when absent.
    static std::string Header(const std::string& request, std::string_view name);
    /// Everything after the empty line that ends the head.
    static std::string Body(const std::string& request);

    /// Replaces the reply sent when the queue is empty.
    void SetDefaultReply(std::string bytes);
    /// Adds a reply for one later request (replies are used in queue order).
    void QueueReply(std::string bytes);
    /// Computes each reply from the exact request bytes (on the connection's thread); replaces the
    /// queue and the default while set. Null goes back to them.
    void SetResponder(std::function<std::string(const std::string& request)> responder);
    /// While silent, requests are read and recorded but never answered.
    void SetSilent(bool silent);
    /// While set (not silent), each request is answered with `head` (status line and headers up to
    /// the empty line) and then `chunk` repeated until `bodyBytes` body bytes went out, or without
    /// end when `bodyBytes` is 0 (until the client goes or the server stops). Replaces the other
    /// replies while set; ClearStreamingReply() goes back to them. With `path` (the request target
    /// without its query), only requests for that path are streamed; the others get the usual replies.
    void SetStreamingReply(std::string head, std::string chunk, std::uint64_t bodyBytes,
                           std::string path = {});
    void ClearStreamingReply();
    /// The most connections open at once so far.
    int PeakConnections() const;
    /// Connections accepted so far.
    int Accepted() const;

    int Port() const { return port_; }
    /// "http://127.0.0.1:PORT" followed by `path`.
    std::string Url(std::string_view path = "") const;

    /// The exact bytes of every request read so far, in arrival order.
    std::vector<std::string> Requests() const;
    int RequestCount() const;
    /// Waits until at least `count` requests were read or `limit` passed; true when they were.
    bool WaitForRequests(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    /// Closes the listening socket and every connection, and joins every thread.
    void Stop();

private:
    void AcceptLoop();
    void Serve(int fd);
    std::string NextReply(const std::string& request);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Connection> connections_;
    std::vector<int> openFds_;
    std::vector<std::string> requests_;
    std::deque<std::string> queued_;
    std::string defaultReply_;
    bool silent_ = false;
    std::function<std::string(const std::string&)> responder_;
    struct Streaming {
        std::string head;
        std::string chunk;
        std::uint64_t bodyBytes = 0;
        std::string path;
    };
    std::shared_ptr<const Streaming> streaming_;
    int peakConnections_ = 0;
    int accepted_ = 0;
};

/// A loopback port on which nothing listens right now (bound once, then closed).
int UnusedLoopbackPort();

} // namespace testing_support
