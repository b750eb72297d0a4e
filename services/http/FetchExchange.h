#pragma once
// FetchExchange: one HTTP exchange through the browser's fetch, for the
// browser build's HttpUtils (FetchExchangeBrowser.cpp; the desktop uses
// libcurl and never compiles it).
//
// Blocking: it waits for the whole reply, so it runs on one of the request
// threads (a worker, where the browser allows a synchronous fetch). Called on
// the page's main thread it fails at once with one error line naming the
// address, since the main thread must never wait for the network.
// Requests go to the page's own origin (the game's server settings point
// there), so the browser adds no cross-origin checks.

#include <cstdint>
#include <string>

struct FetchOutcome {
    /// A reply with a status arrived (any status).
    bool replied = false;
    long status = 0;
    std::string body;
    /// The body was longer than the bound: it is dropped.
    bool tooLarge = false;
};

/// Sends `method` ("GET" or "POST") to `url` with the Content-Type `contentType` and `body`
/// (POST only); gives up after `timeoutMs` milliseconds. Bodies past `maxBytes` are refused.
FetchOutcome FetchExchange(const char* method, const std::string& url, const std::string& contentType,
                           const std::string& body, long timeoutMs, std::uint64_t maxBytes);
