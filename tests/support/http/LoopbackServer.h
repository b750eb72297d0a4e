#pragma once
// LoopbackServer: a real HTTP server (cpp-httplib) on 127.0.0.1 with a port
// the OS picks, for tests of the online services.
//
// Use: make one, register handlers on Http(), call Start(), point the code
// under test at Url("/path"). Every request that reaches the server is
// recorded (method, target with its query, headers, body) before its reply is
// written, so a test can check what arrived as soon as the reply is back, even
// for paths without a handler (those get 404). Handlers run on the server's worker threads; Requests() and
// WaitForRequests() may be called from any thread. The destructor stops the
// server and joins its thread.
//
// The server library is a prebuilt shared library without ThreadSanitizer
// instrumentation. In the tsan build this library tells ThreadSanitizer to
// drop reports whose calls come from inside it (they are false: its own
// locking is invisible); races in test or system code are still reported.
// Where exact bytes matter, or to stay clear of that library, use RawHttpServer.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

class LoopbackServer {
public:
    /// One request as it arrived.
    struct Recorded {
        std::string method;
        std::string path;    ///< the path alone, decoded
        std::string target;  ///< the request target as sent: path plus "?" and the raw query
        std::string version; ///< "HTTP/1.0" or "HTTP/1.1"
        httplib::Headers headers;
        std::string body;
        httplib::Params params; ///< query and form parameters, decoded by the server
        /// The value of header `name` (any case), "" when absent.
        std::string Header(const std::string& name) const;
        /// The value of parameter `name`, "" when absent.
        std::string Param(const std::string& name) const;
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// The server, to register handlers on before Start().
    httplib::Server& Http() { return *server_; }
    /// Binds 127.0.0.1 on a free port and starts serving; returns once it accepts connections.
    void Start();
    /// Stops serving (also done by the destructor).
    void Stop();

    int Port() const { return port_; }
    /// "http://127.0.0.1:PORT"
    std::string BaseUrl() const;
    /// BaseUrl() followed by `path`.
    std::string Url(std::string_view path) const;

    /// The requests so far, in arrival order.
    std::vector<Recorded> Requests() const;
    int RequestCount() const;
    /// Waits until at least `count` requests arrived or `limit` passed; true when they did.
    bool WaitForRequests(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Recorded> requests_;
};

} // namespace testing_support
