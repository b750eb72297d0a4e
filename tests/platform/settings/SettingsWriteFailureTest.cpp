// A store that cannot be written (a full disk, a read-only folder or file)
// keeps every value and is never moved aside. Each case runs in a forked
// child, where a file-size limit or a dropped root cannot leak into the other
// tests; the parent holds no open store while it forks.

#include "platform/settings/SettingsStore.h"

#include "tests/support/TestWorld.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testing_support::TempDir;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

/// Runs `body` in a forked child; its answer ("" when every check held) comes back through a pipe.
std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(fds[0]);
        const std::string answer = body();
        size_t done = 0;
        while (done < answer.size()) {
            const ssize_t n = ::write(fds[1], answer.data() + done, answer.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(answer.empty() ? 0 : 1);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return answer + " (the child ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    if (WEXITSTATUS(status) != 0 && answer.empty()) return "the child failed without saying why";
    return answer;
}

/// Collects what went wrong in a child, one line per failed check.
struct Checks {
    std::string failures;
    void That(bool ok, const std::string& what) {
        if (!ok) failures += what + "\n";
    }
};

class SettingsWriteFailureTest : public ::testing::Test {
protected:
    std::filesystem::path StorePath() const { return dir.Path() / "settings.sqlite"; }
    /// Names in the folder that start with "settings.sqlite.corrupt-".
    std::vector<std::string> Aside() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (e.path().filename().string().rfind("settings.sqlite.corrupt-", 0) == 0)
                out.push_back(e.path().filename().string());
        return out;
    }
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> out;
        for (const auto& line : log->Lines())
            if (line.level == LogLevel::Error) out.push_back(line.text);
        return out;
    }
    /// A store holding a player's progress, closed again.
    void MakeProgress() const {
        SettingsStore store(StorePath());
        Fill(store);
    }
    static void Fill(SettingsStore& store) {
        store.SetInt("GameLevel", 7);
        store.SetInt("CoinFloat", 1234);
        store.SetString("Weapons", "1,2,5");
        store.SetFloat("Volume", 0.5f);
        for (int i = 0; i < 50; ++i)
            store.SetString("filler" + std::to_string(i), std::string(300, 'f'));
    }
    /// Every value of MakeProgress() as `store` reads it, or what differs.
    static std::string ProgressDiff(const SettingsStore& store) {
        std::string diff;
        if (store.GetInt("GameLevel") != 7)
            diff += "GameLevel " + std::to_string(store.GetInt("GameLevel")) + "; ";
        if (store.GetInt("CoinFloat") != 1234)
            diff += "CoinFloat " + std::to_string(store.GetInt("CoinFloat")) + "; ";
        if (store.GetString("Weapons") != "1,2,5") diff += "Weapons \"" + store.GetString("Weapons") + "\"; ";
        if (store.GetFloat("Volume") != 0.5f)
            diff += "Volume " + std::to_string(store.GetFloat("Volume")) + "; ";
        for (int i = 0; i < 50; ++i)
            if (store.GetString("filler" + std::to_string(i)) != std::string(300, 'f')) {
                diff += "filler" + std::to_string(i) + "; ";
                break;
            }
        return diff;
    }

    TempDir dir;
    ScopedLogCapture log;
};

// A write the disk has no room for is refused; it never makes the store look broken.
TEST_F(SettingsWriteFailureTest, AFullDiskMovesNothingAsideAndEveryValueReadsBackAfter) {
    struct Case {
        const char* name;
        rlim_t limit; ///< the largest file the child may write, in bytes
        /// True when the store cannot even build its index at this limit: it is read into memory.
        bool readOnly;
    };
    const Case cases[] = {
        {"no room for any byte", 0, true},
        {"room for the index but not for a large value", 64 * 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        log->Clear();
        MakeProgress();

        const std::string failures = InChild([&] {
            Checks check;
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead of killing us
            const rlimit limit{c.limit, c.limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
            for (int round = 0; round < 40; ++round) {
                log->Clear();
                SettingsStore store(StorePath());
                // Where the small write fits, the first round's is the one change the store may show.
                const std::string want = c.readOnly || round == 0 ? "" : "GameLevel 8; ";
                const std::string before = ProgressDiff(store);
                check.That(before == want,
                           "round " + std::to_string(round) + ": values lost at opening: " + before);
                store.SetString("Big", std::string(256 * 1024, 'b'));
                store.SetInt("GameLevel", 8);
                const bool flushed = store.Flush();
                check.That(!flushed || !c.readOnly, "a store that cannot be written reported a flush");
                const auto errors = ErrorLines();
                check.That(!errors.empty(), "no error line for a write that could not be made");
                for (const auto& e : errors)
                    check.That(e.find("corrupt") == std::string::npos && e.find("moved") == std::string::npos,
                               "a full disk reported as a broken store: " + e);
                if (c.readOnly) {
                    check.That(errors.size() == 1, "one line at opening, none for each write; got " +
                                                       std::to_string(errors.size()));
                    check.That(!errors.empty() && errors[0].find("will not be saved") != std::string::npos,
                               "the line does not say changes are not saved");
                    check.That(store.GetInt("GameLevel") == 8, "a change is not kept for the run");
                } else {
                    check.That(store.GetInt("GameLevel") == 8, "a small write that fits was refused");
                    check.That(!store.HasKey("Big"), "a refused write reads as stored");
                }
            }
            return check.failures;
        });
        EXPECT_EQ(failures, "");
        EXPECT_TRUE(Aside().empty()) << Aside()[0];

        log->Clear();
        SettingsStore store(StorePath());
        EXPECT_TRUE(ErrorLines().empty()) << ErrorLines()[0];
        const std::string diff = ProgressDiff(store);
        if (c.readOnly)
            EXPECT_EQ(diff, "");
        else
            EXPECT_EQ(diff, "GameLevel 8; ") << "only the write that fitted may have changed the store";
        EXPECT_FALSE(store.HasKey("Big"));
        store.SetInt("CoinFloat", 1235);
        EXPECT_TRUE(store.Flush());
        EXPECT_EQ(store.GetInt("CoinFloat"), 1235);
    }
}

// Writing needs the folder (for the log and its index) and the file; either may be read-only.
TEST_F(SettingsWriteFailureTest, AReadOnlyFolderOrFileKeepsEveryValueAndSaysOnceThatChangesWillNotBeSaved) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        bool folderReadOnly, fileReadOnly;
        /// Left by a writer that was killed: a log with the latest values and its index.
        bool unfinishedLog;
    };
    const Case cases[] = {
        {"a read-only folder", true, false, false},
        {"a read-only file", false, true, false},
        {"a read-only folder and file", true, true, false},
        {"a read-only folder holding a log", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        log->Clear();
        if (root && ::chown(dir.Path().c_str(), kNobody, kNogroup) != 0)
            GTEST_SKIP() << "cannot give the folder away";

        const std::string failures = InChild([&] {
            Checks check;
            if (root && (::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)) return std::string("SKIP");
            if (::access(dir.Path().c_str(), W_OK) != 0)
                return std::string("the folder is not writable at first");
            if (c.unfinishedLog) {
                // A writer that ends without closing leaves its log and index beside the file.
                const std::string path = StorePath().string();
                InChild([&] {
                    Fill(*new SettingsStore(path)); // never closed
                    ::_exit(0);
                    return std::string();
                });
                if (!std::filesystem::exists(path + "-wal")) return std::string("the writer left no log");
            } else {
                MakeProgress();
            }
            ::chmod(StorePath().c_str(), c.fileReadOnly ? 0444 : 0644);
            ::chmod(dir.Path().c_str(), c.folderReadOnly ? 0555 : 0755);
            // Root writes anyway: the case needs a user the modes apply to.
            if (c.folderReadOnly && ::access(dir.Path().c_str(), W_OK) == 0) return std::string("SKIP");

            for (int round = 0; round < 2; ++round) {
                log->Clear();
                SettingsStore store(StorePath());
                const std::string diff = ProgressDiff(store);
                check.That(diff.empty(), "values lost: " + diff);
                const auto errors = ErrorLines();
                check.That(errors.size() == 1,
                           "want one line at opening, got " + std::to_string(errors.size()));
                check.That(!errors.empty() && errors[0].find(StorePath().string()) != std::string::npos &&
                               errors[0].find("will not be saved") != std::string::npos,
                           "the line must name the store and say changes will not be saved: " +
                               (errors.empty() ? std::string() : errors[0]));
                store.SetInt("GameLevel", 8);
                store.DeleteKey("Weapons");
                check.That(store.GetInt("GameLevel") == 8 && !store.HasKey("Weapons"),
                           "changes are not kept for the run");
                check.That(!store.Flush(), "a read-only store reported a flush");
                check.That(ErrorLines().size() == 1, "a change or flush added a line");
            }
            ::chmod(dir.Path().c_str(), 0755);
            ::chmod(StorePath().c_str(), 0644);
            return check.failures;
        });
        if (failures == "SKIP") GTEST_SKIP() << "cannot run as a user that a read-only mode applies to";
        EXPECT_EQ(failures, "");
        EXPECT_TRUE(Aside().empty()) << Aside()[0];
        SettingsStore store(StorePath());
        EXPECT_EQ(ProgressDiff(store), "") << "a change in the read-only run reached the file";
        EXPECT_TRUE(ErrorLines().empty()) << ErrorLines()[0];
    }
}

} // namespace
