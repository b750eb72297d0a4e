/*
 * Drives the gun screen inside the loaded game and checks what a player would see against what is
 * stored. A screen test fills the store, lets OpenWith load the game and press its way to the
 * screen, then presses controls by name and compares texts, pictures, the live data and the store.
 * Values must be in the store before OpenWith runs, since the game is loaded there. The tests at
 * the end leave the screen alone: they load the game, re-run a stand's Init with another gun id,
 * or compare the parts of the gun models.
 */
#include "tests/game/scene/GameSceneFixture.h"

#include "game/combat/GunBar.h"
#include "game/content/ContentRegistry.h"
#include "game/progress/Weapon.h"
#include "game/weapons/GunItem.h"
#include "game/weapons/GunUI.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace giants;

using namespace platform;

namespace {

// The accessors look their object up at each call instead of keeping it, so a test may call
// OpenWith repeatedly and still reach the screen of the latest load.
class GunScreenTest : public GameSceneTest {
protected:
    /// A second run with `coins` and gun 0 at `level`, then the gun screen opened.
    void OpenWith(int coins, int level = 0, int displayed = 1) {
        Store().SetInt("FirstJoinGame", 1);
        Store().SetInt("CoinFloat", coins);
        Store().SetInt("Weapon0Level", level);
        Store().SetInt("GameLevel", displayed);
        LoadGame();
        Press("guns");
        // A failed ASSERT in a helper returns from the helper only; the calling test carries on
        // with its next line.
        ASSERT_TRUE(UI().gunUI->Object().ActiveInHierarchy());
    }
    GunUI& Guns() { return *UI().gunUI; }
    std::string UpgradePicture() { return Guns().UpgradeBtn->GetComponent<Image>()->sprite; }
    // Searches by GunId, so the tests do not depend on the order of the entries. An unknown id
    // records a failure and yields the first entry, because a reference has to be returned; the
    // list must therefore not be empty.
    GunItem& Item(int id) {
        for (auto& item : Guns().gunItems)
            if (item->GunId == id) return *item;
        ADD_FAILURE() << "no entry " << id;
        return *Guns().gunItems.front();
    }
};

TEST_F(GunScreenTest, OpensOnGunZeroWithItsDetails) {
    OpenWith(0, 3);
    GunUI& g = Guns();
    EXPECT_FALSE(UI().startUI->Object().ActiveInHierarchy());
    EXPECT_EQ(g._weaponId, 0);
    EXPECT_EQ(g.gunItems.size(), 3u);
    EXPECT_EQ(g.GunNameText->text, "Scout Rifle");
    // Level 3 of 10: 20 + 3 x 3, 0.3 - 0.005 x 3, 5 + 3, 100 + 60 x 3.
    EXPECT_EQ(g.GunlevelText->text, "3/10");
    // The bar is level over cap, 3 / 10, compared with a float tolerance because 0.3 has no exact
    // binary form.
    EXPECT_FLOAT_EQ(g.GunlevelBar->FillAmount(), 0.3f);
    EXPECT_EQ(g.GunForce->text, "29");
    EXPECT_EQ(g.GunAttackTime->text, "0.285s");
    EXPECT_EQ(g.GunCrit->text, "8%");
    EXPECT_EQ(g.UpgradeCoinText->text, "280");
    EXPECT_EQ(g.GunImage->sprite, "gun0_big");
    EXPECT_EQ(g.CoinText->text, "0");
}

TEST_F(GunScreenTest, TheUpgradeIsArmedAtExactlyThePrice) {
    // At level 0 the price is 100 + 60 x 0 = 100, so these coins are just enough.
    OpenWith(100);
    EXPECT_TRUE(Guns().CanClickUpgrade);
    EXPECT_EQ(UpgradePicture(), Guns().CanUpgrade);
    Press("gun-upgrade");
    EXPECT_EQ(Data().CoinFloat, 0);
    // The default of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(Store().GetInt("CoinFloat", -1), 0);
    EXPECT_EQ(Store().GetInt("Weapon0Level", -1), 1);
    EXPECT_EQ(Guns().CoinText->text, "0");
    EXPECT_EQ(Guns().GunlevelText->text, "1/10");
    // Level 1 gives force 20 + 3 = 23, interval 0.3 - 0.005 = 0.295, crit 5 + 1 = 6 and a next
    // price of 100 + 60 = 160.
    EXPECT_EQ(Guns().GunForce->text, "23");
    EXPECT_EQ(Guns().GunAttackTime->text, "0.295s");
    EXPECT_EQ(Guns().GunCrit->text, "6%");
    EXPECT_EQ(Guns().UpgradeCoinText->text, "160");
    EXPECT_FALSE(Guns().CanClickUpgrade) << "fewer coins than the next price: not armed at once";
    EXPECT_EQ(UpgradePicture(), Guns().CantUpgrade);
}

TEST_F(GunScreenTest, OneCoinShortIgnoresPresses) {
    OpenWith(99);
    EXPECT_FALSE(Guns().CanClickUpgrade);
    EXPECT_EQ(UpgradePicture(), Guns().CantUpgrade);
    // Two named controls are tried, and neither may take coins or raise the level while the
    // upgrade is not armed.
    Press("gun-upgrade");
    Press("UpgradeBtn");
    EXPECT_EQ(Data().CoinFloat, 99);
    EXPECT_EQ(Store().GetInt("Weapon0Level", -1), 0);
    EXPECT_EQ(Guns().GunlevelText->text, "0/10");
}

TEST_F(GunScreenTest, EveryControlOfTheScreenTakesATapAtItsCentre) {
    OpenWith(0);
    auto& ui = UISystem::Install(*world);
    for (const char* name :
         {"UpgradeBtn", "gun-upgrade", "gun-close", "gun-item-0", "gun-item-1", "gun-item-2"}) {
        auto found = ui.FindButton(*world, name);
        ASSERT_NE(found.button, nullptr) << name;
        const Vec2 centre = found.button->Object().GetComponent<RectTransform>()->ScreenRect().Center();
        // The button found by name must also be the one hit at its own centre. Another control
        // lying over that point would be returned instead and fail the comparison.
        EXPECT_EQ(ui.HitTest(centre), found.button) << name << " is covered";
    }
}

TEST_F(GunScreenTest, AtTheCapNothingIsTakenOrStored) {
    // Level 9 is the last one. By the price rule the next step would cost 100 + 60 x 9 = 640, so
    // with 100000 coins only the cap can keep the upgrade unarmed.
    OpenWith(100000, 9);
    EXPECT_EQ(Guns().GunlevelText->text, "9/10");
    EXPECT_FALSE(Guns().CanClickUpgrade);
    EXPECT_EQ(UpgradePicture(), Guns().CantUpgrade);
    Press("gun-upgrade");
    EXPECT_EQ(Data().CoinFloat, 100000);
    EXPECT_EQ(Store().GetInt("Weapon0Level", -1), 9);
}

TEST_F(GunScreenTest, EntriesUnlockByTheDisplayedLevel) {
    struct Case {
        int displayed;
        bool gun1, gun2;
    };
    // The cases sit on both sides of each limit: 3 and 4 around gun 1's level 4, 8 and 9 around
    // gun 2's level 9.
    for (const Case c : {Case{1, false, false}, Case{3, false, false}, Case{4, true, false},
                         Case{8, true, false}, Case{9, true, true}}) {
        SCOPED_TRACE(c.displayed);
        OpenWith(0, 0, c.displayed);
        EXPECT_EQ(Item(1).isUnclock, c.gun1);
        EXPECT_EQ(Item(2).isUnclock, c.gun2);
        EXPECT_EQ(Item(1).LevelText->Object().ActiveSelf(), !c.gun1);
        if (!c.gun1) {
            EXPECT_EQ(Item(1).LevelText->text, "LV.4");
        }
        if (!c.gun2) {
            EXPECT_EQ(Item(2).LevelText->text, "LV.9");
        }
        // A locked entry ignores presses; an unlocked one is chosen.
        Press("gun-item-1");
        // At displayed level 3 the press leaves gun 0 chosen; at 4 it moves the choice to gun 1.
        EXPECT_EQ(Guns()._weaponId, c.gun1 ? 1 : 0);
        EXPECT_EQ(Item(1).WhiteObj->ActiveSelf(), !c.gun1) << "the overlay marks the entries not chosen";
        // The entry's unlocked state follows the displayed level and is not written back to the
        // weapon record.
        EXPECT_FALSE(Data().WeaponInfoList->GetWeaponItem(1)->isUnclock) << "the record stays locked";
    }
}

TEST_F(GunScreenTest, APressOnALockedGunSaysFromWhichLevelItCanBeHad) {
    OpenWith(0, 0, 1);
    ASSERT_TRUE(Guns().LockedNote);
    EXPECT_FALSE(Guns().LockedNote->Object().ActiveSelf()) << "no note before a press";
    const int unlock = Data().WeaponInfoList->GetWeapon(2)->UnclockLevel;
    // The screen was opened at displayed level 1, so gun 2 is locked only if its unlock level is
    // higher than that.
    ASSERT_GT(unlock, 1);
    Press("gun-item-2");
    EXPECT_EQ(Guns()._weaponId, 0) << "nothing is chosen";
    EXPECT_TRUE(Guns().LockedNote->Object().ActiveInHierarchy());
    EXPECT_EQ(Guns().LockedNote->text, "UNLOCKS AT LEVEL " + std::to_string(unlock));
    // The note is checked 0.2 s before its time is up and, after 0.4 s more, 0.2 s past it, which
    // leaves room for frame steps on both sides.
    Run(GunUI::kLockedNoteSeconds - 0.2);
    EXPECT_TRUE(Guns().LockedNote->Object().ActiveSelf()) << "it stays a moment";
    Run(0.4);
    EXPECT_FALSE(Guns().LockedNote->Object().ActiveSelf()) << "then goes";
    // An unlocked entry's press chooses it and shows no note.
    Press("gun-item-0");
    EXPECT_FALSE(Guns().LockedNote->Object().ActiveSelf());
    // A note still showing when the screen closes is gone at its next opening.
    Press("gun-item-2");
    Press("gun-close");
    Press("guns");
    EXPECT_FALSE(Guns().LockedNote->Object().ActiveSelf());
}

TEST_F(GunScreenTest, ChoosingAGunShowsItsDetailsAndClosingGoesBackToTheStart) {
    OpenWith(0, 0, 6);
    // A direct call chooses gun 2 although displayed level 6 is below its unlock level 9. A press
    // on the entry would be ignored here, so Press cannot replace this call.
    Guns().ClickGunItem(2);
    EXPECT_EQ(Guns()._weaponId, 2);
    EXPECT_EQ(Guns().GunNameText->text, "Titan Cannon");
    EXPECT_EQ(Guns().GunImage->sprite, "gun2_big");
    Press("gun-close");
    EXPECT_FALSE(Guns().Object().ActiveInHierarchy());
    EXPECT_TRUE(UI().startUI->Object().ActiveInHierarchy());
    // Shown again, the screen refreshes the chosen gun.
    Press("guns");
    EXPECT_EQ(Guns().GunNameText->text, "Titan Cannon");
}

TEST_F(GunScreenTest, AnUnknownGunIsOneLineAndNothingIsArmed) {
    // OpenWith does not write this key, so the value survives until the game is loaded.
    Store().SetInt("WeaponId", 7); // nothing writes it; a hand-edited store might
    OpenWith(100000);
    // The unknown id is kept as it is, not replaced by gun 0. Choosing a known gun later brings
    // the details and the upgrade back.
    EXPECT_EQ(Guns()._weaponId, 7);
    EXPECT_FALSE(Guns().CanClickUpgrade);
    EXPECT_TRUE(log->Contains("gun screen: no gun 7 in the catalogue", LogLevel::Error));
    Press("gun-upgrade");
    EXPECT_EQ(Data().CoinFloat, 100000);
    Press("gun-item-0");
    EXPECT_EQ(Guns().GunNameText->text, "Scout Rifle");
    EXPECT_TRUE(Guns().CanClickUpgrade);
}

TEST_F(GunScreenTest, AStandWithoutAModelForItsGunShowsNoneAndSaysSo) {
    LoadGame();
    GunBar& bar = *Level().gunBars.front();
    bar.GunId = 5;
    // Init may be run again on a stand already set up; it picks the model anew from the current
    // GunId. Id 5 has none, so all models end up hidden.
    bar.Init();
    for (const auto& model : bar.GunPrefab)
        EXPECT_FALSE(model->ActiveSelf());
    EXPECT_TRUE(log->Contains("no model for gun 5", LogLevel::Error));
}

TEST_F(GunScreenTest, AStandShowsOnlyTheModelOfItsGun) {
    LoadGame();
    ASSERT_FALSE(Level().gunBars.empty());
    for (int id = 0; id < 3; ++id) {
        GunBar& bar = *Level().gunBars.front();
        bar.GunId = id;
        bar.Init();
        ASSERT_EQ(bar.GunPrefab.size(), 3u);
        // A model's index is its gun id. Going through the ids on one stand also shows that Init
        // hides the model chosen before.
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(bar.GunPrefab[static_cast<size_t>(m)]->ActiveSelf(), m == id) << id << " " << m;
    }
}

TEST_F(GunScreenTest, EachGunModelHasAShapeOfItsOwn) {
    LoadGame();
    // A shape: the meshes of a model's parts with their places and sizes.
    using Shape = std::vector<std::string>;
    // Turns each part into a line with its name, local position and local scale, rounded to two
    // decimals. Rotation and material are left out, so guns that differ only in those count as the
    // same shape.
    const auto shapeOf = [](const SceneObject& root) {
        Shape shape;
        for (const MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true)) {
            if (r->Object().Name() == "Flash") continue; // the muzzle flash is the same on every gun
            const Vec3 p = r->Object().LocalPosition();
            const Vec3 s = r->Object().LocalScale();
            char part[160];
            std::snprintf(part, sizeof part, "%s %.2f %.2f %.2f %.2f %.2f %.2f", r->Object().Name().c_str(),
                          p.x, p.y, p.z, s.x, s.y, s.z);
            shape.emplace_back(part);
        }
        // Sorting makes the result independent of the order of the parts in the tree.
        std::sort(shape.begin(), shape.end());
        return shape;
    };
    std::vector<Shape> shapes;
    for (const Weapon& weapon : Data().WeaponInfoList->weapons) {
        SCOPED_TRACE(weapon.Prefab);
        SceneObject* model = ContentTemplate(*world, weapon.Prefab);
        ASSERT_NE(model, nullptr);
        shapes.push_back(shapeOf(*model));
        EXPECT_GE(shapes.back().size(), 4u) << "more than a barrel and a grip";
    }
    // Starting j at i + 1 takes each pair once: for three guns 0-1, 0-2 and 1-2.
    for (size_t i = 0; i < shapes.size(); ++i)
        for (size_t j = i + 1; j < shapes.size(); ++j)
            EXPECT_NE(shapes[i], shapes[j]) << "guns " << i << " and " << j;
    // The stand shows each gun's own model too.
    GunBar& bar = *Level().gunBars.front();
    ASSERT_EQ(bar.GunPrefab.size(), shapes.size());
    std::vector<Shape> standShapes;
    for (const auto& model : bar.GunPrefab)
        standShapes.push_back(shapeOf(*model));
    // The stand's models are compared with each other, not with the catalogue's shapes collected
    // above.
    for (size_t i = 0; i < standShapes.size(); ++i)
        for (size_t j = i + 1; j < standShapes.size(); ++j)
            EXPECT_NE(standShapes[i], standShapes[j]);
}

} // namespace
