#include "services/account/ServiceEnvelope.h"

namespace {

// The document library copies and prints values recursively, so a reply
// nested a few ten thousand levels deep would overflow the stack of the
// thread that reads it. No envelope comes anywhere near this depth.
constexpr int kMaxDepth = 256;

bool NestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxDepth) return true;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

} // namespace

std::optional<ServiceEnvelope> ServiceEnvelope::Parse(std::string_view reply) {
    if (NestsTooDeep(reply)) return std::nullopt;
    nlohmann::json doc =
        nlohmann::json::parse(reply.begin(), reply.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    ServiceEnvelope e;
    auto member = [&](const char* name) -> nlohmann::json {
        auto it = doc.find(name);
        return it == doc.end() ? nlohmann::json() : *it;
    };
    e.code_ = Text(member("code"));
    e.msg_ = Text(member("msg"));
    e.content_ = member("content");
    return e;
}

std::string ServiceEnvelope::Text(const nlohmann::json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    // Numbers give their digits; anything else its JSON text.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ServiceEnvelope::ContentMember(std::string_view name) const {
    if (!content_.is_object()) return {};
    auto it = content_.find(name);
    return it == content_.end() ? std::string() : Text(*it);
}
