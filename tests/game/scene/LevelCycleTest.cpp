/*
 * Plays the game scene through its whole cycle: start control, level end, finish screen, next or
 * restart, and the reload that follows. Progress is written to the store before LoadGame, because
 * the load turns it into the level, stage and coins under test. A test then ends the level through
 * the UI or the level itself, runs the clock past the finish delay and presses a control. The
 * saved values are checked first, and after WaitForReload the rebuilt scene is checked against
 * them.
 */
#include "tests/game/scene/GameSceneFixture.h"

#include "game/combat/GiiantsBase.h"
#include "game/scene/FlowReport.h"
#include "game/ui/FinishUI.h"
#include "game/ui/GamePanel.h"
#include "platform/core/Random.h"
#include "platform/ui/Text.h"

using namespace giants;

using namespace platform;

namespace {

class LevelCycleTest : public GameSceneTest {
protected:
    /// Ends the level and waits for the finish screen.
    void Finish(bool victory) {
        UI().ShowFinish(victory);
        // The finish screen comes up four seconds after the level ends, so 4.1 lands just past it
        // and its controls can be pressed on return.
        Run(4.1);
    }
    /// Runs frames until the scene was loaded again and its first frames ran.
    void WaitForReload() {
        // The count is taken before any frame runs, so the loop stops at the first frame that
        // changes it and gives up after ten.
        const int loads = world->SceneLoadCount();
        for (int i = 0; i < 10 && world->SceneLoadCount() == loads; ++i)
            Step();
        // A fatal assertion leaves only this helper; the calling test goes on after it.
        ASSERT_GT(world->SceneLoadCount(), loads);
        Step(2);
        ASSERT_TRUE(GameManager::instance);
    }
};

TEST_F(LevelCycleTest, PlayWaitsForTheStartControl) {
    LoadGame();
    EXPECT_TRUE(Tappable("start"));
    EXPECT_TRUE(Tappable("guns"));
    EXPECT_FALSE(Manager().GameIsPlay);
    EXPECT_FALSE(UI().gameUI->Object().ActiveInHierarchy());
    EXPECT_FALSE(UI().joystickUI->Object().ActiveInHierarchy());
    // A value left over from before the start shows that pressing start resets the earnings to 0.
    // Tests that set AddCoin and also press start must therefore set it afterwards.
    Manager().AddCoin = 99;
    Press("start");
    EXPECT_TRUE(Manager().GameIsPlay);
    EXPECT_EQ(Manager().AddCoin, 0);
    EXPECT_TRUE(UI().gameUI->Object().ActiveInHierarchy());
    EXPECT_TRUE(UI().joystickUI->Object().ActiveInHierarchy());
    EXPECT_FALSE(UI().startUI->Object().ActiveInHierarchy());
    EXPECT_TRUE(Tappable("mode-move"));
    EXPECT_TRUE(Tappable("mode-lens"));
}

TEST_F(LevelCycleTest, FinishCreditsAtOnceAndShowsTheScreenFourSecondsLater) {
    Store().SetInt("FirstJoinGame", 1);
    Store().SetInt("CoinFloat", 20);
    LoadGame();
    Press("start");
    Manager().AddCoin = 100;
    // The 20 stored coins and the 100 earned make 120, in memory and in the store, before the
    // clock has moved at all.
    UI().ShowFinish(true);
    EXPECT_FALSE(Manager().GameIsPlay);
    EXPECT_EQ(Data().CoinFloat, 120) << "credited before anything is shown";
    EXPECT_EQ(Store().GetInt("CoinFloat"), 120);
    EXPECT_TRUE(log->Contains("开启结束界面", LogLevel::Info));
    // 3.9 seconds and then 0.2 more bracket the four-second delay: the HUD is still up at 3.9 and
    // replaced by 4.1.
    Run(3.9);
    EXPECT_FALSE(UI().finishUI->Object().ActiveInHierarchy());
    EXPECT_TRUE(UI().gameUI->Object().ActiveInHierarchy()) << "the HUD stays while play is frozen";
    Run(0.2);
    FinishUI& finish = *UI().finishUI;
    EXPECT_TRUE(finish.Object().ActiveInHierarchy());
    EXPECT_FALSE(UI().gameUI->Object().ActiveInHierarchy());
    EXPECT_FALSE(UI().joystickUI->Object().ActiveInHierarchy());
    EXPECT_EQ(finish.CoinText->text, "120");
    EXPECT_EQ(finish.LevelText->text, "LEVEL 1");
    // Both amounts are filled in whatever the result; which one the player sees depends on whether
    // Victory or Failure is active.
    EXPECT_EQ(finish.VictoryAddCoin->text, "+ 100");
    EXPECT_EQ(finish.FailureAddCoin->text, "+ 100");
    EXPECT_TRUE(finish.Victory->ActiveSelf());
    EXPECT_FALSE(finish.Failure->ActiveSelf());
    EXPECT_TRUE(Tappable("next"));
    EXPECT_FALSE(CanPress("restart"));
}

TEST_F(LevelCycleTest, ALevelEndsOnce) {
    LoadGame();
    Press("start");
    Manager().AddCoin = 50;
    // The first result stands. The second call must leave the coins at 50 rather than 100, start
    // no second routine and not turn the victory into a failure.
    UI().ShowFinish(true);
    // A trample that lands after the victory.
    UI().ShowFinish(false);
    EXPECT_EQ(Data().CoinFloat, 50) << "no second credit";
    EXPECT_EQ(log->Count("开启结束界面"), 1);
    // Counted before the clock runs, while the first routine is still waiting out its delay.
    EXPECT_EQ(UI().RoutineCount(), 1) << "one finish routine";
    Run(4.1);
    EXPECT_TRUE(UI().EndedInVictory());
    EXPECT_TRUE(UI().finishUI->Victory->ActiveSelf());
    EXPECT_FALSE(UI().finishUI->Failure->ActiveSelf());
}

TEST_F(LevelCycleTest, NextLevelAdvancesAndWrapsRaisingTheStage) {
    struct Case {
        int levelId, expectedId, expectedStage;
    };
    // Levels 0 and 3 step to the next id at the same stage. Level 4 is the last of the five
    // templates, so it wraps to 0 and the stage goes from 1 to 2. The level number shown to the
    // player goes from 5 to 6 in each case, as it does not wrap.
    for (const Case c : {Case{0, 1, 1}, Case{3, 4, 1}, Case{4, 0, 2}}) {
        SCOPED_TRACE(c.levelId);
        Store().SetInt("FirstJoinGame", 1);
        Store().SetInt("LevelId", c.levelId);
        Store().SetInt("GameLevel", 5);
        Store().SetInt("GameStage", 1);
        LoadGame();
        EXPECT_EQ(Manager().levelId, c.levelId);
        Finish(true);
        Press("next");
        // A second press before the reload is ignored: no level is skipped.
        Manager().NextLevel();
        // The default of -1 tells a missing key from a saved 0, which is the expected id after the
        // wrap.
        EXPECT_EQ(Store().GetInt("LevelId", -1), c.expectedId);
        EXPECT_EQ(Store().GetInt("GameLevel", -1), 6);
        EXPECT_EQ(Store().GetInt("GameStage", -1), c.expectedStage);
        WaitForReload();
        EXPECT_EQ(Manager().levelId, c.expectedId);
        EXPECT_EQ(Level().Object().Name(), "Level" + std::to_string(c.expectedId) + "(Clone)");
        EXPECT_EQ(Data().Stage, c.expectedStage);
        EXPECT_EQ(UI().startUI->LevelText->text, "LEVEL 6");
    }
}

// Starts on the last template so that one press of next wraps to level 0 and raises the stage.
TEST_F(LevelCycleTest, TheWrapScalesTheGiantsByTheNewStage) {
    Store().SetInt("FirstJoinGame", 1);
    Store().SetInt("LevelId", 4);
    LoadGame();
    Finish(true);
    Press("next");
    WaitForReload();
    ASSERT_EQ(Manager().levelId, 0);
    ASSERT_FALSE(Level().giants.empty());
    // Each giant has its template's health x (1 + (2 - 1) x 0.5) x 4 at stage 2.
    const LevelItem* authored = Manager().levelItems[0].Get();
    ASSERT_NE(authored, nullptr);
    // Equal sizes are needed before giants are paired with their templates by index below.
    ASSERT_EQ(authored->giants.size(), Level().giants.size());
    for (size_t i = 0; i < Level().giants.size(); ++i) {
        ASSERT_TRUE(Level().giants[i]);
        ASSERT_TRUE(authored->giants[i]);
        // With a template health of zero the product check would pass as 0 = 0 and prove nothing.
        EXPECT_GT(authored->giants[i]->totalHealth, 0.0f);
        // A template health of 100, for example, has to come out as 100 x 1.5 x 4 = 600.
        EXPECT_FLOAT_EQ(Level().giants[i]->maxHealth, authored->giants[i]->totalHealth * 1.5f * 4.0f);
    }
}

// A lost attempt still pays its 150 coins, while the level id, level number and stage stay as
// stored through the reload.
TEST_F(LevelCycleTest, RestartKeepsTheLevelAndCreditsTheAttempt) {
    Store().SetInt("FirstJoinGame", 1);
    Store().SetInt("LevelId", 2);
    Store().SetInt("GameLevel", 3);
    Store().SetInt("GameStage", 2);
    LoadGame();
    Press("start");
    Manager().AddCoin = 150;
    Finish(false);
    EXPECT_TRUE(UI().finishUI->Failure->ActiveSelf());
    EXPECT_FALSE(CanPress("next"));
    EXPECT_TRUE(Tappable("restart"));
    Press("restart");
    EXPECT_EQ(Store().GetInt("LevelId", -1), 2);
    EXPECT_EQ(Store().GetInt("GameLevel", -1), 3);
    EXPECT_EQ(Store().GetInt("GameStage", -1), 2);
    EXPECT_EQ(Store().GetInt("CoinFloat", -1), 150);
    WaitForReload();
    EXPECT_EQ(Manager().levelId, 2);
    EXPECT_EQ(Data().CoinFloat, 150);
    EXPECT_FALSE(Manager().GameIsPlay) << "a reload starts again at the start screen";
    EXPECT_TRUE(UI().startUI->Object().ActiveInHierarchy());
}

TEST_F(LevelCycleTest, TheFailureScreenSaysWhyTheLevelWasLost) {
    struct Case {
        const char* label;
        // A plain function pointer, so the lambdas below can capture nothing and receive the level
        // as their argument.
        void (*lose)(LevelItem&);
        LevelEndReason reason;
        const char* text;
    };
    const Case cases[] = {
        {"a trample", [](LevelItem& l) { l.player->CrucialInjury(100); }, LevelEndReason::PlayerTrampled,
         "TRAMPLED"},
        {"the last building",
         [](LevelItem& l) {
             // With the list empty, it is the search for a building that finds none and ends the
             // level.
             l.builds.clear();
             l.GetBuild();
         },
         LevelEndReason::TownDestroyed, "TOWN DESTROYED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs a fresh scene, because a level that has ended keeps its first result.
        LoadGame();
        Press("start");
        c.lose(Level());
        // The result and its reason are set at once; only the text has to wait for the finish
        // screen.
        EXPECT_TRUE(UI().LevelEnded());
        EXPECT_FALSE(UI().EndedInVictory());
        EXPECT_EQ(UI().EndReason(), c.reason);
        Run(4.1);
        ASSERT_TRUE(UI().finishUI->FailureReason);
        EXPECT_TRUE(UI().finishUI->FailureReason->Object().ActiveInHierarchy());
        EXPECT_EQ(UI().finishUI->FailureReason->text, c.text);
        EXPECT_EQ(FlowReportJson()["finish"]["failureReason"], c.text);
    }
}

TEST_F(LevelCycleTest, AStoredLevelIdOutsideTheListBuildsTemplateZero) {
    // The valid ids are 0 to 4, so 7 lies past the end and -1 before the start. Both fall back to
    // template 0 and log an error that names the stored value.
    for (int stored : {7, -1}) {
        SCOPED_TRACE(stored);
        Store().SetInt("LevelId", stored);
        LoadGame();
        EXPECT_EQ(Manager().levelId, 0);
        EXPECT_EQ(Level().Object().Name(), "Level0(Clone)");
        EXPECT_TRUE(log->Contains("stored \"LevelId\" " + std::to_string(stored) +
                                      " is outside the 5 level templates",
                                  LogLevel::Error));
    }
}

TEST_F(LevelCycleTest, TheStartShowsTheFullCountAndTheBuildingsHealth) {
    Store().SetInt("LevelId", 1); // four giants
    LoadGame();
    EXPECT_EQ(UI().gameUI->TitanNum->text, "4/4");
    EXPECT_GT(Level().MaxTotalHealth, 0.0f);
    EXPECT_FLOAT_EQ(Level().totalBuildHealth, Level().MaxTotalHealth);
    EXPECT_FLOAT_EQ(UI().gameUI->HealthBar->FillAmount(), 1.0f);
}

TEST_F(LevelCycleTest, TheReportShowsTheLevelTheScreensAndTheEnd) {
    LoadGame();
    auto game = FlowReportJson();
    EXPECT_EQ(game["levelId"], 0);
    EXPECT_EQ(game["level"], 1);
    EXPECT_EQ(game["stage"], 1);
    EXPECT_EQ(game["coins"], 0);
    EXPECT_EQ(game["started"], false);
    EXPECT_EQ(game["ended"], false);
    // The result is null until the level ends, so a running level cannot be read as a failure.
    EXPECT_TRUE(game["result"].is_null());
    EXPECT_EQ(game["start"]["level"], "LEVEL 1");
    EXPECT_EQ(game["start"]["coins"], "0");
    EXPECT_EQ(game["hud"]["counter"], "3/3");
    EXPECT_EQ(game["hud"]["health"], 1.0);
    EXPECT_EQ(game["guns"]["chosen"], 0);
    Press("start");
    Manager().AddCoin = 50;
    Finish(false);
    // The report is taken again, since the first one describes the scene before the start.
    game = FlowReportJson();
    EXPECT_EQ(game["started"], true);
    EXPECT_EQ(game["playing"], false);
    EXPECT_EQ(game["ended"], true);
    EXPECT_EQ(game["result"], "failure");
    EXPECT_EQ(game["finishShown"], true);
    EXPECT_EQ(game["coins"], 50);
    EXPECT_EQ(game["finish"]["failureAddCoin"], "+ 50");
    EXPECT_EQ(game["finish"]["failure"], true);
    EXPECT_EQ(game["finish"]["victory"], false);
}

} // namespace
