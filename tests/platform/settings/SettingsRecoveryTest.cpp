/*
 * Checks what SettingsStore does when the file it is given is damaged, foreign or impossible to
 * create. Each test prepares the path with raw bytes or plain SQLite calls, opens a store on it,
 * and then looks at the folder, the error lines and the store's answers. An unusable file is
 * renamed with a time stamp and replaced by a fresh database, a usable one stays in place, and a
 * path that cannot exist leaves the store in memory. Preparation must be finished and closed
 * before the store opens, since recovery happens in its constructor.
 */
#include "platform/settings/SettingsStore.h"

#include "tests/support/TestWorld.h"

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

using namespace platform;
using testing_support::TempDir;

namespace {

// A file that cannot be opened reads as an empty string, so this alone cannot tell missing from
// empty.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The old content is replaced, and the stream closes on return, so a store opened next sees all
// the bytes.
void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The start value is fixed, so each run damages files with the same bytes, and a shorter result is
// the beginning of a longer one. Unsigned arithmetic wraps by definition. The byte is taken from
// bit 16 upwards because the lowest bits of such a generator repeat after very few steps.
std::string Garbage(size_t size) {
    std::string bytes(size, '\0');
    unsigned x = 12345;
    for (auto& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

class SettingsRecoveryTest : public ::testing::Test {
protected:
    std::filesystem::path StorePath() const { return dir.Path() / "settings.sqlite"; }
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> out;
        for (const auto& line : log->Lines())
            if (line.level == LogLevel::Error) out.push_back(line.text);
        return out;
    }
    /// Everything in the folder whose name starts with "settings.sqlite.corrupt-".
    std::vector<std::filesystem::path> Aside(bool withCompanions = false) const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = e.path().filename().string();
            // Companion files are left out by default, so that one rescue counts as one entry.
            const bool companion = name.ends_with("-wal") || name.ends_with("-shm");
            if (name.rfind("settings.sqlite.corrupt-", 0) == 0 && (withCompanions || !companion))
                out.push_back(e.path());
        }
        // Directory order is unspecified. Sorted, a base name comes first, then its "-shm", then
        // its "-wal", which the test of companion files relies on.
        std::sort(out.begin(), out.end());
        return out;
    }
    /// A real store holding `count` entries, closed again.
    void MakeStore(int count) const {
        // The store closes when this function returns, so callers can read and change the file
        // without an open connection in the way.
        SettingsStore store(StorePath());
        for (int i = 0; i < count; ++i)
            store.SetString("key" + std::to_string(i), std::string(200, 'v'));
    }
    /// Runs SQL on the file with a plain connection.
    void RawSql(const char* sql) const {
        // sqlite3_open creates a missing file, so this also builds a database from nothing, in
        // SQLite's default rollback journal mode.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    TempDir dir;
    ScopedLogCapture log;
};

TEST_F(SettingsRecoveryTest, AnUnusableFileIsMovedAsideWithOneLineAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"garbage bytes", [&] { WriteFile(StorePath(), Garbage(8192)); }},
        {"a few garbage bytes", [&] { WriteFile(StorePath(), "not a database"); }},
        {"a damaged page",
         [&] {
             MakeStore(100);
             std::string bytes = ReadFile(StorePath());
             // 100 values of 200 characters take 20,000 bytes, well over the 12,288 asked for, so
             // overwriting the second page stays inside the file.
             ASSERT_GT(bytes.size(), 3u * 4096u);
             // Bytes 0 to 4095, with the SQLite header, stay intact. The file still passes as a
             // database, and the damage shows only when the table is read.
             bytes.replace(4096, 4096, Garbage(4096)); // page 2: the table's root
             WriteFile(StorePath(), bytes);
         }},
        {"a settings table of another shape",
         [&] { RawSql("CREATE TABLE settings (a, b); INSERT INTO settings VALUES (1, 2)"); }},
        {"a settings view", [&] { RawSql("CREATE VIEW settings AS SELECT 1 AS key"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an empty folder and a cleared log, otherwise files and errors of the case
        // before would be counted again.
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        log->Clear();
        c.spoil();
        // This has to be read before the store opens, because afterwards the path holds the fresh
        // database.
        const std::string original = ReadFile(StorePath());

        {
            SettingsStore store(StorePath());
            const auto errors = ErrorLines();
            const auto aside = Aside();
            ASSERT_EQ(aside.size(), 1u);
            // The suffix is eight digits, a dash and six digits, with nothing after them when the
            // name is not yet taken.
            EXPECT_TRUE(std::regex_match(aside[0].filename().string(),
                                         std::regex(R"(settings\.sqlite\.corrupt-\d{8}-\d{6})")))
                << aside[0];
            EXPECT_EQ(ReadFile(aside[0]), original) << "the old file must be kept as it was";
            ASSERT_EQ(errors.size(), 1u);
            // The single line must name both the old path and the new one, so that a reader of the
            // log can find the rescued file.
            EXPECT_NE(errors[0].find(StorePath().string()), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(aside[0].string()), std::string::npos) << errors[0];

            EXPECT_TRUE(store.List().empty());
            store.SetInt("CoinFloat", 30);
            EXPECT_EQ(store.GetInt("CoinFloat"), 30);
            EXPECT_TRUE(store.Flush());
        }
        // Opening again shows that the replacement is a real file that kept the value, and the
        // error count staying at 1 shows that it was not moved aside in turn.
        SettingsStore reopened(StorePath());
        EXPECT_EQ(reopened.GetInt("CoinFloat"), 30);
        EXPECT_EQ(ErrorLines().size(), 1u);
    }
}

TEST_F(SettingsRecoveryTest, LogAndIndexFilesMoveAsideUnderTheSameName) {
    WriteFile(StorePath(), Garbage(4096));
    const std::string wal = Garbage(1000), shm = "shm bytes";
    WriteFile(dir.Path() / "settings.sqlite-wal", wal);
    WriteFile(dir.Path() / "settings.sqlite-shm", shm);

    SettingsStore store(StorePath());
    const auto aside = Aside(true);
    ASSERT_EQ(aside.size(), 3u);
    const std::string base = aside[0].string();
    EXPECT_EQ(aside[1].string(),
              base + "-shm"); // an index SQLite rebuilds at every open: only its name matters
    EXPECT_EQ(aside[2].string(), base + "-wal");
    EXPECT_EQ(ReadFile(aside[2]), wal);
    // The open store may have a -wal file of its own, so its mere existence is fine; only the old
    // content there would be wrong.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "settings.sqlite-wal") &&
                 ReadFile(dir.Path() / "settings.sqlite-wal") == wal)
        << "the old log must not stay beside the fresh database";
    EXPECT_EQ(ErrorLines().size(), 1u);
    store.SetString("k", "v");
    EXPECT_EQ(store.GetString("k"), "v");
}

TEST_F(SettingsRecoveryTest, ASecondBreakageInTheSameSecondKeepsTheFirstCopy) {
    // The two stores open right after each other, so their time stamps will usually be equal and
    // the second copy needs another name.
    const std::string first = Garbage(3000), second = std::string(3000, 'x');
    WriteFile(StorePath(), first);
    { SettingsStore store(StorePath()); }
    // The first store left a fresh database at this path. It is removed so that only the new bad
    // bytes are judged.
    std::filesystem::remove(StorePath());
    WriteFile(StorePath(), second);
    { SettingsStore store(StorePath()); }

    const auto aside = Aside();
    ASSERT_EQ(aside.size(), 2u);
    // The names do not say which copy came first, so the contents are compared as sorted lists.
    std::vector<std::string> contents = {ReadFile(aside[0]), ReadFile(aside[1])};
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> want = {first, second};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(contents, want);
    EXPECT_EQ(ErrorLines().size(), 2u);
}

TEST_F(SettingsRecoveryTest, UsableFilesAreNotMovedAside) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    // An empty file is a valid empty database to SQLite, and foreign tables do not make a file
    // unusable. The last case has the columns the store expects, so its row must be readable
    // afterwards.
    const Case cases[] = {
        {"an empty file", [&] { WriteFile(StorePath(), ""); }},
        {"a database of other tables",
         [&] { RawSql("CREATE TABLE other (x); INSERT INTO other VALUES (42)"); }},
        {"a store in the old rollback journal mode",
         [&] {
             RawSql("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);"
                    "INSERT INTO settings VALUES ('CoinFloat', 'int', 5)");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        log->Clear();
        c.prepare();
        {
            SettingsStore store(StorePath());
            store.SetInt("after", 1);
            EXPECT_EQ(store.GetInt("after"), 1);
        }
        EXPECT_TRUE(Aside().empty());
        // The text after << is evaluated only when the check fails, so indexing the list is not
        // reached while it is empty.
        EXPECT_TRUE(ErrorLines().empty()) << ErrorLines()[0];
    }
    // What was in the last file is still there.
    EXPECT_EQ(SettingsStore(StorePath()).GetInt("CoinFloat"), 5);
}

TEST_F(SettingsRecoveryTest, APathWhereNoFileCanBeMadeRunsInMemoryWithOneLine) {
    // A plain file in the place of a folder blocks creation even for root, which permission bits
    // would not.
    WriteFile(dir.Path() / "plain-file", "x");
    const auto path = dir.Path() / "plain-file" / "settings.sqlite";
    SettingsStore store(path);
    const auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("memory"), std::string::npos) << errors[0];

    store.SetInt("CoinFloat", 30);
    store.SetString("s", "t");
    EXPECT_EQ(store.GetInt("CoinFloat"), 30);
    EXPECT_EQ(store.GetString("s"), "t");
    // Both values are listed, so the store works as usual for as long as it lives; only Flush
    // tells the caller that nothing reaches the disk.
    EXPECT_EQ(store.List().size(), 2u);
    EXPECT_FALSE(store.Flush()) << "an in-memory store must not report itself durable";
    // The file that blocks the path must be left as it was, neither moved aside nor overwritten.
    EXPECT_EQ(ReadFile(dir.Path() / "plain-file"), "x");
}

} // namespace
