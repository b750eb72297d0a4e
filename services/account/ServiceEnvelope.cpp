#include "services/account/ServiceEnvelope.h"

#include "platform/core/JsonDepth.h"

std::optional<ServiceEnvelope> ServiceEnvelope::Parse(std::string_view reply) {
    if (platform::JsonNestsDeeperThan(reply)) return std::nullopt;
    nlohmann::json doc =
        nlohmann::json::parse(reply.begin(), reply.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    ServiceEnvelope e;
    auto member = [&](const char* name) -> nlohmann::json {
        auto it = doc.find(name);
        return it == doc.end() ? nlohmann::json() : *it;
    };
    const nlohmann::json code = member("code");
    e.hasCode_ = code.is_string() || code.is_number();
    e.code_ = Text(code);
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

std::optional<std::string> ServiceEnvelope::Content() const {
    if (content_.is_string() || content_.is_number()) return Text(content_);
    return std::nullopt;
}

std::string ServiceEnvelope::ContentMember(std::string_view name) const {
    if (!content_.is_object()) return {};
    auto it = content_.find(name);
    return it == content_.end() ? std::string() : Text(*it);
}

// Differs from ContentMember for structured values: with content {"id":{}} ContentMember("id")
// gives "{}", while this gives none.
std::optional<std::string> ServiceEnvelope::ContentValue(std::string_view name) const {
    if (!content_.is_object()) return std::string();
    auto it = content_.find(name);
    if (it == content_.end() || it->is_null()) return std::string();
    if (it->is_string() || it->is_number()) return Text(*it);
    return std::nullopt;
}
