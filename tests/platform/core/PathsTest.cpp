#include "platform/core/Paths.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Where the assets are found from an executable, for the layouts a build
// is run from: its own build tree, an installed prefix, a copy of either.
TEST(PathsTest, AssetsAreFoundBesideTheExecutableBeforeTheSourceTree) {
    struct Case {
        const char* name;
        const char* exeDir; // relative to a scratch root
        const char* assets; // the assets folder made there ("" : none)
    };
    const Case cases[] = {
        {"the game in a build tree", "build/app", "build/assets"},
        {"a test binary deep in a build tree", "build/tests/platform/core", "build/assets"},
        {"next to the executable", "copy", "copy/assets"},
        {"an installed layout", "prefix/bin", "prefix/share/giants/assets"},
        {"nothing near: the compiled-in source tree", "lonely/a/b/c/d/e", ""},
    };
    for (const Case& c : cases) {
        testing_support::TempDir root;
        const fs::path exeDir = root.Path() / c.exeDir;
        fs::create_directories(exeDir);
        fs::path expected = GIANTS_SOURCE_ASSETS;
        if (*c.assets) {
            expected = root.Path() / c.assets;
            fs::create_directories(expected);
        }
        EXPECT_EQ(Paths::FindAssetsFrom(exeDir), expected.lexically_normal()) << c.name;
    }
    EXPECT_EQ(Paths::FindAssetsFrom({}), fs::path(GIANTS_SOURCE_ASSETS)) << "no executable folder known";
}

TEST(PathsTest, TheRunningExecutableIsLocated) {
    const fs::path dir = Paths::ExecutableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(fs::exists(dir / "test_platform_core"));
}

} // namespace
