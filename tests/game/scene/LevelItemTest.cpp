/*
 * Checks how a level keeps count of its buildings and giants, when that ends it, and what it sends
 * to the HUD. The tests change health or the lists directly and then call the level's own methods,
 * which pick a building, refresh the counter or the health bar, and declare the end. Random picks
 * are made predictable by seeding the generator. The last test drives the HUD bar directly and
 * follows its shadow over time.
 */
#include "tests/game/scene/GameSceneFixture.h"

#include "game/combat/Build.h"
#include "game/combat/GiiantsBase.h"
#include "game/ui/GamePanel.h"
#include "platform/core/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <cmath>

using namespace giants;

using namespace platform;

namespace {

class LevelItemTest : public GameSceneTest {
protected:
    // The draws and indexes below rely on the loaded level having exactly three buildings.
    void SetUp() override {
        LoadGame();
        ASSERT_EQ(Level().builds.size(), 3u);
    }
    Build& B(size_t i) { return *Level().builds[i]; }
    /// The index GetBuild's draw will give with this seed.
    static int DrawWith(std::uint32_t seed, int count) {
        // Seeding and drawing moves the shared generator on, so callers must seed again before
        // GetBuild to have it repeat the same draw.
        Random::Seed(seed);
        return Random::Range(0, count);
    }
};

TEST_F(LevelItemTest, GetBuildPrefersARandomStandingBuilding) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const int expected = DrawWith(seed, 3);
        Random::Seed(seed);
        EXPECT_EQ(Level().GetBuild(), &B(static_cast<size_t>(expected))) << seed;
    }
}

TEST_F(LevelItemTest, GetBuildFallsBackToTheFirstStandingOne) {
    // Find a seed whose draw lands on building 0, then fell building 0 (and 1).
    std::uint32_t seed = 1;
    while (DrawWith(seed, 3) != 0)
        ++seed;
    // The draw still lands on building 0, which has fallen, so the first standing one in list
    // order is taken: 1, and then 2 once building 1 is down as well. Health of zero and below both
    // count as fallen.
    B(0).Health = 0.0f;
    Random::Seed(seed);
    EXPECT_EQ(Level().GetBuild(), &B(1));
    B(1).Health = -5.0f;
    Random::Seed(seed);
    EXPECT_EQ(Level().GetBuild(), &B(2));
    EXPECT_FALSE(UI().LevelEnded());
}

TEST_F(LevelItemTest, GetBuildFailsTheLevelWhenNoneStands) {
    struct Case {
        bool emptyList;
        const char* line;
    };
    // Buildings that are listed but all fallen, and a list with nothing in it, both fail the
    // level, each with its own log line.
    for (const Case c : {Case{false, "建筑清理完"}, Case{true, "建筑清理完,游戏失败"}}) {
        SCOPED_TRACE(c.line);
        LoadGame();
        Press("start");
        if (c.emptyList)
            Level().builds.clear();
        else
            for (auto& b : Level().builds)
                b->Health = 0.0f;
        log->Clear();
        EXPECT_EQ(Level().GetBuild(), nullptr);
        EXPECT_TRUE(UI().LevelEnded());
        EXPECT_FALSE(UI().EndedInVictory());
        EXPECT_FALSE(Manager().GameIsPlay);
        // The whole text is compared because the first message is also the beginning of the
        // second, so a partial match could not tell them apart.
        bool exact = false;
        for (const auto& line : log->Lines())
            exact = exact || (line.level == LogLevel::Error && line.text == c.line);
        EXPECT_TRUE(exact);
    }
}

TEST_F(LevelItemTest, TheCounterFollowsTheLivingGiantsAndZeroWins) {
    LevelItem& level = Level();
    ASSERT_EQ(level.giants.size(), 3u);
    EXPECT_EQ(UI().gameUI->TitanNum->text, "3/3");
    Press("start");
    // A dying giant leaves the list in the step its health reaches zero.
    for (const char* counter : {"2/2", "1/1"}) {
        level.giants[0]->totalHealth = 0.0f;
        level.giants.erase(level.giants.begin());
        level.SetTitanNum();
        EXPECT_EQ(UI().gameUI->TitanNum->text, counter);
        EXPECT_FALSE(UI().LevelEnded());
    }
    // A listed giant at zero counts in max but not as alive.
    level.giants[0]->totalHealth = 0.0f;
    level.SetTitanNum();
    EXPECT_EQ(UI().gameUI->TitanNum->text, "0/1");
    EXPECT_TRUE(UI().LevelEnded());
    EXPECT_TRUE(UI().EndedInVictory());
    EXPECT_TRUE(log->Contains("游戏胜利", LogLevel::Info));
    ASSERT_TRUE(level.player);
    EXPECT_FALSE(level.player->GunParent->ActiveSelf()) << "the gun holder hides";
}

TEST_F(LevelItemTest, AVictoryAfterAFailureIsNotAnnounced) {
    Press("start");
    Level().Finish(false);
    EXPECT_TRUE(UI().LevelEnded());
    // No living giant would normally mean victory. The counter still changes to 0/0, but the
    // failure that came first stands.
    Level().giants.clear();
    Level().SetTitanNum();
    EXPECT_EQ(UI().gameUI->TitanNum->text, "0/0");
    EXPECT_FALSE(UI().EndedInVictory());
    EXPECT_FALSE(log->Contains("游戏胜利"));
}

TEST_F(LevelItemTest, TotalHealthSumsTheListedBuildingsUnclamped) {
    B(0).Health = 60.0f;
    // Negative health lowers the sum: with 100 left on the third building the total would be 60 -
    // 20 + 100 = 140.
    B(1).Health = -20.0f;
    Level().SetTotalHealth();
    const float expected = 60.0f - 20.0f + B(2).Health;
    EXPECT_FLOAT_EQ(Level().totalBuildHealth, expected);
    EXPECT_FLOAT_EQ(UI().gameUI->BarFillAmount, expected / Level().MaxTotalHealth);
}

TEST_F(LevelItemTest, ALevelWithoutBuildingsShowsAnEmptyBar) {
    Level().builds.clear();
    // Init works out the maximum again, here 0, so the bar's fraction would be 0/0 without a
    // special case for it.
    Level().Init();
    EXPECT_EQ(Level().MaxTotalHealth, 0.0f);
    Level().SetTotalHealth();
    GamePanel& hud = *UI().gameUI;
    EXPECT_EQ(hud.BarFillAmount, 0.0f);
    EXPECT_FALSE(std::isnan(hud.HealthBar->FillAmount()));
    EXPECT_EQ(hud.HealthBar->FillAmount(), 0.0f);
}

TEST_F(LevelItemTest, TheShadowHoldsHalfASecondThenDrainsOneBarPerSecond) {
    Press("start");
    Step(); // the HUD's first frame
    GamePanel& hud = *UI().gameUI;
    const float max = Level().MaxTotalHealth;
    hud.SetBuildTotalHealth(0.6f * max);
    EXPECT_FLOAT_EQ(hud.HealthBar->FillAmount(), 0.6f);
    EXPECT_FLOAT_EQ(hud.HealthShadow->FillAmount(), 1.0f);
    Run(0.45);
    EXPECT_FLOAT_EQ(hud.HealthShadow->FillAmount(), 1.0f) << "held";
    // A second hit within the hold restarts it.
    hud.SetBuildTotalHealth(0.5f * max);
    // By now 0.9 seconds have passed since the first hit but only 0.45 since the second, so a full
    // shadow proves the hold was restarted.
    Run(0.45);
    EXPECT_FLOAT_EQ(hud.HealthShadow->FillAmount(), 1.0f) << "held again";
    // 0.05 uses up the rest of the hold and 0.25 drains the shadow from 1.0 to about 0.75; the
    // tolerance allows for whole frames.
    Run(0.05 + 0.25);
    EXPECT_NEAR(hud.HealthShadow->FillAmount(), 0.75f, 0.03f) << "draining at one bar per second";
    // Another 0.4 seconds would take it to about 0.35, were it not stopped by the bar at 0.5.
    Run(0.4);
    EXPECT_FLOAT_EQ(hud.HealthShadow->FillAmount(), 0.5f) << "stops at the bar";
    hud.SetBuildTotalHealth(0.9f * max);
    Run(1.0);
    EXPECT_FLOAT_EQ(hud.HealthShadow->FillAmount(), 0.5f) << "never rises";
}

} // namespace
