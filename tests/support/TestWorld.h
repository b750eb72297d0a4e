#pragma once
// Shared test fixtures: a fresh world per test, a captured log and a private
// data directory under the build tree.

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

/// A temporary folder removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

/// A world, a log capture and a private data directory for one test.
class WorldTest : public ::testing::Test {
protected:
    WorldTest();
    ~WorldTest() override;

    /// Steps `n` frames of `dt` seconds.
    void Step(int n = 1, float dt = 1.0f / 60.0f) { platform::StepFrames(*world, n, dt); }

    TempDir dataDir;
    platform::ScopedLogCapture log;
    std::unique_ptr<platform::World> world;
};

} // namespace testing_support
