/*
 * Sends HTTP GET, form POST and multipart upload requests, blocking or in the background, and
 * makes the ids, encodings and clock values that go with them. A public call builds a Request;
 * Exchange runs it through Perform (the browser's fetch or libcurl, chosen at compile time) and
 * turns a failure into an error line and an empty Reply. Asynchronous calls go through
 * StartWorker, which counts a request before handing it to the shared threads and uncounts it
 * after its callback, so InFlight and WaitIdle cover queued work too. Blocking calls run on the
 * caller's thread and are not counted.
 */
#include "services/http/HttpUtils.h"

#include "platform/web/NoProxy.h"
#include "platform/web/RequestThreads.h"

#include "platform/core/Log.h"
#include "services/http/LogMask.h"

#ifdef __EMSCRIPTEN__
#include "services/http/FetchExchange.h"
#else
#include <curl/curl.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

namespace {

constexpr std::string_view kGetError = "网络异常(HttpGet)";
constexpr std::string_view kPostError = "网络异常(HttpPost_Dic)";
constexpr std::string_view kUploadError = "网络异常(HttpPost_File)";

constexpr std::string_view kGetContentType = "text/html;charset=UTF-8;";
constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";
constexpr std::string_view kMultipartContentType = "multipart/form-data;charset=utf-8;boundary=";

#ifndef __EMSCRIPTEN__
// The separate per-operation limit of a stalled transfer, in seconds.
constexpr long kStallSeconds = 300;
#endif
// Ticks between 1 January of year 1 and the Unix epoch.
constexpr std::uint64_t kUnixEpochTicks = 621355968000000000ull;
// Upload files of this size or more are refused.
constexpr std::uintmax_t kMaxUploadBytes = std::uintmax_t{1} << 31;

// What one exchange needs, filled in before Perform runs. The libcurl Perform honours all the
// fields; the fetch one ignores http10 and ownCookieStore.
struct Request {
    bool post = false;
    std::string url;
    std::string contentType;
    std::string body;
    bool http10 = false;
    long timeoutMs = HttpUtils::kDefaultTimeoutMs;
    bool ownCookieStore = false;
};

// ok tells a successful empty reply from a failure. Callers that pass on the text alone give an
// empty string in both cases.
struct Reply {
    bool ok = false;
    std::string text;
};

// Shared by all threads. Relaxed order is enough because no other data depends on it; an exchange
// reads it once at its start, so a change affects later exchanges.
std::atomic<std::uint64_t> g_maxReplyBytes{HttpUtils::kDefaultMaxReplyBytes};

#ifdef __EMSCRIPTEN__
// One exchange through the browser's fetch (on a request thread: FetchExchange.h).
Reply Perform(const Request& request) {
    const std::uint64_t limit = g_maxReplyBytes.load(std::memory_order_relaxed);
    FetchOutcome outcome = FetchExchange(request.post ? "POST" : "GET", request.url, request.contentType,
                                         request.body, request.timeoutMs, limit);
    if (outcome.tooLarge) {
        platform::Log::Error("HttpUtils: the reply is larger than " + std::to_string(limit) + " bytes");
        return {};
    }
    // Statuses 100 to 399 count as success here, as in the libcurl version below.
    if (!outcome.replied || outcome.status >= 400 || outcome.status < 100) return {};
    return {true, HttpUtils::DecodeUtf8(std::move(outcome.body))};
}
#else
// The body as it arrives, bounded: a reply past the bound stops the transfer.
struct Sink {
    std::string body;
    std::uint64_t limit = 0;
    bool tooLarge = false;
};

// Called from inside libcurl, so nothing may be thrown through it: a reply
// too large for memory aborts the transfer (a failure) instead.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // A reply of exactly the limit passes. With a limit of 10, a chunk of 8 bytes is kept and a
    // following one of 3 makes 11 and stops the transfer, because libcurl treats a return value
    // other than n as a write error.
    if (sink->body.size() + n > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    try {
        sink->body.append(data, n);
    } catch (...) {
        return 0;
    }
    return n;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// One exchange on the calling thread with an easy handle of its own.
Reply Perform(const Request& request) {
    // Needed here as well as in StartWorker, because the blocking calls reach this point without
    // passing through it.
    HttpUtils::GlobalInit();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return {};
    CURL* h = curl.get();

    curl_slist* raw = nullptr;
    const std::string contentType = "Content-Type: " + request.contentType;
    raw = curl_slist_append(raw, contentType.c_str());
    // Headers libcurl would add on its own and the wire form does not carry.
    raw = curl_slist_append(raw, "Accept:");
    // A name with nothing after its colon makes libcurl leave that header out. For Expect this
    // also avoids the wait for a "100 Continue" before a larger POST body is sent.
    raw = curl_slist_append(raw, "Expect:");
    std::unique_ptr<curl_slist, SlistDeleter> headers(raw);
    if (!headers) return {};

    Sink sink;
    sink.limit = g_maxReplyBytes.load(std::memory_order_relaxed);
    bool setupOk = true;
    // Once one option fails, setupOk stays false and nothing is sent, so a request never goes out
    // with part of its limits missing.
    auto set = [&](CURLcode code) { setupOk = setupOk && code == CURLE_OK; };
    set(curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()));
    set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    const std::string noProxy = platform::LoopbackNoProxyList();
    set(curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.c_str()));
    set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(HttpUtils::kMaxRedirects)));
    set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.timeoutMs));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds));
    set(curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                         request.http10 ? static_cast<long>(CURL_HTTP_VERSION_1_0)
                                        : static_cast<long>(CURL_HTTP_VERSION_1_1)));
    set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
    set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &AppendBody));
    set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink));
    // libcurl does not copy the POST body, so request must outlive the transfer. The explicit size
    // lets a body with zero bytes, such as an uploaded file, go out whole.
    if (request.post) {
        set(curl_easy_setopt(h, CURLOPT_POST, 1L));
        set(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())));
        set(curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data()));
    } else {
        set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
    }
    // Turns on libcurl's cookie handling for this handle, so a cookie set by a redirect can go
    // with the next hop. The handle is freed at the end of the exchange, and its cookies with it.
    if (request.ownCookieStore) set(curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""));
    if (!setupOk) return {};

    const CURLcode performed = curl_easy_perform(h);
    // Tested before the transfer's result: stopping in AppendBody also makes curl_easy_perform
    // fail, and the other order would lose this more exact error line.
    if (sink.tooLarge) {
        platform::Log::Error("HttpUtils: the reply is larger than " + std::to_string(sink.limit) + " bytes");
        return {};
    }
    if (performed != CURLE_OK) return {};
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return {};
    if (status >= 400 || status < 100) return {}; // an error reply's body is dropped
    return {true, HttpUtils::DecodeUtf8(std::move(sink.body))};
}
#endif

// One exchange that never throws: on any failure the family's error line.
Reply Exchange(const Request& request, std::string_view errorLine) {
    Reply reply;
    try {
        reply = Perform(request);
    } catch (const std::exception&) {
        reply = {};
    }
    // This line comes on top of a more exact one from Perform, so a reply past the size bound logs
    // two errors.
    if (!reply.ok) {
        platform::Log::Error(errorLine);
        reply.text.clear();
    }
    return reply;
}

// Parameters {q: "a b", n: "1"} append "?q=a+b&n=1"; an empty set leaves url as it is. The '?' is
// added without looking at url, so with parameters url must not already carry a query.
Request GetRequest(const std::string& url, const HttpParams& params, long timeoutMs) {
    Request r;
    r.url = url;
    if (!params.Empty()) {
        r.url += '?';
        r.url += HttpUtils::GetDicStringFormat(params);
    }
    r.contentType = kGetContentType;
    // libcurl reads 0 as "no limit"; a limit of 0 or less means "give up at once".
    r.timeoutMs = std::max(timeoutMs, 1L);
    return r;
}

// The parameters travel in the body and url stays untouched. An empty set gives a POST with an
// empty body.
Request PostRequest(const std::string& url, const HttpParams& params, long timeoutMs) {
    Request r;
    r.post = true;
    r.url = url;
    r.contentType = kFormContentType;
    r.body = HttpUtils::GetDicStringFormat(params);
    r.http10 = true;
    // libcurl reads 0 as "no limit"; a limit of 0 or less means "give up at once".
    r.timeoutMs = std::max(timeoutMs, 1L);
    return r;
}

// The asynchronous callers run this before StartWorker, so the line appears on the calling thread
// and even when no thread takes the request.
void LogPost(const HttpParams& params) {
    platform::Log::Info("发送请求信息:" + LogMask::MaskedParamText(params));
}

// --- Worker bookkeeping ------------------------------------------------------

struct Workers {
    // mutex guards running, the number of requests accepted by StartWorker and not yet ended,
    // including those still waiting for a thread. idle is notified when that number falls to 0.
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

Workers& TheWorkers() {
    static Workers* w = new Workers(); // never destroyed: workers may finish during exit
    return *w;
}

void WorkerEnded() {
    // The count changes under the mutex that WaitIdle holds while it tests it, so a waiter cannot
    // miss the last notification.
    Workers& w = TheWorkers();
    std::lock_guard lock(w.mutex);
    if (--w.running == 0) w.idle.notify_all();
}

platform::RequestThreads& Threads() {
    static auto* threads = new platform::RequestThreads("HttpUtils", 8); // never destroyed: see its header
    return *threads;
}

// Hands `work` to the request threads. The work's captures (the caller's
// callback among them) are destroyed before the request counts as ended, so
// WaitIdle() returning means no callback state is touched any more. When no
// thread can be started, `refuse` runs on the calling thread instead.
void StartWorker(std::function<void()> work, const std::function<void()>& refuse) {
    HttpUtils::GlobalInit();
    {
        Workers& w = TheWorkers();
        std::lock_guard lock(w.mutex);
        // Counted before Submit, because the job may finish on its thread before Submit returns;
        // counting afterwards would let running drop below 0 and hide a request from WaitIdle.
        ++w.running;
    }
    // A std::function may be copied on its way to a thread. Copies of the lambda share this one
    // object, so setting it to null there destroys the captured callback for all of them, ahead of
    // WorkerEnded().
    auto job = std::make_shared<std::function<void()>>(std::move(work));
    bool taken = false;
    try {
        taken = Threads().Submit([job]() mutable {
            try {
                (*job)();
            } catch (const std::exception& e) {
                platform::Log::Error(std::string("HttpUtils: a request callback failed: ") + e.what());
            } catch (...) {
                platform::Log::Error("HttpUtils: a request callback failed");
            }
            *job = nullptr;
            WorkerEnded();
        });
    } catch (const std::exception&) {
        taken = false;
    }
    // A refused job never reaches its own WorkerEnded(), so the count is taken back here;
    // otherwise WaitIdle could not succeed again.
    if (!taken) {
        WorkerEnded();
        refuse();
    }
}

// --- GUIDs -------------------------------------------------------------------

// A version 4 GUID in its little-endian byte form: the first field of four
// bytes, then two fields of two bytes, each least significant byte first,
// then eight bytes as they are.
std::array<std::uint8_t, 16> NewGuidBytes() {
    // Each thread has its own generator, so no lock is needed. Two draws are joined to fill the
    // 64-bit seed, since one random_device value usually has 32 bits.
    thread_local std::mt19937_64 engine{std::random_device{}() ^
                                        (static_cast<std::uint64_t>(std::random_device{}()) << 32)};
    std::array<std::uint8_t, 16> b{};
    for (std::size_t i = 0; i < b.size(); i += 8) {
        std::uint64_t v = engine();
        for (std::size_t k = 0; k < 8; ++k)
            b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    // The third field is bytes 6 and 7 with the low byte first, so its high nibble sits in byte 7:
    // 0xAB becomes 0x4B.
    b[7] = static_cast<std::uint8_t>((b[7] & 0x0F) | 0x40); // version in the third field's high nibble
    // The top two bits become 10, so 0xFF turns into 0xBF and the fourth group of the text starts
    // with 8, 9, a or b.
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    return b;
}

// Writes digits from the end of the buffer, lowest first, without padding: 0x1F gives "1f". The
// loop body runs at least once, so 0 gives "0", and 16 characters hold any 64-bit value.
std::string Hex(std::uint64_t v, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[16];
    std::size_t at = sizeof buffer;
    do {
        buffer[--at] = digits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    return std::string(buffer + at, sizeof buffer - at);
}

} // namespace

void HttpUtils::GlobalInit() {
    // Callers that arrive during the first call wait until it is done, so no thread uses libcurl
    // half set up.
    static std::once_flag once;
    std::call_once(once, [] {
        // Writing to a connection the peer has closed raises SIGPIPE, which ends the process by
        // default. Ignoring it, for the whole process, turns that into an ordinary write error.
        std::signal(SIGPIPE, SIG_IGN);
#ifndef __EMSCRIPTEN__
        curl_global_init(CURL_GLOBAL_DEFAULT);
#endif
    });
}

std::string HttpUtils::GetGuid() {
    const auto b = NewGuidBytes();
    // Canonical text: each field printed most significant byte first.
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // i counts printed bytes, not stored ones, so the hyphens split the text 8-4-4-4-12.
        // Stored bytes 78 56 34 12 at the front print as "12345678".
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        const std::uint8_t byte = b[kOrder[i]];
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

// Multiplies the 16 GUID bytes, each plus one so that a zero byte does not wipe out the product,
// and subtracts the clock, all modulo 2^64. 5 - 7 would print as "fffffffffffffffe". Hex does not
// pad, so the text can be shorter than 16 digits.
std::string HttpUtils::GuidTo16String() {
    std::uint64_t product = 1;
    for (std::uint8_t byte : NewGuidBytes())
        product *= static_cast<std::uint64_t>(byte) + 1;
    // A negative signed result prints as its two's complement, which is the unsigned value.
    return Hex(product - LocalTicks(), false);
}

// Reads the first eight GUID bytes as a little-endian number. Byte 7, the top one, carries the
// version nibble 4, so the result lies from 0x4000000000000000 to 0x4FFFFFFFFFFFFFFF: positive, 19
// decimal digits, with 60 random bits.
std::int64_t HttpUtils::GuidToLongID() {
    const auto b = NewGuidBytes();
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[static_cast<std::size_t>(i)];
    return static_cast<std::int64_t>(v);
}

// Blocks the calling thread until the reply or the default time limit. An empty result means
// either a failure, which is logged, or an empty reply.
std::string HttpUtils::HttpGet(const std::string& url, const HttpParams& paramsDic) {
    const Request r = GetRequest(url, paramsDic, kDefaultTimeoutMs);
    platform::Log::Info("HttpGet URL:" + LogMask::MaskedAddress(url, paramsDic));
    return Exchange(r, kGetError).text;
}

std::string HttpUtils::HttpPost_Dic(const std::string& url, const HttpParams& paramsDic) {
    const Request r = PostRequest(url, paramsDic, kDefaultTimeoutMs);
    LogPost(paramsDic);
    return Exchange(r, kPostError).text;
}

// The request is built on the calling thread, but callback normally runs on a request thread and
// must guard what it shares. If no thread takes the work, it runs on the calling thread, before
// this function returns.
void HttpUtils::AsyncHttpGet(std::string url, HttpParams paramsDic, TextCallback callback) {
    Request r = GetRequest(url, paramsDic, kDefaultTimeoutMs);
    StartWorker([r = std::move(r), callback] { callback(Exchange(r, kGetError).text); },
                [callback] {
                    platform::Log::Error(kGetError);
                    callback("");
                });
}

// second goes unchanged into the millisecond limit: 5000 means five seconds, and 0 or less becomes
// 1 ms. Unlike the text-only form, ok lets the callback tell an empty reply from a failure.
void HttpUtils::AsyncHttpGet(std::string url, HttpParams paramsDic, int second, ResultCallback callback) {
    Request r = GetRequest(url, paramsDic, second);
    StartWorker(
        [r = std::move(r), callback] {
            Reply reply = Exchange(r, kGetError);
            callback(reply.ok, reply.text);
        },
        [callback] {
            platform::Log::Error(kGetError);
            callback(false, "");
        });
}

void HttpUtils::AsyncHttoPost(std::string url, HttpParams paramsDic, TextCallback callback) {
    Request r = PostRequest(url, paramsDic, kDefaultTimeoutMs);
    LogPost(paramsDic);
    StartWorker([r = std::move(r), callback] { callback(Exchange(r, kPostError).text); },
                [callback] {
                    platform::Log::Error(kPostError);
                    callback("");
                });
}

// As in the GET form, second is used as milliseconds.
void HttpUtils::AsyncHttoPost(std::string url, HttpParams paramsDic, int second, ResultCallback callback) {
    Request r = PostRequest(url, paramsDic, second);
    LogPost(paramsDic);
    StartWorker(
        [r = std::move(r), callback] {
            Reply reply = Exchange(r, kPostError);
            callback(reply.ok, reply.text);
        },
        [callback] {
            platform::Log::Error(kPostError);
            callback(false, "");
        });
}

void HttpUtils::AsyncUploadFile(std::string url, std::string path, std::string fileName,
                                TextCallback callback) {
    // The file is opened and read on the request thread, so it must still exist and be unchanged
    // when the job gets its turn, not just when this function is called.
    auto work = [url = std::move(url), path = std::move(path), fileName = std::move(fileName), callback] {
        const std::string boundary = BoundaryFromTicks(LocalTicks());
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        std::ifstream in(path, std::ios::binary);
        // ec is part of the test because file_size reports an error through it. The bound is 2
        // GiB: 2147483647 bytes pass, 2147483648 do not.
        if (ec || size >= kMaxUploadBytes || !in) {
            platform::Log::Error(kUploadError);
            callback("");
            return;
        }
        std::string bytes(static_cast<std::size_t>(size), '\0');
        // A file that shrank since its size was taken fails here instead of going out padded with
        // zeros. An empty file skips the read and is sent as an empty part.
        if (size > 0 && !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
            platform::Log::Error(kUploadError);
            callback("");
            return;
        }
        in.close();
        // The time limit and HTTP version stay at the defaults, so an upload uses HTTP/1.1 where
        // the form POST uses 1.0. MultipartBody copies the bytes, so the file is in memory twice
        // during the exchange.
        Request r;
        r.post = true;
        r.url = url;
        r.contentType = std::string(kMultipartContentType) + boundary;
        r.body = MultipartBody(boundary, fileName, bytes);
        r.ownCookieStore = true;
        callback(Exchange(r, kUploadError).text);
    };
    StartWorker(std::move(work), [callback] {
        platform::Log::Error(kUploadError);
        callback("");
    });
}

// Returns the content of the file at path and writes nothing. A missing file, a read error and an
// empty file all give an empty vector.
std::vector<std::uint8_t> HttpUtils::SaveImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<std::uint8_t> out;
    char buffer[64 * 1024];
    // The last, short read fails but still delivers bytes, hence the gcount test. A file of 70000
    // bytes comes as 65536, then 4464, and a third read of 0 ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        out.insert(out.end(), buffer, buffer + in.gcount());
    if (in.bad()) return {};
    return out;
}

// Works on bytes, not characters: "a b+c" becomes "a+b%2Bc", and a two-byte UTF-8 letter becomes
// two escapes. The unsigned loop variable keeps c >> 4 within 0 to 15 for bytes from 0x80 up.
std::string HttpUtils::FormEncode(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '*' || c == '-' || c == '.' || c == '_';
        if (keep) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

// Keeps the order of the set and writes empty values too: {a: "1 2", b: ""} gives "a=1+2&b=".
std::string HttpUtils::GetDicStringFormat(const HttpParams& paramsDic) {
    std::string out;
    bool first = true;
    for (const auto& [name, value] : paramsDic) {
        if (!first) out += '&';
        first = false;
        out += FormEncode(name);
        out += '=';
        out += FormEncode(value);
    }
    return out;
}

// Counts 100 ns steps since year 1 in local time. At UTC+8 tm_gmtoff is 28800, which adds
// 288000000000 ticks. The value follows the system clock and zone, so it can go backwards.
std::uint64_t HttpUtils::LocalTicks() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() / 100;
    const std::int64_t offsetTicks = static_cast<std::int64_t>(local.tm_gmtoff) * 10000000;
    return kUnixEpochTicks + static_cast<std::uint64_t>(sinceEpoch + offsetTicks);
}

std::string HttpUtils::BoundaryFromTicks(std::uint64_t ticks) {
    return Hex(ticks, true);
}

// The boundary is passed bare, as in the Content-Type header; the body puts "--" before it, and
// the closing one has "--" after it as well. fileBytes go in unchanged.
std::string HttpUtils::MultipartBody(std::string_view boundary, std::string_view fileName,
                                     std::string_view fileBytes) {
    std::string body;
    // The fixed text takes 110 bytes, so 128 covers it and the appends do not reallocate.
    body.reserve(fileBytes.size() + 2 * boundary.size() + fileName.size() + 128);
    body += "\r\n--";
    body += boundary;
    body += "\r\n";
    body += "Content-Disposition:form-data;name=\"file\";filename=\"";
    body += fileName;
    body += "\"\r\nContent-Type:application/octet-stream\r\n\r\n";
    body += fileBytes;
    body += "\r\n--";
    body += boundary;
    body += "--\r\n";
    return body;
}

// Drops a leading byte order mark and replaces each broken sequence with one U+FFFD. E2 82 41
// becomes U+FFFD and "A": the lead byte and its continuation byte collapse into one mark, and the
// 41 is read afresh.
std::string HttpUtils::DecodeUtf8(std::string bytes) {
    std::size_t start = 0;
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
        start = 3;
    // Valid text comes back as it is; only broken input is rebuilt.
    std::string out;
    std::size_t i = start;
    const std::size_t n = bytes.size();
    bool changed = start != 0;
    out.reserve(n - start);
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t len = 0;
        std::uint32_t min = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            min = 0x10000;
        }
        // len is 0 for a stray continuation byte and for F8 to FF. The second test catches a
        // sequence cut off by the end of the text, before its missing bytes are read.
        bool valid = len != 0 && i + len <= n;
        // The shift leaves the lead byte's payload bits: for E2 82 AC the mask is 0x0F, giving 2,
        // and the loop then builds 0x20AC.
        std::uint32_t cp = len ? (c & (0x7F >> len)) : 0;
        for (std::size_t k = 1; valid && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), values
        // past the Unicode range and surrogates.
        if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        if (valid) {
            out.append(bytes, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            changed = true;
            ++i;
            // Skip the continuation bytes of this broken sequence.
            while (i < n && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return changed ? out : bytes;
}

void HttpUtils::SetMaxReplyBytes(std::uint64_t bytes) {
    // A 0 is raised to 1 because FetchExchange takes 0 as no bound.
    g_maxReplyBytes.store(std::max<std::uint64_t>(bytes, 1), std::memory_order_relaxed);
}

std::uint64_t HttpUtils::MaxReplyBytes() {
    return g_maxReplyBytes.load(std::memory_order_relaxed);
}

// Concerns the asynchronous calls; the blocking ones do not use these threads.
void HttpUtils::SetThreadLimit(int limit) {
    Threads().SetLimit(limit);
}

int HttpUtils::ThreadLimit() {
    return Threads().Limit();
}

int HttpUtils::PeakThreads() {
    return Threads().PeakRunning();
}

int HttpUtils::InFlight() {
    Workers& w = TheWorkers();
    std::lock_guard lock(w.mutex);
    return w.running;
}

// Returns false when requests are still running after limit. Calling it from a request callback on
// a request thread waits the full limit, since that request is itself still counted.
bool HttpUtils::WaitIdle(std::chrono::milliseconds limit) {
    Workers& w = TheWorkers();
    std::unique_lock lock(w.mutex);
    return w.idle.wait_for(lock, limit, [&] { return w.running == 0; });
}
