/*
 * Checks the settings store through its public calls, against real database files in a temporary
 * directory. Durability is tested by closing one store and reading through a second one, or by
 * copying the file away while the first is still open. Several tests finish by counting captured
 * Error lines, so a problem that is only logged fails them too. The test of the process-wide
 * current store changes global state and has to put it back before it ends.
 */
#include "platform/settings/SettingsStore.h"

#include "tests/support/TestWorld.h"

#include <cmath>
#include <thread>

using namespace platform;
using testing_support::TempDir;

namespace {

// Gives each test its own directory and log capture. StorePath() yields the same file for the
// whole test, so calling OpenStore() a second time reaches the data the first store wrote.
class SettingsStoreTest : public ::testing::Test {
protected:
    std::filesystem::path StorePath() const { return dir.Path() / "settings.sqlite"; }
    std::unique_ptr<SettingsStore> OpenStore() const { return std::make_unique<SettingsStore>(StorePath()); }
    int ErrorLines() const {
        int n = 0;
        for (const auto& line : log->Lines())
            n += line.level == LogLevel::Error;
        return n;
    }

    // Stores opened by the tests are locals of the test bodies, so they are destroyed before this
    // directory object.
    TempDir dir;
    ScopedLogCapture log;
};

TEST_F(SettingsStoreTest, EntriesSurviveClosingAndReopening) {
    {
        // The inner scope destroys this store before the next one opens, so the values checked
        // below must come from the file.
        auto store = OpenStore();
        store->SetInt("CoinFloat", 30);
        store->SetFloat("Volume", 0.75f);
        store->SetString("KXNewUser", "no");
        store->SetInt("LevelIndex", 1);
        store->SetInt("LevelIndex", 2); // the later set wins
        store->SetInt("Changed", 5);
        store->SetString("Changed", "now text"); // and may change the type
        store->SetFloat("NotANumber", std::nanf(""));
        store->SetInt("Gone", 1);
        store->DeleteKey("Gone");
    }
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("CoinFloat"), 30);
    EXPECT_FLOAT_EQ(store->GetFloat("Volume"), 0.75f);
    EXPECT_EQ(store->GetString("KXNewUser"), "no");
    EXPECT_EQ(store->GetInt("LevelIndex"), 2);
    EXPECT_EQ(store->TypeOf("Changed"), SettingsStore::Type::String);
    EXPECT_EQ(store->GetString("Changed"), "now text");
    // The default comes back because the earlier 5 was replaced by the text, not kept beside it
    // under the same key.
    EXPECT_EQ(store->GetInt("Changed", -1), -1);
    // NaN is unequal even to itself, hence isnan. The default of 1.0 makes a lost entry show up.
    EXPECT_TRUE(std::isnan(store->GetFloat("NotANumber", 1.0f)));
    EXPECT_FALSE(store->HasKey("Gone"));
    EXPECT_EQ(store->GetInt("Gone", 9), 9);
    EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(SettingsStoreTest, AnEntryReadAsAnotherTypeReadsAsTheDefault) {
    auto store = OpenStore();
    store->SetInt("i", 30);
    store->SetFloat("f", 1.5f);
    // Text that looks like a number, to show that nothing is converted: GetInt("s", -7) must give
    // -7, not 30.
    store->SetString("s", "30");
    store->SetString("empty", "");
    struct Case {
        const char* key;
        bool hasInt, hasFloat, hasString;
    };
    for (const Case c :
         {Case{"i", true, false, false}, Case{"f", false, true, false}, Case{"s", false, false, true},
          Case{"empty", false, false, true}, Case{"absent", false, false, false}}) {
        SCOPED_TRACE(c.key);
        // The defaults differ from every stored value, so a result unlike the default means the
        // entry was read. For "i", GetInt gives 30 and counts as present, while GetFloat gives
        // -7.5 and counts as absent.
        EXPECT_EQ(store->GetInt(c.key, -7) != -7, c.hasInt);
        EXPECT_EQ(store->GetFloat(c.key, -7.5f) != -7.5f, c.hasFloat);
        EXPECT_EQ(store->GetString(c.key, "fallback") != "fallback", c.hasString);
        EXPECT_EQ(store->HasKey(c.key), c.hasInt || c.hasFloat || c.hasString);
    }
    EXPECT_EQ(store->TypeOf("i"), SettingsStore::Type::Int);
    EXPECT_EQ(store->TypeOf("f"), SettingsStore::Type::Float);
    EXPECT_EQ(store->TypeOf("s"), SettingsStore::Type::String);
    EXPECT_EQ(store->TypeOf("absent"), std::nullopt);
    // The empty string is a stored value, not a missing one.
    EXPECT_EQ(store->GetString("empty", "fallback"), "");
}

TEST_F(SettingsStoreTest, KeysAndValuesWithSqlTextAreStoredVerbatim) {
    // The entry with an embedded NUL passes its length of 10 explicitly, as a plain literal would
    // end after "nul". All texts must differ, since each also serves as a key.
    const std::vector<std::string> texts = {
        "it's",
        "\"quoted\"",
        "a;b;",
        "'); DROP TABLE settings; --",
        "x' OR '1'='1",
        "?1 :name @x $y %s",
        "柜台1_price",
        "",
        std::string("nul\0inside", 10),
        "line\nbreak\ttab\\",
        std::string(10000, 'z'),
    };
    {
        auto store = OpenStore();
        store->SetInt("sentinel", 1);
        for (size_t i = 0; i < texts.size(); ++i) {
            // Every text is used once as a key, with the next text as its value, and once as a
            // value under a plain key. The modulo gives the last of the 11 texts the first one as
            // its value.
            store->SetString(texts[i], texts[(i + 1) % texts.size()]);
            store->SetString("value " + std::to_string(i), texts[i]);
        }
    }
    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("sentinel"), 1) << "the table lost rows";
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store->GetString(texts[i], "missing"), texts[(i + 1) % texts.size()]);
        EXPECT_EQ(store->GetString("value " + std::to_string(i), "missing"), texts[i]);
    }
    // One sentinel plus two entries for each of the 11 texts makes 23. A smaller count would mean
    // that some keys had been merged or lost.
    EXPECT_EQ(store->List().size(), 1 + 2 * texts.size());
    EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(SettingsStoreTest, ListIsSortedByKeyWithTypesAndText) {
    auto store = OpenStore();
    store->SetString("b", "hello");
    store->SetFloat("a", 0.1f);
    store->SetInt("C", -12);
    store->SetFloat("d", 30.0f);
    store->SetFloat("e", 1.5e20f);
    const auto entries = store->List();
    struct Want {
        const char* key;
        SettingsStore::Type type;
        const char* text;
    };
    // The expected order differs from the order of insertion, and "C" comes before "a" because
    // uppercase letters have smaller byte values. The float 0.1f must print as "0.1", without the
    // digits of its binary rounding.
    const Want want[] = {{"C", SettingsStore::Type::Int, "-12"},
                         {"a", SettingsStore::Type::Float, "0.1"},
                         {"b", SettingsStore::Type::String, "hello"},
                         {"d", SettingsStore::Type::Float, "30"},
                         {"e", SettingsStore::Type::Float, "1.5e+20"}};
    // Fatal on a mismatch, because the loop indexes want by the size of entries and the checks
    // after it read entries[0] and entries[2].
    ASSERT_EQ(entries.size(), std::size(want));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(want[i].key);
        EXPECT_EQ(entries[i].key, want[i].key);
        EXPECT_EQ(entries[i].type, want[i].type);
        EXPECT_EQ(entries[i].Text(), want[i].text);
    }
    EXPECT_EQ(entries[0].intValue, -12);
    EXPECT_EQ(entries[2].stringValue, "hello");

    store->DeleteAll();
    EXPECT_TRUE(store->List().empty());
    EXPECT_FALSE(store->HasKey("b"));
}

TEST_F(SettingsStoreTest, FlushPutsEverySetIntoTheDatabaseFileItself) {
    auto store = OpenStore();
    for (int i = 0; i < 50; ++i)
        store->SetInt("k" + std::to_string(i), i);
    store->SetString("text", "kept");
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(ErrorLines(), 0);

    // Only the database file, without its log: what a power cut after the flush leaves for sure.
    TempDir copy;
    // The source store is still open here, so the copy cannot owe its contents to work done on
    // closing.
    std::filesystem::copy_file(StorePath(), copy.Path() / "settings.sqlite");
    SettingsStore fromFile(copy.Path() / "settings.sqlite");
    EXPECT_EQ(fromFile.GetString("text"), "kept");
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(fromFile.GetInt("k" + std::to_string(i), -1), i);
    // The store stays usable after a flush.
    store->SetInt("after", 1);
    EXPECT_EQ(store->GetInt("after"), 1);
}

TEST_F(SettingsStoreTest, CurrentOpensLazilyInTheDataDirectoryAndCanBeReplaced) {
    // The data directory is global to the process, so the old value is kept for the end of the
    // test.
    const auto previous = Paths::DataDir();
    const auto dataDir = dir.Path() / "not" / "yet" / "made";
    Paths::SetDataDir(dataDir);
    // Drops any store left as current, so the next use has to open one. The check below shows that
    // this call alone creates nothing on disk.
    SettingsStore::SetCurrent(nullptr);
    EXPECT_FALSE(std::filesystem::exists(dataDir));

    Settings().SetInt("CoinFloat", 12);
    EXPECT_EQ(SettingsStore::Current().Path(), dataDir / "settings.sqlite");
    EXPECT_TRUE(std::filesystem::exists(dataDir / "settings.sqlite"));

    // The replacement has its own file, so "CoinFloat" is absent from it but stays in the default
    // database.
    SettingsStore::SetCurrent(std::make_unique<SettingsStore>(dir.Path() / "other.sqlite"));
    EXPECT_EQ(Settings().Path(), dir.Path() / "other.sqlite");
    EXPECT_FALSE(Settings().HasKey("CoinFloat"));

    SettingsStore::SetCurrent(nullptr); // the next use reopens the default, with what it held
    EXPECT_EQ(Settings().GetInt("CoinFloat"), 12);

    // The current store is dropped while its directory still exists, so later tests don't inherit
    // it. The checks above are all non-fatal, so this cleanup is reached even when one of them
    // fails.
    SettingsStore::SetCurrent(nullptr);
    Paths::SetDataDir(previous);
    EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(SettingsStoreTest, ThreadsSettingAtOnceLoseNothing) {
    auto store = OpenStore();
    constexpr int kThreads = 4, kEach = 100;
    std::vector<std::thread> threads;
    // Each thread takes its own copy of t, because the loop goes on changing the variable while
    // threads run. The store is shared by reference and outlives them thanks to the joins below.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
                store->SetInt(key, i);
                EXPECT_EQ(store->GetInt(key, -1), i);
            }
        });
    for (auto& t : threads)
        t.join();
    // No two threads share a key, so 4 * 100 = 400 entries must remain. Fewer would mean a lost
    // write.
    EXPECT_EQ(store->List().size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(ErrorLines(), 0);
}

} // namespace
