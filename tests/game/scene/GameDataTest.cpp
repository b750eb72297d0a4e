/*
 * Checks how coins, level, stage and gun levels pass between the settings store, GameData and the
 * start screen. A test first puts what it needs into the store or the options, then calls LoadGame
 * so the scene starts from it, and finally changes progress through Data() or key presses. Results
 * are compared both in memory and under the stored keys, because a change must reach both. The
 * test that writes to the store after loading calls Init again itself, so that GameData reads the
 * new values.
 */
#include "tests/game/scene/GameSceneFixture.h"

#include "game/progress/WeaponItem.h"
#include "game/ui/StartUI.h"
#include "platform/ui/Text.h"

#include <climits>
#include <string>

using namespace giants;

using namespace platform;

namespace {

class GameDataTest : public GameSceneTest {};

TEST_F(GameDataTest, FirstRunStoresTheFlagAndLevelZeroForEveryGun) {
    LoadGame();
    EXPECT_EQ(Store().GetInt("FirstJoinGame", -1), 1);
    for (int id = 0; id <= 2; ++id) {
        EXPECT_TRUE(Store().HasKey(WeaponInfoList::LevelKey(id))) << id;
        // The fallback -1 differs from level 0, so a key that was never written cannot pass.
        EXPECT_EQ(Store().GetInt(WeaponInfoList::LevelKey(id), -1), 0) << id;
    }
    EXPECT_EQ(Data().CoinFloat, 0);
    EXPECT_EQ(Data().Level, 1);
    EXPECT_EQ(Data().Stage, 1);
    EXPECT_EQ(Manager().levelId, 0);
    EXPECT_EQ(Level().Object().Name(), "Level0(Clone)");
    // The start screen shows the first level and no coins.
    StartUI* start = UI().startUI.Get();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->Object().ActiveInHierarchy());
    EXPECT_EQ(start->LevelText->text, "LEVEL 1");
    EXPECT_EQ(start->CoinText->text, "0");
    // Gun 0 comes out unlocked, the others locked.
    WeaponInfoList& list = *Data().WeaponInfoList;
    EXPECT_TRUE(list.GetWeaponItem(0)->isUnclock);
    EXPECT_FALSE(list.GetWeaponItem(1)->isUnclock);
    EXPECT_FALSE(list.GetWeaponItem(2)->isUnclock);
}

TEST_F(GameDataTest, SecondRunKeepsTheStoredProgressAndGunLevels) {
    // Must be stored before LoadGame: the flag marks a later run, and it is the first run that
    // stores level 0 for the guns.
    Store().SetInt("FirstJoinGame", 1);
    Store().SetInt("CoinFloat", 730);
    Store().SetInt("GameLevel", 7);
    Store().SetInt("GameStage", 2);
    Store().SetInt("Weapon0Level", 3);
    Store().SetInt("Weapon1Level", 2);
    LoadGame();
    EXPECT_EQ(Data().CoinFloat, 730);
    EXPECT_EQ(Data().Level, 7);
    EXPECT_EQ(Data().Stage, 2);
    EXPECT_EQ(Store().GetInt("Weapon0Level"), 3) << "no reset on a second run";
    EXPECT_EQ(Store().GetInt("Weapon1Level"), 2);
    WeaponInfoList& list = *Data().WeaponInfoList;
    EXPECT_EQ(list.GetWeaponItem(0)->Level, 3);
    EXPECT_TRUE(list.GetWeaponItem(0)->isUnclock);
    // Level and unlock state are independent: a stored level of 2 leaves gun 1 locked.
    EXPECT_EQ(list.GetWeaponItem(1)->Level, 2);
    EXPECT_FALSE(list.GetWeaponItem(1)->isUnclock) << "only gun 0 is unlocked at start-up";
    EXPECT_EQ(UI().startUI->LevelText->text, "LEVEL 7");
    EXPECT_EQ(UI().startUI->CoinText->text, "730");
}

TEST_F(GameDataTest, CoinsAreClampedAtZeroAndStored) {
    LoadGame();
    struct Case {
        int balance, coin, expected;
    };
    // 30 - 50 would be -20 and is held at 0, while 30 - 30 lands exactly on the limit. INT_MAX - 5
    // + 100 does not fit an int, so the balance stops at INT_MAX.
    const Case cases[] = {
        {30, -50, 0}, {30, -30, 0}, {30, 20, 50}, {0, -1, 0}, {100, 0, 100}, {INT_MAX - 5, 100, INT_MAX},
    };
    for (const Case& c : cases) {
        Data().CoinFloat = c.balance;
        Data().AddCoinFloat(c.coin);
        EXPECT_EQ(Data().CoinFloat, c.expected) << c.balance << " + " << c.coin;
        EXPECT_EQ(Store().GetInt("CoinFloat", -1), c.expected) << c.balance << " + " << c.coin;
    }
}

TEST_F(GameDataTest, LevelAndStageStoreWhatTheyAdd) {
    LoadGame();
    Data().NextLevel(0);
    EXPECT_EQ(Store().GetInt("GameLevel", -1), 1) << "NextLevel(0) stores the unchanged level";
    Data().NextLevel(1);
    EXPECT_EQ(Data().Level, 2);
    EXPECT_EQ(Store().GetInt("GameLevel", -1), 2);
    Data().NextStage(1);
    EXPECT_EQ(Data().Stage, 2);
    EXPECT_EQ(Store().GetInt("GameStage", -1), 2);
}

// The lower limits are 0 for coins and 1 for level and stage. A stored value under its limit is
// replaced in memory and in the store, with one log entry: stage -1 loads as 1, is kept as 1 and
// logs once. Values at or above the limit pass unchanged, even level INT_MAX.
TEST_F(GameDataTest, HostileSavedValuesAreMendedAtLoadAndStored) {
    struct Case {
        const char* key;
        int stored;
        int coins, level, stage; // as loaded
        int kept;                // what the store holds afterwards
        int errors;
    };
    const Case cases[] = {
        {"CoinFloat", -500, 0, 1, 1, 0, 1},    {"CoinFloat", INT_MIN, 0, 1, 1, 0, 1},
        {"CoinFloat", 250, 250, 1, 1, 250, 0}, {"GameStage", 0, 0, 1, 1, 1, 1},
        {"GameStage", -1, 0, 1, 1, 1, 1},      {"GameStage", INT_MIN, 0, 1, 1, 1, 1},
        {"GameStage", 3, 0, 1, 3, 3, 0},       {"GameLevel", 0, 0, 1, 1, 1, 1},
        {"GameLevel", -7, 0, 1, 1, 1, 1},      {"GameLevel", INT_MAX, 0, INT_MAX, 1, INT_MAX, 0},
    };
    LoadGame();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        // With the flag set and the three keys removed, a row starts from its own stored value
        // alone; the other two fields fall back to 0 coins, level 1 or stage 1.
        Store().SetInt("FirstJoinGame", 1);
        for (const char* k : {"CoinFloat", "GameLevel", "GameStage"})
            Store().DeleteKey(k);
        Store().SetInt(c.key, c.stored);
        // Cleared just before Init so that entries from loading or from earlier rows are not
        // counted.
        log->Clear();
        Data().Init();
        EXPECT_EQ(Data().CoinFloat, c.coins);
        EXPECT_EQ(Data().Level, c.level);
        EXPECT_EQ(Data().Stage, c.stage);
        // No row expects 12345, so a key that Init removed would show up as a mismatch.
        EXPECT_EQ(Store().GetInt(c.key, 12345), c.kept);
        EXPECT_EQ(log->Count("is below"), c.errors);
    }
}

// -500 becomes 0 before the credit, giving 100. Added to the raw value, the credit would still
// leave -400. The first-run flag is not set here, so mending is covered on a first run as well.
TEST_F(GameDataTest, ACreditAfterAMendedBalanceCountsFromZero) {
    Store().SetInt("CoinFloat", -500);
    LoadGame();
    EXPECT_EQ(UI().startUI->CoinText->text, "0");
    Data().AddCoinFloat(100);
    EXPECT_EQ(Data().CoinFloat, 100);
}

TEST_F(GameDataTest, LevelAndStageHoldAtTheTopInsteadOfWrapping) {
    LoadGame();
    Data().Level = INT_MAX;
    // INT_MAX + 1 is signed overflow, which C++ leaves undefined, so the limit has to be applied
    // without computing that sum.
    Data().NextLevel(1);
    EXPECT_EQ(Data().Level, INT_MAX);
    EXPECT_EQ(Store().GetInt("GameLevel", 0), INT_MAX);
    // Starting one below the top, the first call reaches INT_MAX and the second has to stay there.
    Data().Stage = INT_MAX - 1;
    Data().NextStage(1);
    Data().NextStage(1);
    EXPECT_EQ(Data().Stage, INT_MAX);
    EXPECT_EQ(Store().GetInt("GameStage", 0), INT_MAX);
}

TEST_F(GameDataTest, DebugKeysActOnlyWhenTurnedOn) {
    // The option is static and outlives the test; the fixture's destructor puts the earlier value
    // back.
    GameOptions::debugKeys = false;
    LoadGame();
    PressKey(Key::J);
    PressKey(Key::N);
    PressKey(Key::I);
    EXPECT_EQ(Data().CoinFloat, 0);
    EXPECT_EQ(Data().Level, 1);
    EXPECT_FALSE(UI().gunUI->Object().ActiveInHierarchy());

    // Switched on in the running scene without a reload, so the option has to take effect after
    // loading too.
    GameOptions::debugKeys = true;
    PressKey(Key::J);
    EXPECT_EQ(Data().CoinFloat, 100);
    EXPECT_EQ(Store().GetInt("CoinFloat"), 100);
    PressKey(Key::N);
    EXPECT_EQ(Data().Level, 2) << "N raises the displayed level";
    EXPECT_EQ(Store().GetInt("GameLevel"), 2);
    EXPECT_FALSE(Store().HasKey("LevelId")) << "N does not change the template";
    EXPECT_EQ(Data().Stage, 1);
    EXPECT_EQ(Manager().levelId, 0);
    PressKey(Key::I);
    EXPECT_TRUE(UI().gunUI->Object().ActiveInHierarchy());
    EXPECT_FALSE(UI().startUI->Object().ActiveInHierarchy());
}

} // namespace
