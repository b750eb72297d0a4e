#pragma once
// DevServer: the reference account, ranking, parameter, upload and update
// server, on 127.0.0.1 only.
//
// Lifecycle:
//   DevServer server(options);      nothing runs yet
//   server.Start(ports);            opens (creating or migrating) the account
//                                   database, reads the state in
//                                   options.dataDir, seeds the parameters,
//                                   binds every listener; on false nothing is
//                                   left running and Error() says why
//   ... requests ...                answered by one event-driven HttpServer
//   server.Stop();                  stops accepting, answers the requests in
//                                   flight (3 s at most), closes the rest and
//                                   joins the threads; the destructor does it too
// Start may be called again after Stop; it reads the state afresh, so a new
// DevServer (or a restarted one) on the same data directory carries on
// where the last one stopped.
//
// Every request gets one line "METHOD path -> status" (the application key
// in a parameter path is shown as "***"). Unknown paths get 404, wrong
// methods 405, malformed requests 400, each with a JSON message; a handler
// that throws gets 500, and the server goes on.
//
// Threading: Start and Stop from one controlling thread; the port getters
// from any thread once Start returned.

#include "app/giants-devserver/DevServerOptions.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace devserver {

class HttpServer;

class DevServer {
public:
    explicit DevServer(DevServerOptions options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    /// Starts every listener. False (nothing left running) with Error() on failure.
    [[nodiscard]] bool Start(const DevServerPorts& ports);
    /// Stops every listener and waits for in-flight requests. Safe to call twice.
    void Stop();
    bool Running() const { return http_ != nullptr; }
    /// Why the last Start failed.
    const std::string& Error() const { return error_; }

    /// The bound ports (the system's choice for port 0); 0 while stopped.
    int AccountPort() const { return accountPort_; }
    int ParamsPort() const { return paramsPort_; }
    int UpdatePort() const { return updatePort_; }
    /// The folder whose files the update server publishes.
    const std::filesystem::path& BundleDir() const { return bundleDir_; }

    /// Connections open now (tests and benchmarks).
    std::size_t OpenConnections() const;

    /// One line with every address and folder, for the console.
    std::string StartLine() const;
    /// The request line for `method`, `path` and `status` (control bytes escaped, keys masked).
    static std::string RequestLine(const std::string& method, const std::string& path, int status);

private:
    struct Services;

    DevServerOptions options_;
    std::string error_;
    std::filesystem::path bundleDir_;
    std::string database_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<HttpServer> http_;
    int accountPort_ = 0, paramsPort_ = 0, updatePort_ = 0;
};

} // namespace devserver
