/*
 * Gives each test its own directory, a fixed random seed and a new world.
 */
#include "tests/support/TestWorld.h"

#include "platform/core/Random.h"

#include <atomic>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    const auto base = std::filesystem::temp_directory_path() / "giants-tests";
    std::filesystem::create_directories(base);
    path_ = base / (std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids are reused, so an earlier run may have left a folder with this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error code the removal reports failure instead of throwing from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

WorldTest::WorldTest() {
    platform::Paths::SetDataDir(dataDir.Path());
    platform::Random::Seed(12345);
    world = std::make_unique<platform::World>();
}

WorldTest::~WorldTest() {
    world.reset();
}

} // namespace testing_support
