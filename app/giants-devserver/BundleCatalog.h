#pragma once
// BundleCatalog: the version file of the update server, made from the
// contents of the bundle folder.
//
// Every regular file under the folder is listed, at any depth, by its path
// relative to the folder with "/" between segments, except:
// - hidden files and folders (names starting with "."), and names that a
//   request could not name (see SafePath), which are skipped;
// - "bundle_list.json" at the top: when present it is served verbatim as the
//   version file instead of the generated one (hand-written lists, tokens
//   that are numbers, broken lists for testing a client).
//
// The generated file is {"version": "<N>", "id": N, "resource": {path: token}}
// with the paths in byte order. A file's token is the 64-bit FNV-1a hash of
// its content as 16 lower-case hex digits, so a token changes exactly when
// the content does. N is the revision of the set: it starts at 1 and goes up
// by one whenever the list of paths and tokens differs from the last one
// served. The last version file is kept in the data directory
// ("bundle_list.json"), so the revision carries on across restarts.
//
// Hashes are cached by path, size and modification time, so a version file
// request reads only files that changed; a file modified in the last two
// seconds is always read again (a same-size rewrite within one timestamp
// tick would otherwise keep its old token).
//
// Threading: every public operation takes the catalog's lock; any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace devserver {

class BundleCatalog {
public:
    /// The name of the version file, on the server and in the data directory.
    static constexpr const char* kVersionFile = "bundle_list.json";

    BundleCatalog(std::filesystem::path folder, std::filesystem::path stateFile)
        : folder_(std::move(folder)), stateFile_(std::move(stateFile)) {}

    /// Reads the last version file served; an unreadable one is moved aside and `warning` says so.
    void Load(std::string& warning);
    /// The version file's text (compact JSON, or the hand-written file as it is).
    /// False with `error` when the folder cannot be read or the state cannot be saved.
    [[nodiscard]] bool VersionFile(std::string& text, std::string& error);

    const std::filesystem::path& Folder() const { return folder_; }

    /// 64-bit FNV-1a of `data`, as 16 lower-case hex digits.
    static std::string Token(const std::string& data);

private:
    struct Cached {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type mtime;
        std::string token;
    };

    std::filesystem::path folder_, stateFile_;
    std::mutex mutex_;
    std::map<std::string, Cached> cache_;
    std::map<std::string, std::string> last_; ///< the resources of the last version file served
    std::int64_t revision_ = 0;
};

} // namespace devserver
