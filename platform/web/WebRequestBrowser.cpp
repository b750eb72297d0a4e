// The browser's side of WebRequest: the page's own fetch, started and
// finished on the main thread (the browser calls back between frames), so no
// worker thread is held and dropping a request aborts it at once.
//
// Differences from the desktop, all from what a page may do: the browser
// follows redirects itself (its own limit); a body is received whole before
// it is checked against `maxBytes` (the progress callback stops a reply once
// it is past the bound, but the page may already hold that much); and the
// failure text of a transport error is the browser's status text.

#include "platform/web/WebRequest.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <system_error>

namespace platform {

struct WebRequest::State {
    std::string url;
    Options options;
    bool done = false;
    long status = 0;
    bool networkError = false;
    bool tooLarge = false;
    std::string body;
    std::string error;
    std::uint64_t received = 0;
    emscripten_fetch_t* fetch = nullptr; // while the exchange runs
    bool queued = false;
};

namespace {

// The engine's requests running or waiting, all on the main thread.
struct Pool {
    int limit = 8;
    int running = 0;
    int peak = 0;
    std::deque<std::shared_ptr<WebRequest::State>> waiting;
};

Pool& ThePool() {
    static Pool* pool = new Pool(); // never destroyed: callbacks may come during exit
    return *pool;
}

void StartNext();

void Finish(WebRequest::State* state) {
    state->fetch = nullptr;
    state->done = true;
    Pool& pool = ThePool();
    --pool.running;
    StartNext();
}

// The state the fetch points at; released when the fetch ends.
std::shared_ptr<WebRequest::State>* Owner(emscripten_fetch_t* fetch) {
    return static_cast<std::shared_ptr<WebRequest::State>*>(fetch->userData);
}

void OnSuccess(emscripten_fetch_t* fetch) {
    std::shared_ptr<WebRequest::State>* owner = Owner(fetch);
    WebRequest::State* state = owner->get();
    state->status = fetch->status;
    state->received = fetch->numBytes;
    const std::uint64_t max = state->options.maxBytes;
    if (max > 0 && fetch->numBytes > max) {
        state->networkError = true;
        state->error = "The reply is larger than " + std::to_string(max) + " bytes";
    } else if (fetch->status >= 400) {
        state->error = "HTTP/1.1 " + std::to_string(fetch->status) + " " + fetch->statusText;
    } else if (!state->options.bodyFile.empty()) {
        std::FILE* file = std::fopen(state->options.bodyFile.c_str(), "wb");
        const bool written = file && std::fwrite(fetch->data, 1, fetch->numBytes, file) == fetch->numBytes;
        const bool closed = file && std::fclose(file) == 0;
        if (!written || !closed) {
            state->networkError = true;
            state->error = "Cannot write " + state->options.bodyFile;
        }
    } else {
        state->body.assign(fetch->data, fetch->numBytes);
    }
    if ((state->networkError || state->status >= 400) && !state->options.bodyFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(state->options.bodyFile, ec);
    }
    emscripten_fetch_close(fetch);
    Finish(state);
    delete owner;
}

void OnError(emscripten_fetch_t* fetch) {
    std::shared_ptr<WebRequest::State>* owner = Owner(fetch);
    WebRequest::State* state = owner->get();
    if (state->done) return; // closed by Abort, which has finished the state
    // A reply with an error status arrives here too; no status at all is a transport failure.
    if (fetch->status >= 400 && fetch->status != static_cast<unsigned short>(-1)) {
        state->status = fetch->status;
        state->error = "HTTP/1.1 " + std::to_string(fetch->status) + " " + fetch->statusText;
    } else {
        state->networkError = true;
        state->error = state->tooLarge
                           ? "The reply is larger than " + std::to_string(state->options.maxBytes) + " bytes"
                       : fetch->statusText[0] ? std::string("Network error: ") + fetch->statusText
                                              : std::string("Network error: no reply from ") + state->url;
    }
    if (!state->options.bodyFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(state->options.bodyFile, ec);
    }
    emscripten_fetch_close(fetch);
    Finish(state);
    delete owner;
}

void OnProgress(emscripten_fetch_t* fetch) {
    WebRequest::State* state = Owner(fetch)->get();
    state->received = fetch->dataOffset + fetch->numBytes;
    const std::uint64_t max = state->options.maxBytes;
    if (max > 0 && (state->received > max || fetch->totalBytes > max)) state->tooLarge = true;
}

void Start(std::shared_ptr<WebRequest::State> state) {
    Pool& pool = ThePool();
    ++pool.running;
    pool.peak = std::max(pool.peak, pool.running);
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attr.timeoutMSecs =
        state->options.timeoutMs > 0 ? static_cast<unsigned long>(state->options.timeoutMs) : 0;
    attr.onsuccess = &OnSuccess;
    attr.onerror = &OnError;
    attr.onprogress = &OnProgress;
    attr.userData = new std::shared_ptr<WebRequest::State>(state);
    state->fetch = emscripten_fetch(&attr, state->url.c_str());
}

void StartNext() {
    Pool& pool = ThePool();
    while (pool.running < pool.limit && !pool.waiting.empty()) {
        std::shared_ptr<WebRequest::State> next = std::move(pool.waiting.front());
        pool.waiting.pop_front();
        next->queued = false;
        Start(std::move(next));
    }
}

} // namespace

void WebRequest::GlobalInit() {}

WebRequest::WebRequest(std::string url) : url_(std::move(url)), state_(std::make_shared<State>()) {}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url, Options options) {
    std::unique_ptr<WebRequest> request(new WebRequest(std::move(url)));
    request->state_->url = request->url_;
    request->state_->options = std::move(options);
    Pool& pool = ThePool();
    if (pool.running < pool.limit) {
        Start(request->state_);
    } else {
        request->state_->queued = true;
        pool.waiting.push_back(request->state_);
    }
    return request;
}

void WebRequest::SetThreadLimit(int limit) {
    ThePool().limit = std::max(1, limit);
    StartNext();
}

int WebRequest::ThreadLimit() {
    return ThePool().limit;
}

int WebRequest::PeakThreads() {
    return ThePool().peak;
}

WebRequest::~WebRequest() {
    Abort();
}

void WebRequest::Abort() {
    State* state = state_.get();
    if (state->done) return;
    Pool& pool = ThePool();
    if (state->queued) {
        pool.waiting.erase(std::remove(pool.waiting.begin(), pool.waiting.end(), state_), pool.waiting.end());
        state->queued = false;
    }
    state->networkError = true;
    state->error = "Request aborted";
    state->body.clear();
    if (emscripten_fetch_t* fetch = state->fetch) {
        state->done = true; // OnError, called by the close, leaves the state as it is
        std::shared_ptr<State>* owner = Owner(fetch);
        emscripten_fetch_close(fetch);
        delete owner;
        if (!state->options.bodyFile.empty()) {
            std::error_code ec;
            std::filesystem::remove(state->options.bodyFile, ec);
        }
        state->fetch = nullptr;
        --pool.running;
        StartNext();
        return;
    }
    state->done = true;
}

bool WebRequest::IsDone() const {
    return state_->done;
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
    return state_->received;
}

void WebRequest::Awaiter::await_suspend(Routine::Handle h) const {
    std::shared_ptr<State> state = request->state_;
    h.promise().scheduler->WaitCondition(h, [state] { return state->done; });
}

} // namespace platform
