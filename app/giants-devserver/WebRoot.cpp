/*
 * Turns a request path into a file under a root folder and builds the reply for it, without
 * keeping state between calls. ServeStatic cuts off the query, decodes the escapes, has SafePath
 * resolve the result and then reads the file. Every failure on that path yields an empty optional
 * instead of an error reply, leaving the answer to the caller.
 */
#include "app/giants-devserver/WebRoot.h"

#include "app/giants-devserver/SafePath.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace devserver {
namespace fs = std::filesystem;

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> WebRoot::DecodePath(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be present: "%41" passes with i + 2 = 2 below the size 3, while "%4" is
        // refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%2e" gives 2 * 16 + 14 = 46, a dot. The result is not decoded again, so "%252e" becomes
        // the text "%2e".
        const char c = static_cast<char>(hi * 16 + lo);
        if (c == '\0') return std::nullopt;
        out += c;
        i += 2;
    }
    return out;
}

std::string WebRoot::ContentType(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".wasm") return "application/wasm"; // the browser compiles it while it arrives
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".png") return "image/png";
    if (ext == ".ico") return "image/x-icon";
    return "application/octet-stream";
}

const std::vector<std::pair<std::string, std::string>>& WebRoot::IsolationHeaders() {
    static const std::vector<std::pair<std::string, std::string>> headers = {
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Cross-Origin-Embedder-Policy", "require-corp"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
    };
    return headers;
}

std::optional<StaticReply> WebRoot::ServeStatic(const fs::path& root, std::string_view method,
                                                std::string_view target) {
    if (root.empty() || (method != "GET" && method != "HEAD")) return std::nullopt;
    // Cut before decoding, so an escaped "%3F" stays part of the file name.
    if (const std::size_t query = target.find_first_of("?#"); query != std::string_view::npos)
        target = target.substr(0, query);
    if (target.empty() || target.front() != '/') return std::nullopt;
    // Decoding comes before SafePath::Resolve, so that escaped dots and slashes are judged as the
    // characters they stand for.
    auto decoded = DecodePath(target.substr(1));
    if (!decoded) return std::nullopt;
    std::string relative = std::move(*decoded);
    if (relative.empty() || relative.back() == '/') relative += "index.html";
    std::string why;
    const auto path = SafePath::Resolve(root, relative, why);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec)) return std::nullopt;
    const auto size = fs::file_size(*path, ec);
    if (ec) return std::nullopt;
    StaticReply reply;
    reply.contentType = ContentType(*path);
    reply.length = static_cast<std::size_t>(size);
    // A HEAD reply takes its length from the file system and never opens the file.
    if (method == "HEAD") return reply;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    // Replaces the earlier size with the bytes really read, so length and body agree even if the
    // file changed in between.
    reply.length = reply.body.size();
    return reply;
}

} // namespace devserver
