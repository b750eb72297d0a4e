/*
 * Get answers from two process-wide caches first, the loaded clips and the failed names, and walks
 * the search folders only when both miss. Either outcome is remembered, so a name reaches the disk
 * at most once until Clear. SetSoundsDir leaves both caches alone, so a new folder affects only
 * names not looked up yet.
 */
#include "platform/audio/AudioClipLibrary.h"

#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <map>
#include <set>
#include <string>

namespace platform {
namespace {

struct State {
    // std::less<> lets find and contains take a string_view without building a std::string first.
    std::map<std::string, AudioClipPtr, std::less<>> clips;
    std::set<std::string, std::less<>> failed;
    std::filesystem::path soundsDir;
};

State& Lib() {
    static State state;
    return state;
}

// Compares whole path parts, so "a..b" passes while "ui/../x" is refused. An embedded NUL is
// refused too, because C file calls would end the path there.
bool SafeName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    const std::filesystem::path p{std::string(name)};
    for (const auto& part : p)
        if (part == "..") return false;
    return name.find('\0') == std::string_view::npos;
}

} // namespace

std::vector<std::filesystem::path> AudioClipLibrary::SearchDirs() {
    std::vector<std::filesystem::path> dirs;
    if (!Lib().soundsDir.empty()) dirs.push_back(Lib().soundsDir);
    dirs.push_back(Paths::AssetsDir() / "sounds");
    dirs.push_back(GIANTS_BUILD_SOUNDS);
    return dirs;
}

AudioClipPtr AudioClipLibrary::Get(std::string_view name) {
    State& lib = Lib();
    if (auto it = lib.clips.find(name); it != lib.clips.end()) return it->second;
    if (lib.failed.contains(name)) return nullptr;
    const std::string key(name);
    if (!SafeName(name)) {
        lib.failed.insert(key);
        Log::Error("audio clip \"" + key + "\": not a clip name (no \"..\", no leading \"/\")");
        return nullptr;
    }
    std::string looked;
    for (const auto& dir : SearchDirs()) {
        const auto path = dir / (key + ".wav");
        // With an error code, a failed check counts as a miss and the next folder is tried,
        // instead of an exception leaving Get.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            looked += (looked.empty() ? "" : ", ") + dir.string();
            continue;
        }
        WavResult r = WavFile::Load(path, key);
        // A file that exists but cannot be decoded ends the search; later folders are not tried as
        // a substitute.
        if (!r.Ok()) {
            lib.failed.insert(key);
            Log::Error("audio clip \"" + key + "\" cannot be read: " + r.error);
            return nullptr;
        }
        AudioClipPtr clip = std::move(r.clip);
        lib.clips.emplace(key, clip);
        return clip;
    }
    lib.failed.insert(key);
    Log::Error("audio clip \"" + key + "\" not found (looked for " + key + ".wav in " + looked + ")");
    return nullptr;
}

void AudioClipLibrary::Add(AudioClipPtr clip) {
    if (!clip) return;
    Lib().failed.erase(clip->Name());
    // std::move is only a cast here: the pointer is emptied inside the assignment, after
    // clip->Name() has been read for the key.
    Lib().clips[clip->Name()] = std::move(clip);
}

void AudioClipLibrary::SetSoundsDir(const std::filesystem::path& dir) {
    Lib().soundsDir = dir;
}

void AudioClipLibrary::Clear() {
    Lib().clips.clear();
    Lib().failed.clear();
}

} // namespace platform
