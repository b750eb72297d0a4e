#pragma once
// HttpUtils: the one HTTP layer of the service side, a stateless set of free
// operations over libcurl.
//
// Blocking requests (HttpGet, HttpPost_Dic) run on the calling thread. Every
// non-blocking variant hands the whole exchange to the service layer's
// request threads (at most ThreadLimit() at once, 8 unless set; further
// requests wait in order for a free thread) and calls the callback exactly
// once, on the thread that ran it; handing the result to the main thread is
// the caller's job (UFThreadLoom::QueueOnMainThread).
//
// A reply body larger than MaxReplyBytes() (8 MiB unless set) is a failure of
// that request: the transfer stops as soon as the bound is passed, the line
// "HttpUtils: the reply is larger than N bytes" and the family's error line go
// to the error log, and the result is as for any failure.
//
// Wire forms, per family:
//   GET     "GET url[?text]", HTTP/1.1, Content-Type "text/html;charset=UTF-8;", no body.
//   POST    "POST url", HTTP/1.0, Content-Type "application/x-www-form-urlencoded",
//           the parameter text as body.
//   Upload  "POST url", HTTP/1.1, Content-Type
//           "multipart/form-data;charset=utf-8;boundary=B", the multipart body, and
//           a new, empty cookie store of its own.
// Beyond Host and Content-Length no other header is sent (no Accept, no Expect,
// no User-Agent). Requests to loopback addresses bypass any proxy named by the
// environment. Redirects are followed (at most 50, http and https only). The
// timeout is the whole exchange in milliseconds (100 s when not given); a
// stalled transfer gives up after 300 s. A transport failure, a timeout or an
// error status (4xx, 5xx) is a failure: the body of an error reply is dropped,
// the family's error line ("网络异常(HttpGet)", "网络异常(HttpPost_Dic)",
// "网络异常(HttpPost_File)") goes to the error log and the result is "" (with
// false for the flagged variants). No failure escapes to the caller. Replies
// are decoded as UTF-8 (a leading byte-order mark is dropped, invalid bytes
// become U+FFFD).
//
// Logged before sending: HttpGet writes "HttpGet URL:" and the address, the
// form POSTs write "发送请求信息:" and the parameter text; both with credential
// values masked (LogMask).
//
// GlobalInit() must run once at start-up, before any other thread exists:
// it initialises libcurl and makes the process ignore SIGPIPE (requests use
// CURLOPT_NOSIGNAL). Every operation also calls it, so a forgotten call is
// harmless in a single-threaded start.

#include "services/http/HttpParams.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class HttpUtils {
public:
    /// Receives the reply text, "" on failure.
    using TextCallback = std::function<void(const std::string& text)>;
    /// Receives (true, reply text) or (false, "").
    using ResultCallback = std::function<void(bool success, const std::string& text)>;

    /// The whole-request timeout when a variant takes none: 100 s.
    static constexpr int kDefaultTimeoutMs = 100000;
    /// The most redirects followed for one request.
    static constexpr int kMaxRedirects = 50;

    /// Initialises libcurl and ignores SIGPIPE. Idempotent; call before starting threads.
    static void GlobalInit();

    // --- Identifiers -------------------------------------------------------
    /// A new random (version 4) GUID: 32 lower-case hex digits as 8-4-4-4-12.
    static std::string GetGuid();
    /// A random lower-case hexadecimal identifier (product of a GUID's bytes + 1, minus the local tick
    /// count).
    static std::string GuidTo16String();
    /// A random signed 64-bit identifier (the first eight bytes of a GUID's little-endian form).
    static std::int64_t GuidToLongID();

    // --- Requests ----------------------------------------------------------
    /// Blocking GET of `url` (plus "?" and the parameter text when the set is not empty). "" on failure.
    static std::string HttpGet(const std::string& url, const HttpParams& paramsDic = {});
    /// Blocking form POST of the parameter text to `url`. "" on failure.
    static std::string HttpPost_Dic(const std::string& url, const HttpParams& paramsDic);
    /// Non-blocking GET with the default timeout; `callback` gets the text or "".
    static void AsyncHttpGet(std::string url, HttpParams paramsDic, TextCallback callback);
    /// Non-blocking GET with a timeout of `second` milliseconds (0 or less: fails at once);
    /// `callback` gets (true, text) or (false, "").
    static void AsyncHttpGet(std::string url, HttpParams paramsDic, int second, ResultCallback callback);
    /// Non-blocking form POST with the default timeout; `callback` gets the text or "".
    static void AsyncHttoPost(std::string url, HttpParams paramsDic, TextCallback callback);
    /// Non-blocking form POST with a timeout of `second` milliseconds; (true, text) or (false, "").
    static void AsyncHttoPost(std::string url, HttpParams paramsDic, int second, ResultCallback callback);
    /// Non-blocking multipart upload of the file at `path`, sent under the name `fileName`.
    /// `callback` gets the reply text, or "" when the file cannot be read (or is 2 GiB or
    /// more) or the exchange fails.
    static void AsyncUploadFile(std::string url, std::string path, std::string fileName,
                                TextCallback callback);

    // --- Helpers -----------------------------------------------------------
    /// The whole file at `path`; empty when it cannot be read (an empty file reads the same).
    static std::vector<std::uint8_t> SaveImage(const std::string& path);
    /// The parameter set as "name=value" pairs joined by "&", each side form-urlencoded
    /// (letters, digits and "*-._" kept, space as "+", every other byte as "%XX").
    static std::string GetDicStringFormat(const HttpParams& paramsDic);
    /// Encodes one name or value as GetDicStringFormat does.
    static std::string FormEncode(std::string_view text);

    /// The current local time in 100-nanosecond ticks since 1 January of year 1.
    static std::uint64_t LocalTicks();
    /// `ticks` as upper-case hexadecimal with no leading zeros: the upload's boundary.
    static std::string BoundaryFromTicks(std::uint64_t ticks);
    /// The upload body for one file under `boundary`, byte for byte.
    static std::string MultipartBody(std::string_view boundary, std::string_view fileName,
                                     std::string_view fileBytes);
    /// `bytes` decoded as UTF-8 text: a leading byte-order mark dropped, invalid sequences as U+FFFD.
    static std::string DecodeUtf8(std::string bytes);

    // --- Limits ------------------------------------------------------------
    /// The reply bound when none was set: 8 MiB.
    static constexpr std::uint64_t kDefaultMaxReplyBytes = 8ull * 1024 * 1024;
    /// Sets the largest reply body accepted, in bytes (at least 1); any thread.
    static void SetMaxReplyBytes(std::uint64_t bytes);
    static std::uint64_t MaxReplyBytes();
    /// Bounds the request threads running at once (at least 1); any thread.
    static void SetThreadLimit(int limit);
    static int ThreadLimit();
    /// The most non-blocking requests that ran at once so far (for tests).
    static int PeakThreads();

    // --- Worker threads ----------------------------------------------------
    /// Non-blocking requests whose callback has not yet returned.
    static int InFlight();
    /// Waits until InFlight() is 0 or `limit` has passed; true when idle. For shutdown and tests.
    static bool WaitIdle(std::chrono::milliseconds limit);
};
