// A shipped level played headless with nobody shooting: the giants walk to
// buildings the level picks for them and strike them stage by stage until
// the level is lost, with the giant counter and the buildings' health bar
// following; the same seed plays the same level.

#include "tests/game/scene/GameSceneFixture.h"

#include "game/combat/Build.h"
#include "game/combat/CombatContent.h"
#include "game/combat/Giants.h"
#include "platform/core/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <map>
#include <set>
#include <string>

using namespace giants;

namespace {

// Adds a seeded start to the scene fixture, plus a run counter for tests that build more than one
// world.
class GiantLevelTest : public GameSceneTest {
protected:
    /// Level 0 from the start control on, seeded.
    void StartLevel(std::uint32_t seed) {
        // Seeded before loading, so that random choices made while the level is built repeat as
        // well.
        platform::Random::Seed(seed);
        LoadGame();
        Press("start");
        Step();
        ASSERT_TRUE(Manager().GameIsPlay);
    }

    // Keeps store file names apart when a seed is reused: two runs with seed 3 use
    // settings-3-0.sqlite and settings-3-1.sqlite.
    int runs_ = 0;
};

TEST_F(GiantLevelTest, UnopposedGiantsFellTheLevelStageByStage) {
    StartLevel(1);
    LevelItem& level = Level();
    const int giants = static_cast<int>(level.giants.size());
    ASSERT_GE(giants, 2);
    // With three giants this is "3/3". Nobody shoots, so the text must stay the same to the end.
    const std::string counter = std::to_string(giants) + "/" + std::to_string(giants);
    // Last seen values for each building, refreshed every frame, so the checks below compare one
    // frame with the next.
    std::map<const Build*, int> stage;
    std::map<const Build*, float> health;
    for (const auto& b : level.builds) {
        stage[b.Get()] = 0;
        health[b.Get()] = b->Health;
    }
    std::set<std::string> targets;
    std::set<GiantsState> seen;

    // 60 * 400 is 24000 frames, or 400 s at 60 frames a second. The bound turns a level that never
    // ends into a failure, not a hang.
    for (int frame = 0; frame < 60 * 400 && !UI().LevelEnded(); ++frame) {
        Step();
        for (const auto& ref : level.builds) {
            const Build* b = ref.Get();
            // A building that is gone keeps its last recorded values. The count check comes first
            // because stage[b] would insert a 0 for an unknown building.
            if (!b || !stage.count(b)) continue;
            ASSERT_GE(b->_stage, stage[b]) << "stages never come back";
            ASSERT_LE(b->_stage, stage[b] + 1) << "at most one stage per blow";
            ASSERT_LE(b->Health, health[b]) << "health only falls";
            stage[b] = b->_stage;
            health[b] = b->Health;
        }
        for (const auto& ref : level.giants) {
            Giants* g = dynamic_cast<Giants*>(ref.Get());
            ASSERT_NE(g, nullptr);
            seen.insert(g->gState);
            // Collected over the whole run, since a giant's target can change; a set counts a
            // repeated name once.
            if (g->targetBuild) targets.insert(g->targetBuild->Object().Name());
        }
        // Avoids dividing by zero while the level has no total health.
        if (level.MaxTotalHealth > 0.0f) {
            ASSERT_NEAR(UI().gameUI->HealthBar->FillAmount(), level.totalBuildHealth / level.MaxTotalHealth,
                        1e-5f)
                << "the HUD bar follows the buildings";
        }
        ASSERT_EQ(UI().gameUI->TitanNum->text, counter);
    }
    ASSERT_TRUE(UI().LevelEnded()) << "the buildings fall within 400 s";
    EXPECT_FALSE(UI().EndedInVictory());
    EXPECT_FALSE(Manager().GameIsPlay);
    EXPECT_TRUE(log->Contains("建筑清理完", platform::LogLevel::Error));
    EXPECT_GE(log->Count("拆掉"), 1);
    EXPECT_TRUE(seen.count(GiantsState::Move));
    EXPECT_TRUE(seen.count(GiantsState::Attack));
    EXPECT_GE(targets.size(), 2u) << "giants were sent to more than one building";
    for (const auto& [b, s] : stage)
        EXPECT_GE(s, 1) << "every building lost stages";
}

TEST_F(GiantLevelTest, TheSameSeedPlaysTheSameLevel) {
    // Plays one minute and returns a report of giants and buildings, then rebuilds what the
    // fixture's constructor prepared so the next call starts from the same state.
    auto play = [&](std::uint32_t seed) {
        StartLevel(seed);
        platform::RunFor(*world, 60.0);
        // Taken before world.reset(), because both reports read the live world.
        nlohmann::ordered_json out = {{"giants", GiantsReport(*world)},
                                      {"buildings", BuildingsReport(*world)}};
        // A fresh world, scene and store for the next run.
        world.reset();
        GameManager::instance.Reset();
        UIManager::instance.Reset();
        GameData::data.Reset();
        // A new file gives the next run an empty store; progress saved by the previous run could
        // otherwise change how it starts.
        platform::SettingsStore::SetCurrent(std::make_unique<platform::SettingsStore>(
            dataDir.Path() /
            ("settings-" + std::to_string(seed) + "-" + std::to_string(runs_++) + ".sqlite")));
        WeaponInfoList::ResetCatalogue();
        world = std::make_unique<platform::World>();
        platform::InputSystem::Install(*world);
        platform::UISystem::Install(*world);
        platform::AnimationSystem::Install(*world);
        world->RegisterScene("Game", BuildGameScene);
        return out;
    };
    const auto first = play(3);
    const auto again = play(3);
    EXPECT_EQ(first.dump(), again.dump());
    // Two runs in which nothing happened would also match, so at least one building must have lost
    // health.
    bool struck = false;
    for (const auto& b : first["buildings"])
        struck |= b["health"].get<double>() < b["maxHealth"].get<double>();
    EXPECT_TRUE(struck) << "a minute in, the giants have struck";
}

} // namespace
