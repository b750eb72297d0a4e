// An in-memory stand-in for the settings store, compiled only while the
// platform settings library has no implementation of its own (see
// sdk/core/CMakeLists.txt). Same interface and rules (typed entries, a read
// of another type gives the default); nothing is persisted.

#include "platform/core/Paths.h"
#include "platform/settings/SettingsStore.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

// Guards both the tables and the current-store pointer. It is not recursive, so code holding it
// must not call a locking member of SettingsStore, the destructor included.
std::mutex g_lock;
// Entries live here, keyed by the store's address, not in the store itself. The transparent
// comparator std::less<> lets find take a string_view without building a string.
std::map<const SettingsStore*, std::map<std::string, SettingsStore::Entry, std::less<>>>& Tables() {
    static std::map<const SettingsStore*, std::map<std::string, SettingsStore::Entry, std::less<>>> tables;
    return tables;
}
std::unique_ptr<SettingsStore>& CurrentStore() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}

// Call with g_lock held, and use the result only while holding it, since another thread may then
// change or erase the entry. Looking into a store without a table creates an empty one.
const SettingsStore::Entry* Lookup(const SettingsStore* s, std::string_view key) {
    auto& t = Tables()[s];
    auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second;
}

} // namespace

std::string SettingsStore::Entry::Text() const {
    switch (type) {
    case Type::Int:
        return std::to_string(intValue);
    // std::to_string prints six decimals, so 0.5 gives "0.500000".
    case Type::Float:
        return std::to_string(floatValue);
    case Type::String:
        return stringValue;
    }
    return {};
}

// Only remembers the path; no file is opened or read.
SettingsStore::SettingsStore(const std::filesystem::path& path) : path_(path) {}
SettingsStore::~SettingsStore() {
    std::lock_guard<std::mutex> guard(g_lock);
    // Without this, a later store allocated at the same address would inherit these entries.
    Tables().erase(this);
}

int SettingsStore::GetInt(std::string_view key, int fallback) const {
    std::lock_guard<std::mutex> guard(g_lock);
    const Entry* e = Lookup(this, key);
    // The type must match exactly and nothing is converted: after SetFloat("x", 3), GetInt("x", 7)
    // returns 7.
    return (e && e->type == Type::Int) ? static_cast<int>(e->intValue) : fallback;
}
float SettingsStore::GetFloat(std::string_view key, float fallback) const {
    std::lock_guard<std::mutex> guard(g_lock);
    const Entry* e = Lookup(this, key);
    return (e && e->type == Type::Float) ? static_cast<float>(e->floatValue) : fallback;
}
std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
    std::lock_guard<std::mutex> guard(g_lock);
    const Entry* e = Lookup(this, key);
    return (e && e->type == Type::String) ? e->stringValue : std::string(fallback);
}
void SettingsStore::SetInt(std::string_view key, int value) {
    std::lock_guard<std::mutex> guard(g_lock);
    Entry e{std::string(key), Type::Int, value, 0.0, {}};
    // Replaces the whole entry, its type included, so after SetInt on a key that held a string,
    // GetString gives its fallback.
    Tables()[this][std::string(key)] = e;
}
void SettingsStore::SetFloat(std::string_view key, float value) {
    std::lock_guard<std::mutex> guard(g_lock);
    Entry e{std::string(key), Type::Float, 0, value, {}};
    Tables()[this][std::string(key)] = e;
}
void SettingsStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard<std::mutex> guard(g_lock);
    Entry e{std::string(key), Type::String, 0, 0.0, std::string(value)};
    Tables()[this][std::string(key)] = e;
}
bool SettingsStore::HasKey(std::string_view key) const {
    std::lock_guard<std::mutex> guard(g_lock);
    return Lookup(this, key) != nullptr;
}
std::optional<SettingsStore::Type> SettingsStore::TypeOf(std::string_view key) const {
    std::lock_guard<std::mutex> guard(g_lock);
    const Entry* e = Lookup(this, key);
    if (!e) return std::nullopt;
    return e->type;
}
void SettingsStore::DeleteKey(std::string_view key) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto& t = Tables()[this];
    // A missing key is left as a no-op.
    if (auto it = t.find(key); it != t.end()) t.erase(it);
}
void SettingsStore::DeleteAll() {
    std::lock_guard<std::mutex> guard(g_lock);
    // Empties this store's table only; entries of other stores stay.
    Tables()[this].clear();
}
std::vector<SettingsStore::Entry> SettingsStore::List() const {
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<Entry> out;
    // Copies under the lock, so the result stays valid after later writes. The order is that of
    // the keys as text: "a10" comes before "a2".
    for (const auto& [k, e] : Tables()[this])
        out.push_back(e);
    return out;
}
bool SettingsStore::Flush() {
    return true;
}

SettingsStore& SettingsStore::Current() {
    std::lock_guard<std::mutex> guard(g_lock);
    auto& store = CurrentStore();
    // Made on first use, and again after SetCurrent(nullptr). Constructing under the lock works
    // because the constructor doesn't take g_lock.
    if (!store) store = std::make_unique<SettingsStore>(Paths::DataDir() / "settings.sqlite");
    return *store;
}
// Takes ownership and destroys the previous store, so references from an earlier Current() end
// here.
void SettingsStore::SetCurrent(std::unique_ptr<SettingsStore> store) {
    // Declared outside the locked block so that the old store dies after the guard is released:
    // its destructor locks g_lock itself and would otherwise lock it twice on one thread.
    std::unique_ptr<SettingsStore> old;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        old = std::move(CurrentStore());
        CurrentStore() = std::move(store);
    }
}

} // namespace platform
