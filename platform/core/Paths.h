#pragma once
// Where the program keeps its files.
//
// The data directory holds everything per user: the settings store, the log,
// downloaded resources. By default it is $XDG_DATA_HOME/giants (or
// ~/.local/share/giants); `--data-dir DIR` on any executable overrides it.
// The assets directory holds shipped content; text resources live under its
// resources/ folder. It is, first found:
//   1. the override (`--assets DIR`, SetAssetsDir) or $GIANTS_ASSETS;
//   2. beside the executable: an assets/ folder in its own folder or up to
//      three folders above it (the build copies assets/ to the top of the
//      build tree, so build/release/app/giants and every test binary find
//      it), or ../share/giants/assets (an installed layout, bin/giants);
//   3. the source tree's assets/, compiled in (a build run in place).
// So a copied or installed build finds its own data, not the source tree's.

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

    /// The shipped assets folder (see the order above).
    static std::filesystem::path AssetsDir();
    /// The assets folder found from an executable in `exeDir` (step 2), else
    /// the compiled-in one (step 3); no override or environment.
    static std::filesystem::path FindAssetsFrom(const std::filesystem::path& exeDir);
    /// The folder of the running executable; empty when the system does not say.
    static std::filesystem::path ExecutableDir();
    static void SetAssetsDir(const std::filesystem::path& dir);
    /// assets/resources: the packaged text resources.
    static std::filesystem::path ResourcesDir() { return AssetsDir() / "resources"; }
};

} // namespace platform
