/*
 * Runs one blocking request through Emscripten's synchronous fetch and copies status and body into
 * a FetchOutcome, which stays at its defaults when no reply with a status came.
 */
#include "services/http/FetchExchange.h"

#include "platform/core/Log.h"

#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <cstring>

FetchOutcome FetchExchange(const char* method, const std::string& url, const std::string& contentType,
                           const std::string& body, long timeoutMs, std::uint64_t maxBytes) {
    FetchOutcome outcome;
    if (emscripten_is_main_browser_thread()) {
        platform::Log::Error(
            "HttpUtils: " + url +
            " is unavailable in the browser: a blocking request cannot run on the page's main "
            "thread");
        return outcome;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // The attribute struct was zeroed by the init call, so copying at most one byte less than the
    // array leaves a terminator.
    std::strncpy(attr.requestMethod, method, sizeof attr.requestMethod - 1);
    attr.attributes =
        EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
    // 0 would mean no time limit to the browser, so a limit of 0 or less becomes 1 ms.
    attr.timeoutMSecs = timeoutMs > 0 ? static_cast<unsigned long>(timeoutMs) : 1;
    const char* headers[] = {"Content-Type", contentType.c_str(), nullptr};
    attr.requestHeaders = headers;
    if (std::strcmp(method, "POST") == 0) {
        attr.requestData = body.data();
        attr.requestDataSize = body.size();
    }
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    if (!fetch) return outcome;
    // A transport failure (refused, timed out, blocked) has no status.
    if (fetch->status > 0 && fetch->status != static_cast<unsigned short>(-1)) {
        outcome.replied = true;
        outcome.status = fetch->status;
        // A maxBytes of 0 means no bound, and a body of exactly maxBytes is still kept. Past it,
        // replied and status stay set but body is empty.
        if (maxBytes > 0 && fetch->numBytes > maxBytes)
            outcome.tooLarge = true;
        else if (fetch->data && fetch->numBytes > 0)
            outcome.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    }
    emscripten_fetch_close(fetch);
    return outcome;
}
