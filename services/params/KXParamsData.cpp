/*
 * Converts the parameter record to JSON text and back. FromJson and FromReply share Read, which
 * fills a local record and returns it only when every member it looks at has a fitting type, so a
 * caller gets a whole record or none. ToJson writes the same four members that Read looks for.
 */
#include "services/params/KXParamsData.h"

#include "platform/core/JsonDepth.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace {

using nlohmann::json;

// Reads member `name` of `object` into `out` when present and not null;
// false when it holds the wrong JSON type.
bool ReadInt(const json& object, const char* name, int& out) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    // Unsigned comes first because is_number_integer is also true for unsigned values. Read as
    // int64, 18446744073709551615 would become -1 and pass the range check below.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(v);
        return true;
    }
    // Parsed negative numbers arrive here: -2147483648 fits, -2147483649 does not. 1.0 is a float
    // and falls through to false.
    if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(v);
        return true;
    }
    return false;
}

bool ReadString(const json& object, const char* name, std::string& out) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

} // namespace

namespace {

// The record in `text`; `reply` also asks for "code" and "dataList" to be there.
std::optional<KXParamsData> Read(std::string_view text, bool reply) {
    if (text.empty() || platform::JsonNestsDeeperThan(text)) return std::nullopt;
    const json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    if (reply) {
        // Without this check "{}" would read as a valid record with code 0 and no parameters.
        // Wrong types are left to the checks below.
        const auto code = doc.find("code");
        const auto list = doc.find("dataList");
        if (code == doc.end() || code->is_null() || list == doc.end() || list->is_null()) return std::nullopt;
    }
    KXParamsData d;
    if (!ReadInt(doc, "code", d.code) || !ReadInt(doc, "dataCount", d.dataCount) ||
        !ReadString(doc, "message", d.message))
        return std::nullopt;
    auto list = doc.find("dataList");
    if (list != doc.end() && !list->is_null()) {
        if (!list->is_array()) return std::nullopt;
        for (const json& item : *list) {
            if (!item.is_object()) return std::nullopt;
            KXParamUnit u;
            if (!ReadString(item, "name", u.name) || !ReadString(item, "value", u.value) ||
                !ReadString(item, "remark", u.remark))
                return std::nullopt;
            d.dataList.push_back(std::move(u));
        }
    }
    return d;
}

} // namespace

std::optional<KXParamsData> KXParamsData::FromJson(std::string_view text) {
    return Read(text, /*reply=*/false);
}

std::optional<KXParamsData> KXParamsData::FromReply(std::string_view text) {
    return Read(text, /*reply=*/true);
}

std::string KXParamsData::ToJson() const {
    // ordered_json keeps insertion order; plain json would sort the members by name.
    nlohmann::ordered_json doc;
    doc["code"] = code;
    doc["dataCount"] = dataCount;
    doc["message"] = message;
    // Set before the loop so that an empty list is written as [] instead of being left out.
    doc["dataList"] = nlohmann::ordered_json::array();
    for (const KXParamUnit& u : dataList) {
        nlohmann::ordered_json unit;
        unit["name"] = u.name;
        unit["value"] = u.value;
        unit["remark"] = u.remark;
        doc["dataList"].push_back(std::move(unit));
    }
    // Invalid UTF-8 is written as U+FFFD; the default handler would throw.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
