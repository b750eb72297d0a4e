#pragma once
// HttpServer: the reference server's HTTP/1.1 front, event-driven: a couple
// of network threads serve every open connection, and requests are answered
// on a small pool of worker threads, so slow or idle clients cost a socket
// and a few kilobytes each, never a thread.
//
// What it holds against:
// - a request's header must arrive within `requestTimeout` of the moment
//   the server starts waiting for it (a keep-alive connection's wait for its
//   next request included), and its body within `requestTimeout` plus one
//   second per MiB it declares (`chunkedBodyMiB` seconds more for a chunked
//   body); past either the connection is closed;
// - at most `maxConnections` connections are served at once; a connection
//   past the cap gets an immediate 503 and is closed;
// - a buffered body larger than `maxBodyBytes` gets 413 without being kept;
//   a body a service streams (BodySink) never sits in memory;
// - a refused body is read to its end and dropped after the reply, so the
//   client reads the reply instead of a reset connection.
//
// Lifecycle:
//   HttpServer server(limits, log);
//   server.Listen("127.0.0.1", port, handler, opener, error);   each listener
//   server.Start();                 network and worker threads start
//   ... requests ...
//   server.Stop();                  stops accepting at once; connections
//                                   waiting for a request are closed, the
//                                   requests in flight are answered for up to
//                                   `stopGrace`, then every socket is closed
//                                   and the threads are joined
// Stop runs in the destructor too. A stopped server does not start again.
//
// Threading: Listen, Start and Stop from one controlling thread. Handlers
// and openers run on the worker threads, several at once; a BodySink's
// Write runs on a network thread, its Finish on a worker.

#include "app/giants-devserver/HttpMessage.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

struct HttpServerLimits {
    std::size_t maxConnections = 2048;
    std::chrono::milliseconds requestTimeout{10000};
    std::uint64_t chunkedBodyMiB = 64; ///< the size a chunked body is allowed time for
    std::size_t maxBodyBytes = 1024 * 1024;
    int backlog = 4096;
    int networkThreads = 2;
    int workerThreads = 8;
    std::chrono::milliseconds stopGrace{3000};
};

class HttpServer {
public:
    /// Answers one request (the body, if any, already in `req.body`).
    using Handler = std::function<void(const HttpRequest& req, HttpResponse& res)>;
    /// Asked once a request's header is in: a sink takes the body as it
    /// arrives; no sink with `res.status` set refuses the request at once; no
    /// sink and no status buffers the body and calls the Handler.
    using Opener = std::function<std::unique_ptr<BodySink>(const HttpRequest& req, HttpResponse& res)>;
    /// Told of every reply sent.
    using Logger = std::function<void(const HttpRequest& req, int status)>;

    HttpServer(HttpServerLimits limits, Logger log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Binds `host`:`port` (0: the system chooses) and returns the port, or 0
    /// with `error` saying why.
    int Listen(const std::string& host, int port, Handler handler, Opener opener, std::string& error);
    /// Headers every reply carries from now on, the server's own refusals
    /// (503, 413, a broken request) included. Before Start.
    void SetReplyHeaders(std::vector<std::pair<std::string, std::string>> headers);
    /// Starts the threads and accepting on every listener.
    void Start();
    /// Stops as described above. Safe to call twice.
    void Stop();

    /// Connections being served now (those refused with 503 not counted).
    std::size_t OpenConnections() const;
    /// The connection cap in force (maxConnections, lowered to fit the
    /// process's file limit).
    std::size_t ConnectionCap() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace devserver
