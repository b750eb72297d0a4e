#pragma once
// ParamStore: the parameters the parameter server hands out, kept in
// "params.json" in the data directory.
//
// Parameters are configured per application key, with "*" for every key
// that has no list of its own. A seed file (--params FILE) replaces the
// stored configuration; it may be written in any of these forms:
//
//   [ {"name": "ShowBanner", "value": "1", "remark": "banner on"}, ... ]
//        one list for every key
//   {"ShowBanner": "1", "InterCount": "3"}
//        the same, as names and values
//   {"*": LIST-OR-OBJECT, "0123456789abcdef0123456789abcdef": LIST-OR-OBJECT}
//        lists per key (32 lower-case hexadecimal digits) and a default
//
// Names and values are strings (the client treats any other JSON type as
// an unreadable reply, so the server never sends one); "remark" is optional.
// A list keeps its order, duplicate names included: the client takes the
// first.
//
// Threading: every public operation takes the store's lock; any thread.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace devserver {

class ParamStore {
public:
    struct Unit {
        std::string name, value, remark;
    };

    explicit ParamStore(std::filesystem::path file) : file_(std::move(file)) {}

    /// Reads the stored configuration; an unreadable file is moved aside and `warning` says so.
    void Load(std::string& warning);
    /// Replaces the configuration with `seedFile`'s and stores it. False with
    /// `error` (naming the file and the fault) when it cannot be read or saved;
    /// the configuration is then unchanged.
    [[nodiscard]] bool Seed(const std::filesystem::path& seedFile, std::string& error);
    /// The list for `appKey`: its own, else the "*" list, else empty.
    std::vector<Unit> For(const std::string& appKey) const;

    /// True when `key` is 32 lower-case hexadecimal digits.
    static bool IsAppKey(const std::string& key);

private:
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Unit>> lists_;
};

} // namespace devserver
