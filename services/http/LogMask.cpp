#include "services/http/LogMask.h"

#include <algorithm>

#include "services/http/HttpUtils.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 4> kSecretParams = {"kxUdid", "imei", "androidId", "address"};
constexpr std::array<std::string_view, 2> kSecretMembers = {"kxUdid", "kxAccount"};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// End (one past the closing quote) of the JSON string that starts at `i`, or
// the end of the text when it is not closed.
std::size_t StringEnd(std::string_view s, std::size_t i) {
    for (std::size_t j = i + 1; j < s.size(); ++j) {
        if (s[j] == '\\') {
            ++j;
        } else if (s[j] == '"') {
            return j + 1;
        }
    }
    return s.size();
}

// End of the JSON value that starts at `i`: a string, a balanced object or
// array, or a bare scalar running to the next delimiter.
std::size_t ValueEnd(std::string_view s, std::size_t i) {
    if (i >= s.size()) return i;
    if (s[i] == '"') return StringEnd(s, i);
    if (s[i] == '{' || s[i] == '[') {
        int depth = 0;
        std::size_t j = i;
        while (j < s.size()) {
            const char c = s[j];
            if (c == '"') {
                j = StringEnd(s, j);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                if (--depth == 0) return j + 1;
            }
            ++j;
        }
        return s.size();
    }
    std::size_t j = i;
    while (j < s.size() && s[j] != ',' && s[j] != '}' && s[j] != ']' && !IsSpace(s[j]))
        ++j;
    return j;
}

} // namespace

bool LogMask::IsSecretParam(std::string_view name) {
    for (std::string_view s : kSecretParams)
        if (s == name) return true;
    return false;
}

bool LogMask::IsSecretMember(std::string_view name) {
    for (std::string_view s : kSecretMembers)
        if (s == name) return true;
    return false;
}

std::string LogMask::MaskedParamText(const HttpParams& params) {
    HttpParams shown;
    for (const auto& [name, value] : params)
        shown.Set(name, IsSecretParam(name) ? std::string(kMasked) : value);
    return HttpUtils::GetDicStringFormat(shown);
}

std::string LogMask::MaskedAddress(std::string_view url, const HttpParams& params) {
    std::string out(url);
    if (!params.Empty()) {
        out += '?';
        out += MaskedParamText(params);
    }
    return out;
}

std::string LogMask::MaskedReply(std::string_view reply) {
    std::string out;
    out.reserve(reply.size());
    std::size_t i = 0;
    while (i < reply.size()) {
        if (reply[i] != '"') {
            // Text outside strings goes over in one piece: a reply of a few
            // hundred kilobytes is masked on the main thread within a frame.
            const std::size_t quote = std::min(reply.find('"', i), reply.size());
            out.append(reply.substr(i, quote - i));
            i = quote;
            continue;
        }
        const std::size_t end = StringEnd(reply, i);
        out.append(reply.substr(i, end - i));
        const std::string_view content = end - i >= 2 ? reply.substr(i + 1, end - i - 2) : std::string_view{};
        i = end;
        if (!IsSecretMember(content)) continue;
        // A member name only when a colon follows.
        std::size_t k = i;
        while (k < reply.size() && IsSpace(reply[k]))
            ++k;
        if (k >= reply.size() || reply[k] != ':') continue;
        ++k;
        while (k < reply.size() && IsSpace(reply[k]))
            ++k;
        out.append(reply.substr(i, k - i));
        if (k >= reply.size()) {
            i = k;
            continue;
        }
        const std::size_t valueEnd = ValueEnd(reply, k);
        if (reply[k] == '"') {
            out += '"';
            out += kMasked;
            out += '"';
        } else {
            out += kMasked;
        }
        i = valueEnd;
    }
    return out;
}
