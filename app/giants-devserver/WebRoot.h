#pragma once
// WebRoot: the page's files (the browser build, `--web-root build/web`)
// served from the same origin as the services, so the game's requests are
// never cross-origin.
//
// Self-contained: no HTTP library here. A server asks ServeStatic for every
// request no service answered, and adds IsolationHeaders() to every reply it
// sends (the services' too): the page's threads need a cross-origin-isolated
// page, which the browser grants only when the page, its scripts and its
// workers all come with these headers.
//
// What is served: GET and HEAD of a regular file under the root. "/" and a
// path ending in "/" mean its index.html. Each path segment must be a plain
// name (SafePath: no "..", no hidden names, no backslashes or control
// characters, percent escapes decoded first), and the file, symbolic links
// followed, must lie inside the root. A query ("?script=touch") is ignored.
// Anything else is not a static file: ServeStatic answers nothing and the
// server's own "no such endpoint" reply stands.
//
// Threading: no state; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver {

/// One static reply: status 200, the file's type and bytes (empty for HEAD,
/// with `length` the file's size).
struct StaticReply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::size_t length = 0;
};

class WebRoot {
public:
    /// The reply to `method` `target` (the request path, with or without its query)
    /// from the files under `root`, or none when it is not one of them.
    static std::optional<StaticReply> ServeStatic(const std::filesystem::path& root, std::string_view method,
                                                  std::string_view target);
    /// The headers a cross-origin-isolated page needs on every reply:
    /// Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy:
    /// require-corp, Cross-Origin-Resource-Policy: same-origin.
    static const std::vector<std::pair<std::string, std::string>>& IsolationHeaders();
    /// The Content-Type sent for a file name's extension (application/octet-stream when unknown).
    static std::string ContentType(const std::filesystem::path& file);
    /// `text` with its %XX escapes decoded; none when an escape is malformed or decodes to NUL.
    static std::optional<std::string> DecodePath(std::string_view text);
};

} // namespace devserver
