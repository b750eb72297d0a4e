#pragma once
// What a DevServer serves and where it keeps its state.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace devserver {

/// Where the three roles listen (always on 127.0.0.1). Port 0 lets the
/// system choose; roles given the same non-zero port share one listener,
/// which works because their paths never overlap:
///   account and upload  /app/v1/...
///   parameters          /gameserver/app/v1/gameParam/<key>
///   update              /gameupdate/<product>/resource/android/...
struct DevServerPorts {
    int account = 8080;  ///< account, ranking and upload endpoints
    int params = 7070;   ///< parameter endpoint
    int update = 8090;   ///< version file and resource files
    bool single = false; ///< every role on one listener at `account` (0 included)

    /// Every role on one listener at `port`.
    static DevServerPorts Single(int port) { return {port, port, port, true}; }
    /// Each role on a listener of its own at a port the system chooses (tests).
    static DevServerPorts Any() { return {0, 0, 0, false}; }
};

struct DevServerOptions {
    /// The server's own state: "accounts.sqlite" (unless `database` names
    /// another), "params.json", "bundle_list.json", "uploads/" and, unless
    /// bundleDir is set, "bundles/".
    std::filesystem::path dataDir;
    /// Where accounts and scores live: empty for "<dataDir>/accounts.sqlite",
    /// "postgresql://user@host:port/db" (libpq's form) for a PostgreSQL that
    /// several servers may share, or "sqlite:PATH".
    std::string database;
    /// The most bytes "uploads/" may hold; 0: no limit. Past it uploads get 507.
    std::uint64_t uploadQuota = 0;
    /// Connections served at once; past it a connection gets 503.
    std::size_t maxConnections = 2048;
    /// How long a request's header and body may take to arrive.
    std::chrono::milliseconds requestTimeout{10000};
    /// Resource files to publish; empty: <dataDir>/bundles (created when missing).
    std::filesystem::path bundleDir;
    /// Parameters to seed: replaces the stored ones at Start. Empty: keep them.
    std::filesystem::path paramsFile;

    /// The first `failRegister` registrations get HTTP 503 (the client retries
    /// them); the next `rejectRegister` get code 1 (the client reports them).
    int failRegister = 0, rejectRegister = 0;
    /// The same for logins (guest and platform).
    int failLogin = 0, rejectLogin = 0;

    /// The server's clock in ms since 1970 when set (server time and the day
    /// of "today" rankings); the system clock otherwise.
    std::optional<std::int64_t> fixedTime;

    /// The page's files (the browser build), served beside the services from
    /// the same listeners; empty: none. Every reply then carries the
    /// cross-origin-isolation headers (WebRoot.h).
    std::filesystem::path webRoot;

    /// Receives one line per request, "METHOD path -> status"; the engine log when empty.
    std::function<void(const std::string&)> requestLog;
};

} // namespace devserver
