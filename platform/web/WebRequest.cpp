/*
 * Runs each HTTP GET on a shared pool of worker threads and hands the result back through a shared
 * State. Get() queues a job; the job calls Run(), which drives a libcurl multi handle while
 * OnHeader and OnBody fill the State, and setting done publishes the result to the accessors.
 * Abort() and the destructor reach the worker through the cancel flag and a wakeup of the multi
 * handle. done tells readers that the result is complete, while phase tells the destructor whether
 * a worker is still inside the exchange.
 */
#include "platform/web/WebRequest.h"

#include "platform/web/NoProxy.h"
#include "platform/web/RequestThreads.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unistd.h>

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

    std::uint64_t maxBytes = 0;
    bool tooLarge = false;
    std::FILE* file = nullptr; // the body file while the exchange runs
    bool fileFailed = false;

    std::mutex wakeMutex; // guards `multi` and `phase`
    std::condition_variable stopped;
    // Goes from Queued to Running to Finished, or straight from Queued to Finished when the
    // request was cancelled before its turn or the job was not taken.
    enum class Phase { Queued, Running, Finished } phase = Phase::Queued;
    CURLM* multi = nullptr;
};

namespace {

std::once_flag g_curlOnce;

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<WebRequest::State*>(user);
    const size_t n = size * count;
    if (state->cancel.load(std::memory_order_relaxed)) return 0; // makes libcurl stop with a write error
    const std::uint64_t before = state->received.load(std::memory_order_relaxed);
    // Checked before the bytes are stored, so the kept body never passes the limit: with maxBytes
    // 1000 and 900 received, a chunk of 100 is kept, while one of 200 (1100 > 1000) stops the
    // transfer.
    if (state->maxBytes > 0 && before + n > state->maxBytes) {
        state->tooLarge = true;
        return 0;
    }
    if (state->file) {
        if (std::fwrite(data, 1, n, state->file) != n) {
            state->fileFailed = true;
            return 0;
        }
    } else {
        try {
            state->body.append(data, n);
        } catch (...) { // no exception may cross libcurl
            return 0;
        }
    }
    state->received.fetch_add(n, std::memory_order_relaxed);
    return n;
}

// Keeps the last status line: after redirects that is the final reply's.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<WebRequest::State*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    // A status line opens each reply's headers, so what was gathered before it is dropped and the
    // count restarts; maxBytes therefore applies to one reply, and BytesReceived() can fall back
    // to 0.
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        state->statusLine = std::string(line);
        state->body.clear(); // a body of an earlier (redirect) reply is not the result
        if (state->file) {
            // Rewinding comes first and also writes out the buffer; truncating alone would leave
            // the position past the new end, and the next write would leave a gap.
            std::rewind(state->file);
            if (::ftruncate(::fileno(state->file), 0) != 0) state->fileFailed = true;
        }
        state->received.store(0, std::memory_order_relaxed);
    }
    return n;
}

RequestThreads& Threads() {
    static RequestThreads* threads = new RequestThreads("WebRequest", 8); // never destroyed: see its header
    return *threads;
}

void Run(WebRequest::State* state, const std::string& url, const WebRequest::Options& options) {
    state->maxBytes = options.maxBytes;
    if (!options.bodyFile.empty()) {
        state->file = std::fopen(options.bodyFile.c_str(), "wb");
        if (!state->file) {
            state->networkError = true;
            state->error = "Cannot write " + options.bodyFile;
            state->done.store(true, std::memory_order_release);
            return;
        }
    }
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        state->networkError = true;
        state->error = "Cannot start a web request";
        if (state->file) std::fclose(state->file);
        state->file = nullptr;
        if (!options.bodyFile.empty()) std::remove(options.bodyFile.c_str());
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
        // Published under the lock for Abort(), which sets cancel before it takes the lock: either
        // Abort() finds the handle and wakes it, or the loop below sees cancel on its first check.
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
        // Sleeps until there is socket activity, at most 1000 ms; curl_multi_wakeup() from Abort()
        // ends the sleep early, and a wakeup sent just before the poll still counts.
        if (!finished) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }

    // Closing writes out buffered bytes, so a full disk may show only here; it has to happen
    // before the outcome is chosen and the file possibly removed.
    if (state->file && std::fclose(state->file) != 0) state->fileFailed = true;
    state->file = nullptr;
    const bool aborted = !finished;
    // The order matters: OnBody stops a transfer by returning 0, which libcurl reports as a
    // general write error, so the size and file causes are tested before result to keep their own
    // texts.
    if (aborted) {
        state->networkError = true;
        state->error = "Request aborted";
    } else if (state->tooLarge) {
        state->networkError = true;
        state->error = "The reply is larger than " + std::to_string(options.maxBytes) + " bytes";
    } else if (state->fileFailed) {
        state->networkError = true;
        state->error = "Cannot write " + options.bodyFile;
    } else if (result != CURLE_OK) {
        state->networkError = true;
        state->error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(result));
    } else {
        // An HTTP error is not a libcurl error here: a 404 arrives with CURLE_OK, leaves
        // networkError false and takes its status line as the error text.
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
        if (!options.bodyFile.empty()) {
            std::error_code ec;
            std::filesystem::remove(options.bodyFile, ec);
        }
    }

    {
        // Cleared under the lock before the handle is freed, so that Abort() cannot wake a handle
        // that no longer exists.
        std::lock_guard lock(state->wakeMutex);
        state->multi = nullptr;
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    // Comes after the body file was closed or removed, because a reader that sees done may use the
    // results at once.
    state->done.store(true, std::memory_order_release);
}

} // namespace

// call_once makes concurrent callers wait until the first call has finished, so no request reaches
// libcurl before its global setup.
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
    std::shared_ptr<State> state = request->state_;
    // The job shares the state: a request dropped while it waits for a thread
    // leaves the job a state to find cancelled.
    auto job = [state, url = request->url_, options = std::move(options)] {
        {
            // The cancel check and the move to Running happen under the lock the destructor also
            // takes: either the destructor sees Running and waits, or the job sees cancel and
            // never starts the exchange.
            std::lock_guard lock(state->wakeMutex);
            if (state->cancel.load(std::memory_order_acquire)) {
                state->networkError = true;
                state->error = "Request aborted";
                state->phase = State::Phase::Finished;
                state->done.store(true, std::memory_order_release);
                return;
            }
            state->phase = State::Phase::Running;
        }
        // Runs without the lock, since Run() and Abort() take it themselves.
        Run(state.get(), url, options);
        std::lock_guard lock(state->wakeMutex);
        state->phase = State::Phase::Finished;
        state->stopped.notify_all();
    };
    bool taken = false;
    try {
        taken = Threads().Submit(std::move(job));
    } catch (const std::exception&) {
        taken = false;
    }
    // No worker will write this state, so the result is filled in here; the caller still gets a
    // request, already done with a network error.
    if (!taken) {
        std::lock_guard lock(state->wakeMutex);
        state->networkError = true;
        state->error = "Cannot start a web request";
        state->phase = State::Phase::Finished;
        state->done.store(true, std::memory_order_release);
    }
    return request;
}

void WebRequest::SetThreadLimit(int limit) {
    Threads().SetLimit(limit);
}

int WebRequest::ThreadLimit() {
    return Threads().Limit();
}

int WebRequest::PeakThreads() {
    return Threads().PeakRunning();
}

WebRequest::~WebRequest() {
    Abort();
    // A running exchange is stopped and waited for; a queued one ends by itself.
    std::unique_lock lock(state_->wakeMutex);
    // Waits on phase, not on done, because done is set while the worker is still on its way out of
    // Run().
    state_->stopped.wait(lock, [&] { return state_->phase != State::Phase::Running; });
}

// Returns without waiting; a request still queued becomes done only when a thread picks up its
// job.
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

// Once the request is done the reference points into its state, so it must not be kept beyond the
// request's life.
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
