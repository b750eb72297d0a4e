// A burst of settings writes killed with SIGKILL at a random moment, again
// and again on one store: after each kill the store opens (nothing is moved
// aside as corrupt) and holds every write the child had seen return, of this
// run and of the runs before, with its value and type.

#include "tests/app/crash/KilledChild.h"
#include "tests/support/TestWorld.h"

#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using crash_testing::KilledRun;

/// What a key PREFIX-i holds (the writer's rule, by i).
void ExpectWritten(const platform::SettingsStore& store, const std::string& key) {
    const int i = std::stoi(key.substr(key.rfind('-') + 1));
    switch (i % 4) {
    case 0:
        EXPECT_EQ(store.GetInt(key, -1), i) << key;
        break;
    case 1:
        EXPECT_EQ(store.GetFloat(key, -1.0f), static_cast<float>(i) + 0.5f) << key;
        break;
    case 2:
        EXPECT_EQ(store.GetString(key, "<none>"), "value " + std::to_string(i)) << key;
        break;
    default:
        EXPECT_EQ(store.GetString(key, "<none>"),
                  std::string(300, static_cast<char>('a' + i % 26)) + std::to_string(i))
            << key;
        break;
    }
}

TEST(SettingsBurstCrashTest, EveryWriteThatReturnedSurvivesAKillAtAnyMoment) {
    testing_support::TempDir dir, scratch;
    const auto store = dir.Path() / "settings.sqlite";
    const std::uint32_t seed = crash_testing::KillSeed();
    // Fewer kills under AddressSanitizer, where each child starts and writes several times slower.
    const int runs = crash_testing::KillRuns(100, 40);
    std::printf("settings burst: %d kills, seed %u (GIANTS_CRASH_SEED=%u replays the moments)\n", runs, seed,
                seed);
    SCOPED_TRACE("GIANTS_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // From before the child has opened the store to well into its burst.
#if defined(__SANITIZE_ADDRESS__)
    std::uniform_int_distribution<int> delayUs(0, 150000);
#else
    std::uniform_int_distribution<int> delayUs(0, 40000);
#endif

    std::vector<std::string> sampled;  // the first, middle and last key of every earlier run
    std::vector<std::string> previous; // every key of the run before
    int midBurst = 0, total = 0;
    for (int r = 0; r < runs; ++r) {
        const int delay = delayUs(random);
        SCOPED_TRACE("run " + std::to_string(r) + ", killed after " + std::to_string(delay) + " us");
        const KilledRun run =
            crash_testing::RunAndKill(CRASH_SETTINGS_WRITER, {store.string(), "r" + std::to_string(r)},
                                      scratch.Path(), std::chrono::microseconds(delay));
        ASSERT_TRUE(run.killed) << "the writer ended before its kill: " << run.err;
        std::vector<std::string> keys;
        int lastCounter = -1;
        for (const std::string& line : crash_testing::WholeLines(run.out)) {
            if (line.rfind("counter ", 0) == 0)
                lastCounter = std::stoi(line.substr(8));
            else
                keys.push_back(line);
        }
        if (!keys.empty()) ++midBurst;
        total += static_cast<int>(keys.size());

        ASSERT_TRUE(crash_testing::FilesStartingWith(dir.Path(), "settings.sqlite.corrupt").empty())
            << "the store was moved aside as corrupt after the kill";
        {
            platform::SettingsStore opened(store);
            ASSERT_TRUE(crash_testing::FilesStartingWith(dir.Path(), "settings.sqlite.corrupt").empty())
                << "the store did not open after the kill";
            for (const std::string& key : keys)
                ExpectWritten(opened, key);
            for (const std::string& key : previous)
                ExpectWritten(opened, key);
            for (const std::string& key : sampled)
                ExpectWritten(opened, key);
            if (lastCounter >= 0) {
                EXPECT_GE(opened.GetInt("counter", -1), lastCounter);
            }
            if (::testing::Test::HasFailure()) return;
        }
        if (!keys.empty())
            for (const std::size_t i : {std::size_t{0}, keys.size() / 2, keys.size() - 1})
                sampled.push_back(keys[i]);
        previous = keys;
    }
    std::printf("settings burst: %d of %d kills landed mid-burst, %d returned writes checked\n", midBurst,
                runs, total);
    // The moments are spread so that most kills cut a burst short, not only the start-up.
    EXPECT_GE(midBurst, runs / 4);
}

} // namespace
