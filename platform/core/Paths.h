#pragma once
// Where the program keeps its files.
//
// The data directory holds everything per user: the settings store, the log,
// downloaded resources. By default it is $XDG_DATA_HOME/giants (or
// ~/.local/share/giants); `--data-dir DIR` on any executable overrides it.
// The assets directory holds shipped content; text resources live under its
// resources/ folder.

#include <filesystem>
#include <string>

namespace platform {

class Paths {
public:
    /// The persistent data directory (not created by this call).
    static std::filesystem::path DataDir();
    /// Overrides the data directory for the rest of the process.
    static void SetDataDir(const std::filesystem::path& dir);
    /// Creates the data directory if needed; false (with an error line) when it cannot be made.
    static bool EnsureDataDir();
    /// The default data directory from the environment, ignoring any override.
    static std::filesystem::path DefaultDataDir();

    /// The shipped assets folder (assets/ of the source tree unless overridden).
    static std::filesystem::path AssetsDir();
    static void SetAssetsDir(const std::filesystem::path& dir);
    /// assets/resources: the packaged text resources.
    static std::filesystem::path ResourcesDir() { return AssetsDir() / "resources"; }
};

} // namespace platform
