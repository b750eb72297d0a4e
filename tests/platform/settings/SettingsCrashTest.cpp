#include "platform/settings/SettingsStore.h"

#include "tests/support/TestWorld.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testing_support::TempDir;

namespace {

constexpr int kSets = 10000;
constexpr int kKillAfter = kSets / 2;

// Runs the writer in its own process (nothing of this process's SQLite state
// crosses into it) and kills it once half of its sets have been reported.
TEST(SettingsCrashTest, AStoreKilledMidWriteOpensWithEverySetThatHadReturned) {
    TempDir dir;
    ScopedLogCapture log;
    const auto path = dir.Path() / "settings.sqlite";

    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // A small pipe keeps the writer at most about a thousand reports ahead of the reader.
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    const std::string fdArg = "3";
    const std::string countArg = std::to_string(kSets);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(fds[1], 3); // dup2 clears close-on-exec on the copy
        const char* argv[] = {SETTINGS_WRITER, path.c_str(), countArg.c_str(), fdArg.c_str(), nullptr};
        ::execv(SETTINGS_WRITER, const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(fds[1]);

    std::vector<int> reported;
    bool killed = false;
    int index = 0;
    while (::read(fds[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) {
        reported.push_back(index);
        if (!killed && static_cast<int>(reported.size()) == kKillAfter) {
            ASSERT_EQ(::kill(child, SIGKILL), 0);
            killed = true;
        }
    }
    // Reports already in the pipe were written after their sets returned: they count too.
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(killed) << "the writer ended before half of its sets";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer was not killed mid-way";
    ASSERT_LT(reported.size(), static_cast<size_t>(kSets)) << "the writer finished before the kill";

    SettingsStore store(path);
    for (const auto& line : log->Lines())
        EXPECT_NE(line.level, LogLevel::Error) << line.text;
    for (size_t i = 0; i < reported.size(); ++i) {
        ASSERT_EQ(reported[i], static_cast<int>(i)) << "reports out of order";
        ASSERT_EQ(store.GetInt("key" + std::to_string(i), -1), static_cast<int>(i) * 7)
            << "set " << i << " lost";
    }
    // Sets that had committed but were not reported yet are whole too.
    const int last = std::stoi(store.GetString("last", "-1"));
    EXPECT_GE(last, static_cast<int>(reported.size()) - 1);
    for (int i = 0; i <= last; ++i)
        ASSERT_EQ(store.GetInt("key" + std::to_string(i), -1), i * 7) << i;
    EXPECT_FALSE(store.HasKey("key" + std::to_string(last + 2)));
}

} // namespace
