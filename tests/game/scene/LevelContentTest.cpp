// The shipped level templates against the scene contract and the pace they promise.

#include "tests/game/scene/GameSceneFixture.h"

#include "game/combat/Build.h"
#include "game/combat/GiiantsBase.h"
#include "game/combat/GunBar.h"
#include "game/combat/LevelItem.h"
#include "game/combat/Player.h"
#include "game/content/ContentRegistry.h"
#include "game/scene/GameContent.h"
#include "platform/core/Paths.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace giants;

using namespace platform;

namespace {

// Works on single content files in a bare test world, without loading the game scene. Only the
// level list tests further down need the whole game.
class LevelContentTest : public testing_support::WorldTest {
protected:
    LevelContentTest() { RegisterGameContent(); }
    // Gives null both when the file yields no object and when its root carries no LevelItem, so
    // callers assert once before using the level. Load(2) reads levels/level2.json.
    LevelItem* Load(int index) {
        SceneObject* root = LoadContentFile(*world, "levels/level" + std::to_string(index) + ".json");
        return root ? root->GetComponent<LevelItem>() : nullptr;
    }
};

TEST_F(LevelContentTest, FiveLevelsKeepTheSceneContract) {
    // Carried from one level to the next, so the loop has to go through the levels in ascending
    // order.
    float previousGiantHealth = 0.0f;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Clearing first ties the lines read below to this level alone.
        log->Clear();
        LevelItem* level = Load(i);
        ASSERT_NE(level, nullptr);
        // rfind with position 0 is a starts-with test: it returns 0 only when the line begins with
        // the prefix. Such a line counts as a complaint about a level file whatever its log level.
        for (const auto& line : log->Lines())
            EXPECT_NE(line.text.rfind("game/levels/", 0), 0u) << line.text;
        EXPECT_GE(level->builds.size(), 3u);
        EXPECT_LE(level->builds.size(), 5u);
        EXPECT_GE(level->giants.size(), 2u);
        EXPECT_LE(level->giants.size(), 6u);
        EXPECT_GE(level->gunBars.size(), 1u);
        ASSERT_TRUE(level->player);
        float giantHealth = 0.0f;
        for (const auto& g : level->giants) {
            ASSERT_TRUE(g);
            EXPECT_EQ(g->Object().Layer(), 9);
            EXPECT_EQ(g->Object().Tag(), "Giants");
            EXPECT_GT(g->totalHealth, 0.0f);
            giantHealth += g->totalHealth;
        }
        // Totals may stay equal but not drop. The first level is compared with 0, which its
        // giants' positive health always beats.
        EXPECT_GE(giantHealth, previousGiantHealth) << "later levels are no easier";
        previousGiantHealth = giantHealth;
        for (const auto& b : level->builds) {
            ASSERT_TRUE(b);
            EXPECT_GE(b->State.size(), 3u);
            EXPECT_LE(b->State.size(), 4u);
            // Asserted, since the next line reads through the pointer.
            ASSERT_NE(b->Object().GetComponent<NavGeometry>(), nullptr);
            EXPECT_EQ(b->Object().GetComponent<NavGeometry>()->kind, NavGeometryKind::Obstacle);
            for (const auto& stage : b->State) {
                ASSERT_TRUE(stage.Obj);
                EXPECT_EQ(stage.Obj->Layer(), 11);
                EXPECT_EQ(stage.Obj->Tag(), "Build");
            }
        }
        for (const auto& s : level->gunBars) {
            ASSERT_TRUE(s);
            EXPECT_EQ(s->Object().Tag(), "GunBag");
            ASSERT_NE(s->Object().GetComponent<BoxCollider>(), nullptr);
            EXPECT_TRUE(s->Object().GetComponent<BoxCollider>()->isTrigger);
            EXPECT_GE(s->GunId, 0);
            // Ids 0 to 2 are the guns in the catalogue; a stand with a higher id would have no
            // model to show.
            EXPECT_LT(s->GunId, 3);
        }
        int walls = 0;
        bool ground = false;
        // Looks at the level's direct children only, so a wall grouped under another object would
        // not be counted.
        for (SceneObject* child : level->Object().Children()) {
            if (child->Tag() == "Wall") {
                ++walls;
                EXPECT_EQ(child->Layer(), 11);
                EXPECT_NE(child->GetComponent<MeshRenderer>(), nullptr);
                EXPECT_NE(child->GetComponent<BoxCollider>(), nullptr);
            }
            // Walkable geometry counts as ground only on layer 0 and with a box collider.
            if (auto* nav = child->GetComponent<NavGeometry>(); nav && nav->kind == NavGeometryKind::Walkable)
                ground = child->Layer() == 0 && child->GetComponent<BoxCollider>() != nullptr;
        }
        EXPECT_EQ(walls, 4) << "walls around the town";
        EXPECT_TRUE(ground);
    }
}

TEST_F(LevelContentTest, TheFirstLevelSuitsANewcomer) {
    LevelItem* level = Load(0);
    ASSERT_NE(level, nullptr);
    EXPECT_LE(level->giants.size(), 3u);
    // Two or three giants of 400 health at stage 1, and shots enough at the stands for all of them.
    float health = 0.0f;
    // The factor 4 turns template health into health at stage 1: 100 becomes 400, which takes 20
    // shots of force 20.
    for (const auto& g : level->giants)
        health += g->totalHealth * 4.0f;
    const float shotsNeeded = health / 20.0f; // gun 0's force at level 0
    // Each stand is counted as 50 shots. Two giants of 400 need 40, so one stand would do; three
    // need 60 and call for a second stand.
    EXPECT_LE(shotsNeeded, 50.0f * static_cast<float>(level->gunBars.size()));
    // A stand close to the start.
    const Vec3 start = level->player->Object().LocalPosition();
    // The high seed makes a level without stands fail the distance check instead of passing it by
    // default.
    float nearest = 1e9f;
    for (const auto& s : level->gunBars)
        nearest = std::min(nearest, glm::length(s->Object().LocalPosition() - start));
    EXPECT_LT(nearest, 10.0f);
}

TEST_F(LevelContentTest, EveryShippedContentFileReadsWithoutAnErrorLine) {
    namespace fs = std::filesystem;
    const fs::path game = Paths::AssetsDir() / "game";
    // Counts the files visited, so that folders with nothing to read cannot let the test pass
    // without checking anything.
    int files = 0;
    for (const char* folder : {"templates", "levels", "screens", "animators"})
        for (const auto& entry : fs::directory_iterator(game / folder)) {
            const std::string name = entry.path().filename().string();
            // levels.json holds the list of levels, not an object tree, so it cannot be loaded as
            // a template.
            if (entry.path().extension() != ".json" || name == "levels.json") continue;
            SCOPED_TRACE(std::string(folder) + "/" + name);
            ++files;
            // Animators are looked up by bare name, the file name without its extension; the other
            // kinds are loaded by folder and file name.
            if (std::string(folder) == "animators")
                EXPECT_NE(ContentAnimator(entry.path().stem().string()), nullptr);
            else
                EXPECT_NE(LoadContentFile(*world, std::string(folder) + "/" + name), nullptr);
        }
    EXPECT_GT(files, 30);
    // Read once after all files are loaded, so an error line has to name its own file; the trace
    // above no longer applies here.
    for (const auto& line : log->Lines())
        EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

/// The game scene over a copy of the shipped assets whose level list is `levels`.
struct LevelListCase {
    const char* what;
    std::string levels;             ///< the text of levels.json
    std::vector<std::string> built; ///< the level templates in play, in order
    const char* line;               ///< the one error line about the list
};

// The suite below has no name generator, so its tests are only numbered; this text tells which
// case failed.
void PrintTo(const LevelListCase& c, std::ostream* os) {
    *os << c.what;
}

// Gives each case its own copy of the assets, so a test can overwrite the level list without
// touching the shipped one. The switch goes through the shared assets directory in Paths, so it
// has to happen before LoadGame and be undone afterwards.
class LevelListTest : public GameSceneTest, public ::testing::WithParamInterface<LevelListCase> {
protected:
    LevelListTest() : savedAssets_(Paths::AssetsDir()) {
        std::filesystem::copy(savedAssets_, assets_.Path(), std::filesystem::copy_options::recursive);
        Paths::SetAssetsDir(assets_.Path());
    }
    // The destructor body runs before the members are destroyed, so Paths points back at the
    // shipped assets before assets_ goes. Without this, later tests in the same process would look
    // in the temporary folder.
    ~LevelListTest() override { Paths::SetAssetsDir(savedAssets_); }

    testing_support::TempDir assets_;
    std::filesystem::path savedAssets_;
};

TEST_P(LevelListTest, ABadEntryIsOneLineAndTheOthersPlay) {
    const LevelListCase& c = GetParam();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadGame reads it.
    std::ofstream(assets_.Path() / "game/levels/levels.json", std::ios::binary | std::ios::trunc) << c.levels;
    LoadGame();
    std::vector<std::string> built;
    for (const auto& item : Manager().levelItems) {
        ASSERT_TRUE(item);
        built.push_back(item->Object().Name());
    }
    EXPECT_EQ(built, c.built);
    std::vector<std::string> lines;
    // Only lines that begin with the list's path are gathered. Other errors, such as those a game
    // without levels might log, do not count against the case.
    for (const auto& l : log->Lines())
        if (l.level == LogLevel::Error && l.text.rfind("game/levels/levels.json", 0) == 0)
            lines.push_back(l.text);
    // Comparing whole vectors demands exactly one line with exactly this text; a second message
    // about the same list would fail.
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
}

// A bad entry or an unknown field costs only itself: in the first case entry 1 is reported, while
// Level3 and Level1 still play in order. A fault in the list as a whole leaves no level. The last
// case is valid JSON followed by 5 << 20 = 5242880 spaces, so only its size, above the 4194304
// bytes of 4 MiB, can cause the refusal.
INSTANTIATE_TEST_SUITE_P(
    Lists, LevelListTest,
    ::testing::Values(
        LevelListCase{"a name that is no string",
                      R"({"levels": ["level3", 3, "level1"]})",
                      {"Level3", "Level1"},
                      "game/levels/levels.json: levels[1]: expected a string"},
        LevelListCase{"an unknown field",
                      R"({"levels": ["level1"], "order": "fixed"})",
                      {"Level1"},
                      "game/levels/levels.json: order: unknown field"},
        LevelListCase{"no list",
                      R"({"levels": "level0"})",
                      {},
                      "game/levels/levels.json: levels: expected an array of level names"},
        LevelListCase{
            "nothing", "{}", {}, "game/levels/levels.json: levels: expected an array of level names"},
        LevelListCase{
            "not an object", R"(["level0"])", {}, "game/levels/levels.json: (root): expected a JSON object"},
        LevelListCase{"over the cap",
                      R"({"levels": ["level0"]})" + std::string(5 << 20, ' '),
                      {},
                      "game/levels/levels.json: (root): larger than 4 MiB"}));

} // namespace
