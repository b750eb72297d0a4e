/*
 * Turns raw request text into the names and values that services work with: case-blind header
 * lookup, percent-decoding, and the splitting of queries and header parameters. Query text is
 * split at its separators first and decoded afterwards, so an encoded separator stays part of its
 * value. No function here reports an error: malformed input is kept as it stands or gives an empty
 * result. There is no shared state.
 */
#include "app/giants-devserver/HttpMessage.h"

namespace devserver {

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 text pass through
// untouched.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualCaseless(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Returns -1 for a non-digit, which tells Decode to keep the "%" as plain text.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

// Names that differ only in case are neither less nor greater, so the multimap treats them as one
// key. A prefix sorts first: "Accept" before "Accept-Encoding".
bool Caseless::operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = Lower(a[i]), y = Lower(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::string HttpRequest::Header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

bool HttpRequest::IsMultipart() const {
    const std::string type = Header("Content-Type");
    // 19 is the length of "multipart/form-data"; testing just that prefix lets "; boundary=XYZ"
    // follow.
    return type.size() >= 19 && EqualCaseless(std::string_view(type).substr(0, 19), "multipart/form-data");
}

std::string HttpResponse::Header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (EqualCaseless(n, name)) return v;
    return {};
}

namespace http_text {

std::string Decode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "%2F" gives 2 * 16 + 15 = 47, a "/". Decoded output is not scanned again, so "%2541"
        // ends as "%41".
        if (c == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += plusIsSpace && c == '+' ? ' ' : c;
    }
    return out;
}

// "a=1&&b&c=x=y" adds a="1", b="" and c="x=y": empty pairs are skipped and the first "=" divides.
// Repeated names are all kept.
void ParseQuery(std::string_view text, HttpParams& out) {
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            out.emplace(Decode(pair, true), std::string());
        else
            out.emplace(Decode(pair.substr(0, eq), true), Decode(pair.substr(eq + 1), true));
    }
}

std::string HeaderParam(std::string_view value, std::string_view name) {
    std::size_t i = 0;
    while (i < value.size()) {
        // One "key=value" item, a quoted value may hold ';'.
        const std::size_t semi = value.find(';', i);
        std::string_view item = value.substr(i, semi == std::string_view::npos ? value.npos : semi - i);
        const std::size_t eq = item.find('=');
        if (eq != std::string_view::npos && EqualCaseless(Trim(item.substr(0, eq)), name)) {
            // Taken from the whole value, not from `item`, which ends at the first ";": for
            // name="a;b" the item stops after the a, yet the result is a;b.
            std::string_view rest = value.substr(i + eq + 1);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
                rest.remove_prefix(1);
            if (!rest.empty() && rest.front() == '"') {
                std::string out;
                for (std::size_t k = 1; k < rest.size(); ++k) {
                    if (rest[k] == '"') return out;
                    if (rest[k] == '\\' && k + 1 < rest.size() && rest[k + 1] == '"') ++k;
                    out += rest[k];
                }
                return out; // unterminated quote: what there is
            }
            const std::size_t end = rest.find(';');
            return std::string(Trim(rest.substr(0, end)));
        }
        if (semi == std::string_view::npos) break;
        i = semi + 1;
    }
    return {};
}

} // namespace http_text

} // namespace devserver
