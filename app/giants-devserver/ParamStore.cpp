/*
 * Keeps lists of named string values per application key, with "*" as the list for keys that have
 * none of their own. Load fills lists_ from the state file, and Seed replaces it from another file
 * and saves the result; both go through ParseConfig, which accepts several layouts and throws on
 * the first mistake. ToJson writes the per-key layout, which ParseConfig reads back. For answers
 * lookups under the same mutex_ that guards the changes.
 */
#include "app/giants-devserver/ParamStore.h"

#include "app/giants-devserver/JsonFile.h"
#include "app/giants-devserver/RequestFields.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace devserver {

using nlohmann::ordered_json;
using Lists = std::map<std::string, std::vector<ParamStore::Unit>>;

namespace {

// The caller passes the position as what, so an error names the exact spot, such as "the parameter
// list[2].value must be a string".
std::string Str(const ordered_json& j, const std::string& what) {
    if (!j.is_string()) throw std::runtime_error(what + " must be a string");
    std::string s = j.get<std::string>();
    if (!RequestFields::IsUtf8(s)) throw std::runtime_error(what + " is not valid UTF-8");
    return s;
}

/// A list in either form (array of units, or an object of names and values).
std::vector<ParamStore::Unit> ParseList(const ordered_json& j, const std::string& where) {
    // Order is kept as in the file, and a name that appears twice in an array stays in the list
    // twice.
    std::vector<ParamStore::Unit> out;
    if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) {
            const ordered_json& u = j[i];
            const std::string at = where + "[" + std::to_string(i) + "]";
            if (!u.is_object())
                throw std::runtime_error(at + " must be an object with \"name\" and \"value\"");
            if (!u.contains("name") || !u.contains("value"))
                throw std::runtime_error(at + " needs both \"name\" and \"value\"");
            ParamStore::Unit unit{Str(u["name"], at + ".name"), Str(u["value"], at + ".value"), ""};
            // The remark is optional and stays empty when left out; name and value are required.
            if (u.contains("remark")) unit.remark = Str(u["remark"], at + ".remark");
            if (unit.name.empty()) throw std::runtime_error(at + ".name is empty");
            out.push_back(std::move(unit));
        }
    } else if (j.is_object()) {
        for (const auto& [name, value] : j.items()) {
            if (name.empty()) throw std::runtime_error(where + " has an empty parameter name");
            out.push_back({name, Str(value, where + "." + name), ""});
        }
    } else {
        throw std::runtime_error(where + " must be a list of parameters or an object of names and values");
    }
    return out;
}

/// True when every member name of `j` is "*" or an application key: the per-key form.
bool IsPerKey(const ordered_json& j) {
    // One other name is enough to make the whole object a plain list: {"speed": "2"} goes under
    // "*", while {"*": {"speed": "2"}} is per key. An empty object counts as a plain list.
    if (!j.is_object() || j.empty()) return false;
    for (const auto& [key, value] : j.items())
        if (key != "*" && !ParamStore::IsAppKey(key)) return false;
    return true;
}

Lists ParseConfig(const ordered_json& j) {
    Lists lists;
    if (IsPerKey(j)) {
        for (const auto& [key, value] : j.items())
            lists[key] = ParseList(value, "\"" + key + "\"");
    } else {
        lists["*"] = ParseList(j, "the parameter list");
    }
    return lists;
}

ordered_json ToJson(const Lists& lists) {
    ordered_json doc = ordered_json::object();
    for (const auto& [key, units] : lists) {
        ordered_json list = ordered_json::array();
        for (const auto& u : units)
            list.push_back({{"name", u.name}, {"value", u.value}, {"remark", u.remark}});
        doc[key] = list;
    }
    return doc;
}

} // namespace

bool ParamStore::IsAppKey(const std::string& key) {
    // Exactly 32 characters from 0-9 and a-f; upper-case digits are refused.
    if (key.size() != 32) return false;
    for (const char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void ParamStore::Load(std::string& warning) {
    std::lock_guard lock(mutex_);
    lists_.clear();
    auto doc = JsonFile::Read(file_, warning);
    if (!doc) return;
    try {
        // An empty or null document means no lists at all. Without this case, null would fail in
        // ParseList and the file would be moved aside.
        lists_ = doc->empty() ? Lists{} : ParseConfig(*doc);
    } catch (const std::exception& e) {
        lists_.clear();
        warning = JsonFile::MoveAside(file_, std::string("has an unexpected layout (") + e.what() + ")");
    }
}

bool ParamStore::Seed(const std::filesystem::path& seedFile, std::string& error) {
    std::ifstream in(seedFile, std::ios::binary);
    if (!in) {
        error = "cannot read parameter file " + seedFile.string();
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Parsed into a local first and without the lock, so a faulty seed file changes nothing and
    // lookups are not held up meanwhile.
    Lists lists;
    try {
        lists = ParseConfig(ordered_json::parse(text));
    } catch (const std::exception& e) {
        error = "parameter file " + seedFile.string() + ": " + e.what();
        return false;
    }
    std::lock_guard lock(mutex_);
    // Written before the swap: if saving fails, memory and file both keep the old lists.
    if (!JsonFile::Write(file_, ToJson(lists), error)) return false;
    lists_ = std::move(lists);
    return true;
}

std::vector<ParamStore::Unit> ParamStore::For(const std::string& appKey) const {
    std::lock_guard lock(mutex_);
    // A key with its own list gets just that, even when it is empty; the "*" list is not merged
    // in. The result is a copy, so the caller can use it after the lock is released.
    if (auto it = lists_.find(appKey); it != lists_.end()) return it->second;
    if (auto it = lists_.find("*"); it != lists_.end()) return it->second;
    return {};
}

} // namespace devserver
