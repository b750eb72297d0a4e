/*
 * Works out the data and assets directories from overrides, environment variables and the
 * executable's place on disk. The two overrides are shared by the process under one mutex, and an
 * empty one means unset. Only the search beside the executable is cached; the environment is read
 * again on each call that needs it.
 */
#include "platform/core/Paths.h"

#include "platform/core/Log.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex g_mutex;
std::filesystem::path g_dataDir;
std::filesystem::path g_assetsDir;

} // namespace

std::filesystem::path Paths::DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A variable set to an empty string counts as unset.
    if (xdg && *xdg) return std::filesystem::path(xdg) / "giants";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "giants";
    return std::filesystem::current_path() / ".giants-data";
}

std::filesystem::path Paths::DataDir() {
    std::lock_guard lock(g_mutex);
    return g_dataDir.empty() ? DefaultDataDir() : g_dataDir;
}

void Paths::SetDataDir(const std::filesystem::path& dir) {
    std::lock_guard lock(g_mutex);
    // Made absolute now, so a later change of working directory does not move it; an empty path
    // restores the default.
    g_dataDir = dir.empty() ? dir : std::filesystem::absolute(dir);
}

bool Paths::EnsureDataDir() {
    std::error_code ec;
    // DataDir releases the mutex before returning, so the disk work and logging below run without
    // it.
    const auto dir = DataDir();
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        Log::Error("cannot create the data directory " + dir.string() + ": " + ec.message());
        return false;
    }
    return true;
}

std::filesystem::path Paths::ExecutableDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An empty result makes FindAssetsFrom go straight to the compiled-in folder.
    return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path Paths::FindAssetsFrom(const std::filesystem::path& exeDir) {
    if (!exeDir.empty()) {
        std::error_code ec;
        std::vector<std::filesystem::path> candidates;
        std::filesystem::path dir = exeDir;
        // From /b/release/app this tries /b/release/app/assets, /b/release/assets, /b/assets and
        // /assets, nearest first.
        for (int up = 0; up <= 3; ++up) {
            candidates.push_back(dir / "assets");
            if (!dir.has_parent_path() || dir.parent_path() == dir) break;
            dir = dir.parent_path();
        }
        // For /usr/bin this gives /usr/share/giants/assets, tried last.
        candidates.push_back(exeDir.parent_path() / "share" / "giants" / "assets");
        for (const auto& c : candidates)
            if (std::filesystem::is_directory(c, ec)) return c.lexically_normal();
    }
    return GIANTS_SOURCE_ASSETS;
}

std::filesystem::path Paths::AssetsDir() {
    std::lock_guard lock(g_mutex);
    if (!g_assetsDir.empty()) return g_assetsDir;
    if (const char* env = std::getenv("GIANTS_ASSETS"); env && *env) return env;
    // Looked up once: the executable does not move while it runs.
    static const std::filesystem::path found = FindAssetsFrom(ExecutableDir());
    return found;
}

void Paths::SetAssetsDir(const std::filesystem::path& dir) {
    std::lock_guard lock(g_mutex);
    g_assetsDir = dir.empty() ? dir : std::filesystem::absolute(dir);
}

} // namespace platform
