// AtomicFile::RemoveStale: the temporary files of writers that are gone are
// removed at any depth; those of a running writer and every other name stay.

#include "services/bundles/AtomicFile.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(AtomicFileStaleTest, OnlyTemporaryFilesOfGoneWritersAreRemoved) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());

    testing_support::TempDir dir;
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {".a.txt.tmp" + dead + "-0", true},
        {"sub/deeper/.b.json.tmp" + dead + "-12", true},
        {".a.txt.tmp" + alive + "-1", false}, // its writer still runs
        {"a.txt.tmp" + dead + "-0", false},   // not hidden: not one of ours
        {".a.txt.tmp-0", false},              // no writer
        {".a.txt.tmp" + dead + "-", false},   // no sequence number
        {".a.txt.tmp" + dead + "-x", false},  // not a number
        {".a.txt.tmp" + dead + "x-1", false},
        {".tmp" + dead + "-1", false}, // no target name
        {"a.txt", false},
        {".hidden", false},
    };
    for (const Case& c : cases) {
        fs::create_directories((dir.Path() / c.name).parent_path());
        std::ofstream(dir.Path() / c.name) << "x";
    }
    int expected = 0;
    for (const Case& c : cases)
        expected += c.removed ? 1 : 0;
    EXPECT_EQ(AtomicFile::RemoveStale(dir.Path()), expected);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir.Path() / c.name), !c.removed) << c.name;

    // A folder that is not there is nothing to do.
    EXPECT_EQ(AtomicFile::RemoveStale(dir.Path() / "missing"), 0);
}

} // namespace
