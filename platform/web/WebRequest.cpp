#include "platform/web/WebRequest.h"

#include "platform/web/NoProxy.h"

#include <curl/curl.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

namespace platform {

// The worker writes every field but `done` before it stores done = true
// (release); the main thread reads them only after it saw done (acquire).
struct WebRequest::State {
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> received{0};
    long status = 0;
    bool networkError = false;
    std::string body;
    std::string error;
    std::string statusLine;

    std::mutex wakeMutex; // guards `multi` against the worker freeing it while Abort wakes it
    CURLM* multi = nullptr;
    std::thread worker;
};

namespace {

std::once_flag g_curlOnce;

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<WebRequest::State*>(user);
    const size_t n = size * count;
    if (state->cancel.load(std::memory_order_relaxed)) return 0; // makes libcurl stop with a write error
    state->body.append(data, n);
    state->received.fetch_add(n, std::memory_order_relaxed);
    return n;
}

// Keeps the last status line: after redirects that is the final reply's.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<WebRequest::State*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        state->statusLine = std::string(line);
        state->body.clear(); // a body of an earlier (redirect) reply is not the result
        state->received.store(0, std::memory_order_relaxed);
    }
    return n;
}

void Run(WebRequest::State* state, const std::string& url, WebRequest::Options options) {
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        state->networkError = true;
        state->error = "Cannot start a web request";
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        state->done.store(true, std::memory_order_release);
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    const std::string noProxy = LoopbackNoProxyList(); // copied by libcurl
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 32L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, state);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, state);
    if (options.timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.timeoutMs);
    curl_multi_add_handle(multi, easy);
    {
        std::lock_guard lock(state->wakeMutex);
        state->multi = multi;
    }

    CURLcode result = CURLE_OK;
    bool finished = false;
    while (!finished && !state->cancel.load(std::memory_order_acquire)) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                finished = true;
            }
        }
        if (!finished && running == 0) {
            finished = true; // nothing left to do and no message: treat as done
        }
        if (!finished) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }

    const bool aborted = !finished;
    if (aborted) {
        state->networkError = true;
        state->error = "Request aborted";
    } else if (result != CURLE_OK) {
        state->networkError = true;
        state->error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(result));
    } else {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        state->status = code;
        if (code >= 400) {
            state->error =
                state->statusLine.empty() ? "HTTP error " + std::to_string(code) : state->statusLine;
        }
    }
    if (state->networkError || state->status >= 400) {
        state->body.clear();
        state->body.shrink_to_fit();
    }

    {
        std::lock_guard lock(state->wakeMutex);
        state->multi = nullptr;
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    state->done.store(true, std::memory_order_release);
}

} // namespace

void WebRequest::GlobalInit() {
    std::call_once(g_curlOnce, [] {
        // libcurl writes to sockets from worker threads; a peer that closed
        // must give an error there, not end the process.
        std::signal(SIGPIPE, SIG_IGN);
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

WebRequest::WebRequest(std::string url) : url_(std::move(url)), state_(std::make_shared<State>()) {}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url, Options options) {
    GlobalInit();
    std::unique_ptr<WebRequest> request(new WebRequest(std::move(url)));
    State* state = request->state_.get();
    try {
        state->worker = std::thread([state, url = request->url_, options] { Run(state, url, options); });
    } catch (const std::system_error& e) {
        state->networkError = true;
        state->error = std::string("Cannot start a web request: ") + e.what();
        state->done.store(true, std::memory_order_release);
    }
    return request;
}

WebRequest::~WebRequest() {
    Abort();
    if (state_->worker.joinable()) state_->worker.join();
}

void WebRequest::Abort() {
    state_->cancel.store(true, std::memory_order_release);
    std::lock_guard lock(state_->wakeMutex);
    if (state_->multi) curl_multi_wakeup(state_->multi);
}

bool WebRequest::IsDone() const {
    return state_->done.load(std::memory_order_acquire);
}

bool WebRequest::Succeeded() const {
    return IsDone() && !state_->networkError && state_->status < 400;
}

bool WebRequest::IsNetworkError() const {
    return IsDone() && state_->networkError;
}

bool WebRequest::IsHttpError() const {
    return IsDone() && !state_->networkError && state_->status >= 400;
}

long WebRequest::Status() const {
    return IsDone() ? state_->status : 0;
}

const std::string& WebRequest::Bytes() const {
    static const std::string kEmpty;
    return IsDone() ? state_->body : kEmpty;
}

const std::string& WebRequest::Error() const {
    static const std::string kEmpty;
    return IsDone() ? state_->error : kEmpty;
}

std::uint64_t WebRequest::BytesReceived() const {
    return state_->received.load(std::memory_order_relaxed);
}

void WebRequest::Awaiter::await_suspend(Routine::Handle h) const {
    // The condition owns a share of the state (the worker may finish after the
    // request object is gone); it is made here, outside the routine's co_await
    // expression, so no temporary with a destructor lives in the routine.
    std::shared_ptr<State> state = request->state_;
    h.promise().scheduler->WaitCondition(h, [state] { return state->done.load(std::memory_order_acquire); });
}

} // namespace platform
