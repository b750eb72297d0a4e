// `giants sim` end to end: level 0 won by the autoplay and lost without it,
// the same lines from the same seed, the wrap of the five templates with the
// stage raised, the keys a run stores through "next" and "restart", timeouts
// and the options' errors.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestWorld.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using testing_support::TempDir;

// The output of one sim run, already split into JSON lines. With no output `last` stays null, and
// a line that is not JSON is kept as a discarded value, so it still counts in the number of lines.
struct SimRun {
    int code = -1;
    std::vector<json> lines; ///< the level lines (the last, wall-time line apart)
    json last;
    std::string out, err;
};

// Runs the real executable as a child process. HOME and XDG_DATA_HOME point into a temporary
// folder, so a run without --data-dir neither reads nor changes the data of the person running the
// tests.
class SimTest : public ::testing::Test {
protected:
    testing_support::ChildRun Giants(const std::vector<std::string>& args) const {
        return testing_support::RunChild(
            GIANTS_EXE, args, scratch.Path(),
            {{{"HOME", (home.Path() / "home").string()}, {"XDG_DATA_HOME", (home.Path() / "xdg").string()}},
             {},
             ""});
    }
    // Takes the arguments by value because it puts "sim" in front of them.
    SimRun Sim(std::vector<std::string> args) const {
        args.insert(args.begin(), "sim");
        const auto child = Giants(args);
        SimRun r{child.code, {}, nullptr, child.out, child.err};
        std::istringstream in(child.out);
        std::string line;
        std::vector<json> all;
        while (std::getline(in, line))
            if (!line.empty()) all.push_back(json::parse(line, nullptr, false));
        // The last line is about the whole run and holds wall-clock figures that differ from run
        // to run. Taking it off leaves lines that can be compared exactly.
        if (!all.empty()) {
            r.last = all.back();
            all.pop_back();
        }
        r.lines = all;
        return r;
    }
    // Reads a stored value back through the program's own "settings get", so the test does not
    // depend on the storage format. The final line break is removed, and the values are compared
    // as text.
    std::string Setting(const std::string& dir, const std::string& key) const {
        auto r = Giants({"--data-dir", dir, "settings", "get", key});
        if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
        return r.out;
    }

    TempDir scratch, home;
};

// The same level and seed are played twice, and the autoplay is the one difference. The winner is
// checked through health as well as through the result word: on a victory all giants are at 0 or
// below, on a failure all buildings are.
TEST_F(SimTest, TheAutoplayWinsLevel0AndTheGiantsWinUnopposed) {
    struct Case {
        bool autoplay;
        const char* result;
    };
    for (const Case c : {Case{true, "victory"}, Case{false, "failure"}}) {
        std::vector<std::string> args = {"--level", "0", "--seed", "1", "--json"};
        if (c.autoplay) args.push_back("--autoplay");
        const SimRun r = Sim(args);
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(r.lines.size(), 1u) << r.out;
        const json& level = r.lines[0];
        EXPECT_EQ(level["result"], c.result) << r.out;
        EXPECT_EQ(level["level"], 0);
        EXPECT_EQ(level["displayedLevel"], 1);
        EXPECT_EQ(level["stage"], 1);
        EXPECT_GT(level["seconds"].get<double>(), 1.0);
        ASSERT_TRUE(level["giants"].is_array() && !level["giants"].empty());
        for (const json& g : level["giants"]) {
            EXPECT_EQ(g["maxHealth"], 520.0) << g; // level 0's giants: 130 x 4 at stage 1
            if (c.autoplay) {
                EXPECT_LE(g["health"].get<double>(), 0.0) << g;
            }
        }
        for (const json& b : level["buildings"]) {
            if (!c.autoplay) {
                EXPECT_LE(b["health"].get<double>(), 0.0) << b;
            }
        }
        if (c.autoplay) {
            EXPECT_GT(level["shots"].get<int>(), 0);
            EXPECT_GT(level["hits"].get<int>(), 0);
            EXPECT_LE(level["hits"].get<int>(), level["shots"].get<int>());
            // Each giant brings 50 coins, so a level with two of them would give 100.
            EXPECT_EQ(level["coinsEarned"], 50 * static_cast<int>(level["giants"].size()));
            // No stored data is passed in, so the balance starts from nothing and equals the
            // earnings of this one level.
            EXPECT_EQ(level["balance"], level["coinsEarned"]);
        } else {
            // Without the autoplay nobody fires, so there are no shots and no coins.
            EXPECT_EQ(level["shots"], 0);
            EXPECT_EQ(level["coinsEarned"], 0);
        }
        EXPECT_TRUE(r.last.contains("wallSeconds"));
        EXPECT_GT(r.last["simulatedPerWallSecond"].get<double>(), 0.0);
        EXPECT_EQ(r.last["levels"], 1);
    }
}

TEST_F(SimTest, TheSameArgumentsAndSeedPrintTheSameLevelLines) {
    const std::vector<std::string> args = {"--levels", "2", "--seed", "7", "--autoplay", "--json"};
    const SimRun a = Sim(args);
    const SimRun b = Sim(args);
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(a.lines.size(), 2u);
    // The wall-time line is not part of `lines`, so this can ask for full equality.
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_NE(a.last, nullptr);
}

TEST_F(SimTest, SixLevelsPlayThroughTheWrapWithTheStageRaised) {
    TempDir data;
    const SimRun r = Sim({"--levels", "6", "--seed", "7", "--autoplay", "--json", "--data-dir", data.Str()});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 6u) << r.out;
    // The first pass takes templates 0 to 4 in order. The displayed level is one higher than the
    // template's index, and the stage stays at 1.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.lines[i]["result"], "victory") << r.lines[i];
        EXPECT_EQ(r.lines[i]["level"], i);
        EXPECT_EQ(r.lines[i]["displayedLevel"], i + 1);
        EXPECT_EQ(r.lines[i]["stage"], 1);
    }
    // The sixth level starts the templates again: template 0, while the displayed level goes on to
    // 6 and the stage rises to 2.
    const json& wrapped = r.lines[5];
    EXPECT_EQ(wrapped["level"], 0);
    EXPECT_EQ(wrapped["displayedLevel"], 6);
    EXPECT_EQ(wrapped["stage"], 2);
    for (const json& g : wrapped["giants"])
        EXPECT_EQ(g["maxHealth"], 780.0) << g; // 130 x 1.5 x 4
    // "next" stored the level id, the displayed level and the stage as it went.
    EXPECT_EQ(Setting(data.Str(), "LevelId"), "0");
    // The value is 6 and not 7, because the run ends after the sixth level and "next" is not
    // pressed again.
    EXPECT_EQ(Setting(data.Str(), "GameLevel"), "6");
    EXPECT_EQ(Setting(data.Str(), "GameStage"), "2");
}

// There is no autoplay, so both levels are lost and the second one is a restart. The template
// stays at 3. The displayed level stays at 1, because --level picks the template without moving
// the displayed level.
TEST_F(SimTest, ARestartAfterAFailureKeepsTheStoredLevel) {
    TempDir data;
    const SimRun r =
        Sim({"--levels", "2", "--level", "3", "--seed", "1", "--json", "--data-dir", data.Str()});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 2u) << r.out;
    for (const json& level : r.lines) {
        EXPECT_EQ(level["result"], "failure");
        EXPECT_EQ(level["level"], 3);
        EXPECT_EQ(level["displayedLevel"], 1);
    }
    EXPECT_EQ(Setting(data.Str(), "LevelId"), "3");
    EXPECT_EQ(Setting(data.Str(), "GameLevel"), "1");
}

// Three levels are asked for and one line comes back, so a timeout stops the run instead of going
// on to the next level. The exit code is still 0, as a timeout is a result and not an error.
TEST_F(SimTest, ALevelPastItsSecondsIsATimeoutThatEndsTheRun) {
    const SimRun r = Sim({"--levels", "3", "--seconds", "5", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 1u) << r.out;
    EXPECT_EQ(r.lines[0]["result"], "timeout");
    // The tolerance leaves room for the simulation step that passes the limit.
    EXPECT_NEAR(r.lines[0]["seconds"].get<double>(), 5.0, 0.05);
}

TEST_F(SimTest, BadOptionsAreExit2WithOneLine) {
    // Two rows are wrong only in combination: --levels without --json, and --novice without
    // --autoplay. The "nan" row needs a check of its own, since comparisons with it are false and
    // a plain "not above zero" test may miss it.
    const std::vector<std::vector<std::string>> cases = {
        {"--json", "--levels", "0"},
        {"--json", "--levels", "x"},
        {"--json", "--level", "-1"},
        {"--json", "--seconds", "0"},
        {"--json", "--seconds", "nan"},
        {"--json", "--seed", "-3"},
        {"--levels", "2"},
        {"--json", "extra"},
        {"--json", "--novice"},
    };
    for (const auto& args : cases) {
        const SimRun r = Sim(args);
        EXPECT_EQ(r.code, 2) << args[0] << " " << args.back();
        EXPECT_TRUE(r.out.empty()) << r.out;
        // Must come before the next check: on empty text size() - 1 wraps to the value that find
        // returns for "not found", and the comparison would pass.
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err; // one line
        EXPECT_EQ(r.err.rfind("giants sim: ", 0), 0u) << r.err;
    }
}

// Broken content was silent: its lines went only to a log file, and only with --data-dir.
TEST_F(SimTest, ContentErrorsGoToStderrAndALevelThatCannotBeBuiltIsExit1) {
    struct Case {
        const char* file;  ///< under assets/game
        const char* text;  ///< its new content
        int code;          ///< the sim's exit status
        const char* error; ///< a line on stderr
        bool levelLine;    ///< the level was played
    };
    const Case cases[] = {
        {"levels/level0.json", "{ \"name\": \"Level0\",", 1,
         "error: game/levels/level0.json: (root): not valid JSON", false},
        {"levels/levels.json", "{\"levels\": 3}", 1,
         "error: game/levels/levels.json: levels: expected an array", false},
        // A bad field is reported, and the level is built from what could be read.
        {"templates/wall.json", "{\"name\": \"Wall\", \"tag\": 5}", 0,
         "error: game/templates/wall.json: tag: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case damages a fresh copy of the shipped assets, so exactly one file is broken and
        // the source tree stays untouched.
        TempDir assets;
        std::filesystem::copy(GIANTS_SOURCE_ASSETS, assets.Path(), std::filesystem::copy_options::recursive);
        // The temporary stream closes at the end of this statement, so the broken text is complete
        // before the child process reads it.
        std::ofstream(assets.Path() / "game" / c.file, std::ios::trunc) << c.text;
        // Two seconds end the playable case early, since it matters here only that a level line
        // appears.
        const SimRun r = Sim({"--json", "--seconds", "2", "--assets", assets.Str()});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // A level that could not be built must leave no level line, so a reader of the output
        // cannot take it for a played one.
        EXPECT_EQ(r.lines.size(), c.levelLine ? 1u : 0u) << r.out;
        if (c.code == 1) {
            EXPECT_NE(r.err.find("giants sim: level template 0 could not be built"), std::string::npos)
                << r.err;
        }
        // Only error lines: the game's own chatter stays off stderr.
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.rfind("error: ", 0) == 0 || line.rfind("giants sim: ", 0) == 0) << line;
    }
}

TEST_F(SimTest, HelpListsTheSimOptions) {
    const auto r = Giants({"sim", "--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* option :
         {"--level", "--levels", "--seconds", "--seed", "--autoplay", "--novice", "--json", "--data-dir"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// The shop takes the best unlocked gun that is below its cap and buys until the coins run short.
// With 500 coins gun 0 costs 100, 160 and 220, which leaves 20. With 1000 coins at displayed level
// 4, gun 1 costs 250 and 360, which leaves 390, and gun 0 is passed over although its next step
// costs 220.
TEST_F(SimTest, BetweenLevelsTheAutoplayBuysTheBestUnlockedGunsUpgradesItCanAfford) {
    // The shipped prices: gun 0 100 + 60 x level (unlocked from displayed
    // level 1), gun 1 250 + 110 x level (from 4), gun 2 500 + 150 x level
    // (from 9); a gun goes no higher than level 9 (its cap of 10 - 1).
    struct Case {
        const char* label;
        int coins, displayed;
        int levels[3]; ///< of guns 0, 1, 2 before
        bool novice;
        int bought[3]; ///< their levels after
        int left;      ///< coins
    };
    // In the saving row gun 2 costs 500 and there are 400 coins. Nothing is bought, although gun 0
    // could be raised for 280. In the cap row gun 2 goes from 8 to 9 for 500 + 8 x 150 = 1700, and
    // the remaining 300 pay the 250 of gun 1, which leaves 50.
    const Case cases[] = {
        {"nothing to spend", 0, 1, {0, 0, 0}, false, {0, 0, 0}, 0},
        {"exactly one upgrade", 100, 1, {0, 0, 0}, false, {1, 0, 0}, 0},
        {"as many as the coins cover", 500, 1, {0, 0, 0}, false, {3, 0, 0}, 20},
        {"the best unlocked gun only", 1000, 4, {2, 0, 0}, false, {2, 2, 0}, 390},
        {"saving for the best gun", 400, 9, {3, 2, 0}, false, {3, 2, 0}, 400},
        {"the next best once the best is at its cap", 2000, 9, {0, 0, 8}, false, {0, 1, 9}, 50},
        {"a locked gun is not bought", 1000, 3, {9, 0, 0}, false, {9, 0, 0}, 1000},
        {"a novice never shops", 1000, 4, {0, 0, 0}, true, {0, 0, 0}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir data;
        // An ASSERT inside a lambda leaves just the lambda. A setting that could not be stored is
        // reported as a failure, but the test goes on.
        const auto set = [&](const std::string& key, int value) {
            ASSERT_EQ(
                Giants({"--data-dir", data.Str(), "settings", "set", key, std::to_string(value), "--int"})
                    .code,
                0);
        };
        set("FirstJoinGame", 1);
        set("CoinFloat", c.coins);
        set("GameLevel", c.displayed);
        // The levels are stored under one key per gun, Weapon0Level to Weapon2Level, and read back
        // below under the same keys.
        for (int id = 0; id < 3; ++id)
            set("Weapon" + std::to_string(id) + "Level", c.levels[id]);
        // The shopping comes before the start; the level then times out at once, earning nothing.
        std::vector<std::string> args = {"--levels",   "1",      "--seconds",  "0.2",
                                         "--autoplay", "--json", "--data-dir", data.Str()};
        if (c.novice) args.push_back("--novice");
        const SimRun r = Sim(args);
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(r.lines.size(), 1u) << r.out;
        // Confirms that the level ended before it could pay anything, so the coins left over
        // reflect the shopping alone.
        EXPECT_EQ(r.lines[0]["result"], "timeout");
        for (int id = 0; id < 3; ++id)
            EXPECT_EQ(Setting(data.Str(), "Weapon" + std::to_string(id) + "Level"),
                      std::to_string(c.bought[id]))
                << "gun " << id;
        EXPECT_EQ(Setting(data.Str(), "CoinFloat"), std::to_string(c.left));
    }
}

// Plays the game itself without a window, not the sim command. The evidence is the report file
// written at the end: its log lines, the current level and the player's shots.
TEST_F(SimTest, TheGamesOwnAutoplayPressesStartAndNextItself) {
    TempDir data;
    const auto report = scratch.Path() / "report.json";
    const auto r = Giants({"--headless", "--autoplay", "--seed", "1", "--quit-after", "45", "--data-dir",
                           data.Str(), "--report", report.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const json doc = json::parse(testing_support::ReadAll(report), nullptr, false);
    ASSERT_TRUE(doc.is_object());
    // Victories are counted from the log text. At least one is asked for, as the 45 seconds may
    // hold more than one level.
    int victories = 0;
    for (const json& line : doc["log"])
        if (line["text"] == "游戏胜利") ++victories;
    EXPECT_GE(victories, 1);
    // "next" was pressed after the first victory: the next template is being played.
    EXPECT_GE(doc["game"]["levelId"].get<int>(), 1) << doc["game"];
    ASSERT_TRUE(doc["player"].is_object());
    EXPECT_GT(doc["player"]["shots"].get<int>(), 0);
}

// The script presses W at 5 and quits at 8, so the autoplay has the first part of the run and the
// person the rest.
TEST_F(SimTest, AKeyOrPressOfThePersonHandsControlBackFromTheAutoplay) {
    TempDir data;
    const auto script = scratch.Path() / "takeover.txt";
    std::ofstream(script) << "5 key W\n8 quit\n";
    const auto report = scratch.Path() / "report.json";
    const auto r = Giants({"--headless", "--autoplay", "--seed", "1", "--data-dir", data.Str(), "--script",
                           script.string(), "--report", report.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const json doc = json::parse(testing_support::ReadAll(report), nullptr, false);
    ASSERT_TRUE(doc.is_object());
    int handBacks = 0;
    for (const json& line : doc["log"])
        if (line["text"] == "autoplay: control handed back") ++handBacks;
    // Exactly one line: the key must end the autoplay, and it must not be reported again during
    // the time that follows.
    EXPECT_EQ(handBacks, 1);
    // The autoplay had started the level; from the key on, the person plays: no more autoplay input.
    EXPECT_TRUE(doc["game"]["started"].get<bool>());
}

} // namespace
