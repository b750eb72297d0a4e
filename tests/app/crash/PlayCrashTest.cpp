// The game in play (`giants --headless --autoplay`, the autoplay pressing
// "next" or "restart" after each end) killed with SIGKILL at a random moment,
// again and again on one data folder. After each kill the settings store
// opens without being moved aside, and the game's progress as stored never
// goes back: no key is lost, the displayed level and the stage only rise, the
// first-run mark stays, the level id stays a template index, the coin balance
// stays a whole non-negative number. The next run plays on from what the last one stored.

#include "tests/app/crash/KilledChild.h"
#include "tests/support/TestWorld.h"

#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(PlayCrashTest, TheStoredProgressSurvivesAKillAtAnyMomentOfPlay) {
    testing_support::TempDir data, home, scratch;
    const auto store = data.Path() / "settings.sqlite";
    const std::uint32_t seed = crash_testing::KillSeed();
    // Fewer kills under AddressSanitizer, where the game starts and plays
    // about ten times slower.
    const int runs = crash_testing::KillRuns(100, 12);
    std::printf("play: %d kills, seed %u (GIANTS_CRASH_SEED=%u replays the moments)\n", runs, seed, seed);
    SCOPED_TRACE("GIANTS_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // Nothing answers on port 9: the service layer's requests fail at once,
    // whatever else runs on this machine.
    const std::map<std::string, std::string> env = {{"GIANTS_ACCOUNT_SERVER", "http://127.0.0.1:9"},
                                                    {"GIANTS_PARAMS_SERVER", "http://127.0.0.1:9"},
                                                    {"GIANTS_AUDIO", "silent"},
                                                    {"HOME", (home.Path() / "home").string()},
                                                    {"XDG_DATA_HOME", (home.Path() / "xdg").string()}};
    const std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    // The kill window: start-up, the boot wait, the service layer's first
    // requests and about a level of play, measured on this build (level 0 is
    // won about 0.3 s into a release run, 0.65 s into a debug run and 3 s
    // under AddressSanitizer): twice the time to the first victory, so the
    // win, the press of "next" and its store fall inside it too.
    std::string measuredErr;
    testing_support::TempDir fresh;
    const auto win = crash_testing::TimeUntilLine(
        GIANTS_EXE,
        {"--headless", "--autoplay", "--data-dir", fresh.Str(), "--seed", "1", "--quit-after", "3000"},
        scratch.Path(), "游戏胜利", std::chrono::seconds(120), env, unset, measuredErr);
    ASSERT_TRUE(win) << "level 0 was not won: " << measuredErr;
    std::uniform_int_distribution<int> delayMs(0, static_cast<int>(2 * win->count()));
    std::printf("play: level 0 won %lld ms into a run; kills from 0 to %d ms\n",
                static_cast<long long>(win->count()), delayMs.max());

    int level = 0, stage = 0, firstJoin = 0, rises = 0;
    std::vector<std::string> stored; // the keys found after the last kill
    for (int r = 0; r < runs; ++r) {
        const int delay = delayMs(random);
        SCOPED_TRACE("run " + std::to_string(r) + ", killed after " + std::to_string(delay) + " ms");
        const auto run =
            crash_testing::RunAndKill(GIANTS_EXE,
                                      {"--headless", "--autoplay", "--data-dir", data.Str(), "--seed",
                                       std::to_string(r + 1), "--quit-after", "3000"},
                                      scratch.Path(), std::chrono::milliseconds(delay), env, unset);
        ASSERT_TRUE(run.killed) << "the game ended before its kill (exit " << run.code << "): " << run.err;
        ASSERT_TRUE(crash_testing::FilesStartingWith(data.Path(), "settings.sqlite.corrupt").empty())
            << "the store was moved aside as corrupt after the kill";
        if (!std::filesystem::exists(store)) continue; // killed before the store was made
        platform::SettingsStore opened(store);
        ASSERT_TRUE(crash_testing::FilesStartingWith(data.Path(), "settings.sqlite.corrupt").empty())
            << "the store did not open after the kill";
        const int nowLevel = opened.GetInt("GameLevel", 0), nowStage = opened.GetInt("GameStage", 0);
        const int nowFirst = opened.GetInt("FirstJoinGame", 0);
        EXPECT_GE(nowLevel, level) << "the displayed level went back";
        EXPECT_GE(nowStage, stage) << "the stage went back";
        EXPECT_GE(nowFirst, firstJoin) << "the first-run mark was lost";
        EXPECT_GE(opened.GetInt("CoinFloat", 0), 0);
        for (const char* key : {"CoinFloat", "GameLevel", "GameStage", "LevelId", "FirstJoinGame"}) {
            const auto type = opened.TypeOf(key);
            EXPECT_TRUE(!type || *type == platform::SettingsStore::Type::Int)
                << key << " is no longer an int";
        }
        // The game never deletes a key: whatever an earlier run stored is still there.
        for (const std::string& key : stored) {
            EXPECT_TRUE(opened.HasKey(key)) << key << " was lost";
        }
        stored.clear();
        for (const auto& entry : opened.List())
            stored.push_back(entry.key);
        const int levelId = opened.GetInt("LevelId", 0);
        EXPECT_TRUE(levelId >= 0 && levelId <= 4) << "LevelId " << levelId;
        if (::testing::Test::HasFailure()) return;
        if (nowLevel > level) ++rises;
        level = nowLevel;
        stage = nowStage;
        firstJoin = nowFirst;
    }
    std::printf("play: displayed level %d, stage %d after %d kills; the level rose in %d runs\n", level,
                stage, runs, rises);
    // The kills land in play, not only in start-up: levels were won and stored
    // between them. (Under AddressSanitizer the dozen runs may all end before
    // the first win; there the checks above are what counts.)
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_GE(rises, 1);
#endif
}

} // namespace
