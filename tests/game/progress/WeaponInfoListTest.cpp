/*
 * Checks how a weapon list turns a gun's level into stats, stores that level, and is read from
 * JSON. A list keeps the definitions in weapons and the changing records in weaponItems, and the
 * two are paired by gun id. SetWeaponInfo works out a record from its definition and writes the
 * level to the settings store, so the fixture puts a store in place before a test body runs. Some
 * tests build their list by hand from one example gun; others parse text with FromJson and compare
 * the result and the log with what is expected.
 */
#include "game/progress/WeaponInfoList.h"

#include "platform/core/Paths.h"
#include "platform/core/Resources.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace giants;

using namespace platform;

namespace {

class WeaponInfoListTest : public testing_support::WorldTest {
protected:
    WeaponInfoListTest() {
        // The base class is built before this body runs, so dataDir already exists when the store
        // is given a file inside it.
        SettingsStore::SetCurrent(std::make_unique<SettingsStore>(dataDir.Path() / "settings.sqlite"));
    }
    // A derived destructor runs before its base's, so the current store is withdrawn while dataDir
    // still exists.
    ~WeaponInfoListTest() override { SettingsStore::SetCurrent(nullptr); }

    /// The worked example's gun as id `id`, with its record at the authored start.
    static Weapon Example(int id = 0) {
        // Each stat has a level-0 value and a step per level: at level n the force is 10 + 2.5n,
        // the attack time 0.5 - 0.02n, the crit 5 + n and the price 100 + 50n. The numbers
        // expected by the tests below rest on these values, so a change here has to be carried
        // into them.
        Weapon w;
        w.WeaponId = id;
        w.WeaponName = "Example";
        // Levels count from 0, so a MaxLevel of 10 makes 9 the highest level a record reaches.
        w.MaxLevel = 10;
        w.defaultForce = 10.0f;
        w.addForce = 2.5f;
        w.defaultAttackTime = 0.5f;
        w.addAttackTime = 0.02f;
        w.defaultCrit = 5;
        w.addCrit = 1;
        w.upgradeCoin = 100;
        w.addUpgradeCoin = 50;
        return w;
    }
    static WeaponInfoList ExampleList() {
        WeaponInfoList list;
        list.weapons.push_back(Example(0));
        // The values go by position: gun id, level, force, attack time, crit, upgrade price,
        // unlocked. They repeat the level-0 stats of Example and must be kept in step with it.
        list.weaponItems.push_back({0, 0, 10.0f, 0.5f, 5, 100, false});
        return list;
    }
};

TEST_F(WeaponInfoListTest, StatsFollowTheLevelLinearly) {
    struct Case {
        int level;
        float force, attackTime;
        int crit, price;
    };
    // Level 3 is 10 + 3 * 2.5 = 17.5 force, 0.5 - 3 * 0.02 = 0.44 attack time, 5 + 3 = 8 crit and
    // 100 + 3 * 50 = 250 coins. Level 9 is the last one under the cap.
    const Case cases[] = {
        {0, 10.0f, 0.5f, 5, 100},
        {1, 12.5f, 0.48f, 6, 150},
        {3, 17.5f, 0.44f, 8, 250}, // the worked example
        {9, 32.5f, 0.32f, 14, 550},
    };
    for (const Case& c : cases) {
        // Each case starts from a level-0 record, so a jump to level 9 in one call has to apply
        // all nine steps at once.
        WeaponInfoList list = ExampleList();
        list.SetWeaponInfo(0, true, c.level);
        const WeaponItem& item = *list.GetWeaponItem(0);
        EXPECT_EQ(item.Level, c.level);
        EXPECT_FLOAT_EQ(item.Force, c.force) << c.level;
        EXPECT_FLOAT_EQ(item.AttackTime, c.attackTime) << c.level;
        EXPECT_EQ(item.Crit, c.crit) << c.level;
        EXPECT_EQ(item.upgradeCoin, c.price) << c.level;
        EXPECT_TRUE(item.isUnclock);
        // The fallback of -1 tells a missing key from a stored 0, which matters for the level-0
        // case.
        EXPECT_EQ(Settings().GetInt("Weapon0Level", -1), c.level);
    }
}

TEST_F(WeaponInfoListTest, AttackTimeIsNotClamped) {
    WeaponInfoList list = ExampleList();
    // With a step of 0.1 the attack time reaches zero at level 5, and level 7 gives 0.5 - 0.7 =
    // -0.2. Level 7 is under the cap, so the level itself is not cut back.
    list.weapons[0].addAttackTime = 0.1f;
    list.SetWeaponInfo(0, false, 7);
    EXPECT_LT(list.GetWeaponItem(0)->AttackTime, 0.0f);
}

TEST_F(WeaponInfoListTest, TheCapLeavesTheRecordAndAStoredLevelBeyondItIsHeldAtTheTop) {
    WeaponInfoList list = ExampleList();
    EXPECT_TRUE(list.CanUpgrade(0));
    list.SetWeaponInfo(0, true, 9);
    EXPECT_EQ(list.GetWeaponItem(0)->Level, 9);
    EXPECT_FALSE(list.CanUpgrade(0)) << "level 9 of 10 is the highest a record reaches";
    // Level 10 equals MaxLevel and is one past the top. Neither the record nor the stored level
    // may move from 9.
    list.SetWeaponInfo(0, true, 10);
    EXPECT_EQ(list.GetWeaponItem(0)->Level, 9) << "the record is unchanged at the cap";
    EXPECT_EQ(Settings().GetInt("Weapon0Level", -1), 9) << "the stored level stays what the record holds";

    // A stored level beyond the cap (an older build charged for it) starts as level 9.
    WeaponInfoList fresh = ExampleList();
    // The level is held at MaxLevel - 1 before the stats are worked out: 14 becomes 9, and the
    // force is 10 + 9 * 2.5 = 32.5.
    fresh.SetWeaponInfo(0, true, 14);
    EXPECT_EQ(fresh.GetWeaponItem(0)->Level, 9);
    EXPECT_FLOAT_EQ(fresh.GetWeaponItem(0)->Force, 32.5f);
    // The store is shared with the first list and already holds 9, so this fails if the raw 14 is
    // written over it.
    EXPECT_EQ(Settings().GetInt("Weapon0Level", -1), 9);
}

TEST_F(WeaponInfoListTest, AnIdWithoutARecordStillStoresItsLevel) {
    WeaponInfoList list = ExampleList();
    // Id 4 has neither a definition nor a record here. There are no stats to update and no
    // MaxLevel to hold the level to, so only the stored key changes.
    list.SetWeaponInfo(4, true, 2);
    EXPECT_EQ(Settings().GetInt("Weapon4Level", -1), 2);
    EXPECT_EQ(list.GetWeaponItem(0)->Level, 0);
    EXPECT_EQ(list.GetWeapon(4), nullptr);
    EXPECT_EQ(list.GetWeaponItem(4), nullptr);
}

TEST_F(WeaponInfoListTest, DelectInfoResetsEveryRecordAndStoresZeroForEach) {
    WeaponInfoList list = ExampleList();
    list.weapons.push_back(Example(5));
    // The second record starts with values that differ from its definition (level 4, force 1,
    // unlocked), so the reset has to rebuild them from the definition. Its id 5 sits at index 1,
    // which also shows that lookups go by id and not by position.
    list.weaponItems.push_back({5, 4, 1.0f, 1.0f, 1, 1, true});
    list.SetWeaponInfo(0, true, 3);
    list.DelectInfo();
    for (int id : {0, 5}) {
        // Gun 5 never had a level stored in this test, so reading 0 and not -1 proves that the
        // reset writes a key for it too.
        EXPECT_EQ(Settings().GetInt(WeaponInfoList::LevelKey(id), -1), 0) << id;
        const WeaponItem& item = *list.GetWeaponItem(id);
        EXPECT_EQ(item.Level, 0);
        EXPECT_FALSE(item.isUnclock);
        EXPECT_FLOAT_EQ(item.Force, 10.0f);
        EXPECT_EQ(item.upgradeCoin, 100);
    }
}

TEST_F(WeaponInfoListTest, TheShippedCatalogueReadsCleanly) {
    auto text = ReadFile((Paths::AssetsDir() / "game/weapons.json").string());
    ASSERT_TRUE(text);
    WeaponInfoList list = WeaponInfoList::FromJson(*text, "game/weapons.json");
    // The whole log must be empty, whatever the level of a line, so a mere warning about the
    // catalogue fails the test as well.
    EXPECT_EQ(log->Lines().size(), 0u) << (log->Lines().empty() ? "" : log->Lines()[0].text);
    ASSERT_EQ(list.weapons.size(), 3u);
    ASSERT_EQ(list.weaponItems.size(), 3u);
    // Indexed by gun id; the catalogue is expected to use the ids 0, 1 and 2.
    const int unlock[] = {1, 4, 9};
    for (int id = 0; id < 3; ++id) {
        const Weapon* w = list.GetWeapon(id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->UnclockLevel, unlock[id]);
        EXPECT_EQ(w->GunSprite, "gun" + std::to_string(id) + "_big");
        EXPECT_EQ(w->Prefab, "gun" + std::to_string(id));
        ASSERT_NE(list.GetWeaponItem(id), nullptr);
        // Only gun 0 is unlocked at the start.
        EXPECT_EQ(list.GetWeaponItem(id)->isUnclock, id == 0);
    }
    EXPECT_FLOAT_EQ(list.GetWeapon(0)->defaultForce, 20.0f);
    EXPECT_FLOAT_EQ(list.GetWeapon(0)->defaultAttackTime, 0.3f);
}

TEST_F(WeaponInfoListTest, BrokenFilesAreOneLineEachAndTheRestIsRead) {
    // One complete definition with all sixteen fields. The cases wrap it in broken text, so a
    // surviving count of 1 shows that the sound gun was still read.
    const std::string gun1 =
        R"({"WeaponId": 1, "WeaponName": "B", "MaxLevel": 5, "defaultForce": 1, "addForce": 1,
        "defaultAttackTime": 1, "addAttackTime": 0, "defaultCrit": 0, "addCrit": 0, "upgradeCoin": 1,
        "addUpgradeCoin": 1, "UnclockLevel": 1, "Prefab": "gun1", "GunYellowSprite": "a", "GunWhiteSprite": "b",
        "GunSprite": "c"})";
    struct Case {
        const char* what;
        std::string text;
        std::string line;
        size_t weapons, items;
        size_t lines; ///< error lines in all
    };
    // Cuts off the closing brace and adds one more field before closing the object again.
    const std::string gun1Typo = gun1.substr(0, gun1.size() - 1) + R"(, "MaxLvl": 3})";
    // The first case logs 16 lines: fifteen missing fields and one that leaves the gun out. The
    // misspelt definition logs 3, since its record then names a gun that is not in the list. The
    // deep and oversized texts are well formed, so only their limits can refuse them, and 1e39
    // fits a double but not a float.
    const Case cases[] = {
        {"a missing field", R"({"weapons": [{"WeaponId": 0}, )" + gun1 + R"(], "weaponItems": []})",
         "cat.json: weapons[0].WeaponName: missing (required)", 1, 0, 16},
        {"a wrong type",
         R"({"weapons": [)" + gun1 + R"(], "weaponItems": [{"WeaponId": 1, "Force": "big"}]})",
         "cat.json: weaponItems[0].Force: expected a number", 1, 1, 1},
        {"an unknown gun id",
         R"({"weapons": [)" + gun1 + R"(], "weaponItems": [{"WeaponId": 7, "Level": 2}, {"WeaponId": 1}]})",
         "cat.json: weaponItems[0].WeaponId: unknown gun id 7; record left out", 1, 1, 1},
        {"a record without its gun id",
         R"({"weapons": [)" + gun1 + R"(], "weaponItems": [{"Level": 2, "Force": 3}, {"WeaponId": 1}]})",
         "cat.json: weaponItems[0].WeaponId: missing (required)", 1, 1, 1},
        {"an unknown field", R"({"weapons": [)" + gun1 + R"(], "weaponItems": [{"WeaponId": 1, "Lvl": 2}]})",
         "cat.json: weaponItems[0].Lvl: unknown field", 1, 1, 1},
        {"an unknown field in a definition leaves the gun out",
         R"({"weapons": [)" + gun1Typo + R"(], "weaponItems": [{"WeaponId": 1}]})",
         "cat.json: weapons[0]: gun left out of the catalogue", 0, 0, 3},
        {"a gun defined twice", R"({"weapons": [)" + gun1 + ", " + gun1 + R"(], "weaponItems": []})",
         "cat.json: weapons[1].WeaponId: gun 1 is defined twice; the first definition is used", 1, 0, 1},
        {"an unknown field at the top", R"({"weapons": [)" + gun1 + R"(], "weaponItems": [], "guns": []})",
         "cat.json: guns: unknown field", 1, 0, 1},
        {"a list that is not one", R"({"weapons": [)" + gun1 + R"(], "weaponItems": {"WeaponId": 1}})",
         "cat.json: weaponItems: expected an array of objects", 1, 0, 1},
        {"a whole number as a fraction",
         R"({"weapons": [)" + gun1 + R"(], "weaponItems": [{"WeaponId": 1, "Crit": 2.5}]})",
         "cat.json: weaponItems[0].Crit: expected a whole number", 1, 1, 1},
        {"a number beyond a float",
         R"({"weapons": [)" + gun1 + R"(], "weaponItems": [{"WeaponId": 1, "Force": 1e39}]})",
         "cat.json: weaponItems[0].Force: expected a finite number", 1, 1, 1},
        {"a whole number beyond 63 bits",
         R"({"weapons": [)" + gun1 + R"(], "weaponItems": [{"WeaponId": 1, "Crit": 18446744073709551615}]})",
         "cat.json: weaponItems[0].Crit: out of range for a whole number", 1, 1, 1},
        {"no records", R"({"weapons": [)" + gun1 + R"(]})", "cat.json: weaponItems: missing (required)", 1, 0,
         1},
        {"not JSON", "{\"weapons\": [", "cat.json: (root): not valid JSON", 0, 0, 1},
        {"not an object", "[1, 2]", "cat.json: (root): expected a JSON object", 0, 0, 1},
        {"nested 100,000 deep",
         R"({"weapons": [)" + gun1 + R"(], "weaponItems": [{"WeaponId": 1, "Force": )" +
             std::string(100000, '[') + std::string(100000, ']') + "}]}",
         "cat.json: (root): nested more than 256 levels deep", 0, 0, 1},
        {"larger than the cap",
         R"({"weapons": [)" + gun1 + R"(], "weaponItems": [{"WeaponId": 1}]})" + std::string(4 << 20, ' '),
         "cat.json: (root): larger than 4 MiB", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the line count at the end of the loop would include the earlier cases.
        log->Clear();
        WeaponInfoList list = WeaponInfoList::FromJson(c.text, "cat.json");
        EXPECT_EQ(list.weapons.size(), c.weapons);
        EXPECT_EQ(list.weaponItems.size(), c.items);
        EXPECT_TRUE(log->Contains(c.line, LogLevel::Error))
            << (log->Lines().empty() ? "" : log->Lines()[0].text);
        EXPECT_EQ(log->Lines().size(), c.lines) << (log->Lines().empty() ? "" : log->Lines().back().text);
    }
    // A record takes its definition's level-0 values for what it leaves out.
    WeaponInfoList list = WeaponInfoList::FromJson(
        R"({"weapons": [)" + gun1 + R"(], "weaponItems": [{"WeaponId": 1}]})", "cat.json");
    ASSERT_EQ(list.weaponItems.size(), 1u);
    // Both values come from gun1, whose defaultForce and upgradeCoin are 1; a record left at zero
    // would fail here.
    EXPECT_FLOAT_EQ(list.weaponItems[0].Force, 1.0f);
    EXPECT_EQ(list.weaponItems[0].upgradeCoin, 1);
}

} // namespace
