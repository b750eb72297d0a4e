// Firing: the cadence of held steps, the pick-up with its 51 shots, the
// critical roll, the ray's targets (a miss returns the bullet at once), a
// giant whose component sits on a parent, and the trample ending the level.

#include "tests/game/combat/PlayerTestFixture.h"

#include "game/combat/Bullet.h"
#include "game/combat/GunBar.h"
#include "game/combat/ObjectPool.h"
#include "game/combat/WeaponGun.h"
#include "game/progress/WeaponInfoList.h"

#include "platform/core/Paths.h"
#include "platform/core/Resources.h"
#include "platform/physics/BoxCollider.h"

#include <cmath>
#include <vector>

using namespace giants;

namespace {

using platform::Vec3;

// Fires a single known gun step by step and checks the cadence, the ammunition, the damage and the
// end of the level. The constructor replaces the shared weapon catalogue with one weapon, Arm
// equips it and holds the pointer, and Frames moves the world on while the tests compare the
// player's counters before and after. Changes to the equipped gun come after Arm, because Arm
// switches to the gun again. Bullets take time to arrive, so tests that compare hits with damage
// release the pointer and run more frames first.
class FireTest : public player_testing::PlayerTest {
protected:
    FireTest() {
        WeaponInfoList list;
        Weapon w;
        w.WeaponId = 0;
        w.WeaponName = "test";
        w.MaxLevel = 10;
        w.Prefab = "gun0";
        list.weapons.push_back(w);
        WeaponItem item;
        // The id matches the weapon above and the gun 0 that Arm equips. With Force 10 and no
        // critical chance a hit takes exactly 10 health, which the damage sums below rely on.
        item.WeaponId = 0;
        item.Force = 10.0f;
        item.AttackTime = 0.5f;
        item.Crit = 0;
        list.weaponItems.push_back(item);
        WeaponInfoList::SetCatalogue(list);
        // This points at the shared catalogue, not at the local list, which is gone when the
        // constructor returns.
        data->WeaponInfoList = &WeaponInfoList::Catalogue();
    }

    WeaponItem& Record() { return *WeaponInfoList::Catalogue().GetWeaponItem(0); }

    /// Equips gun 0 with `bullets` and enters Lens with the pointer held.
    void Arm(int bullets) {
        Frames(1);
        player->SwitchingGun(0);
        // Set after the switch, so this count stands whatever the switch does to it.
        player->BulletsNum = bullets;
        player->SetControlMode(static_cast<int>(ControlMode::Lens));
        // The press comes last, when the gun is in hand and Lens is on, so the hold begins with a
        // player ready to fire.
        Press();
    }

    // Makes a box of any tag on any layer: the layer decides whether the aiming ray can find it,
    // the tag whether the bullet then flies.
    platform::SceneObject& Wall(const std::string& name, Vec3 at, const char* tag, int layer) {
        platform::SceneObject& w = world->CreateObject(name);
        w.SetPosition(at);
        w.SetTag(tag);
        w.SetLayer(layer);
        w.AddComponent<platform::BoxCollider>().size = {20.0f, 20.0f, 1.0f};
        return w;
    }
};

TEST_F(FireTest, HeldStepsFireAt0And26And52AtAnAttackTimeOfHalfASecond) {
    Arm(200);
    std::vector<int> fired;
    // 0.5 s is 25 steps of 0.02 s, plus one, so shots are 26 steps apart. Sixty steps hold the
    // shots at 0, 26 and 52 but not the next one at 78.
    for (int step = 0; step < 60; ++step) {
        const int before = player->ShotsFired();
        Frames(1);
        if (player->ShotsFired() != before) fired.push_back(step - 1); // step 0 is the press's
    }
    EXPECT_EQ(fired, (std::vector<int>{0, 26, 52}));
}

/// The cadence rule: a shot every ceil(AttackTime / 0.02) + 1 steps, one per step at 0 or below.
int RuleSteps(float attackTime) {
    if (attackTime <= 0.0f) return 1;
    // The small subtraction absorbs float error. 0.3f is slightly above 0.3, so its quotient is
    // just over 15 and would round up to 16; with the subtraction it gives 15, and so 16 steps in
    // all. A real excess still counts: 0.021 gives 1.05, rounded up to 2, so 3 steps.
    return static_cast<int>(std::ceil(static_cast<double>(attackTime) / 0.02 - 1e-3)) + 1;
}

TEST_F(FireTest, EveryAttackTimeOfTheCatalogueFiresInTheRulesWholeSteps) {
    // Every attack time a shipped gun reaches through its levels, and the edges.
    std::vector<float> times = {0.0f, -0.1f, 0.2f, 0.28f, 0.3f, 0.4f, 0.45f, 0.5f, 0.02f, 0.021f};
    const auto text = platform::ReadFile((platform::Paths::AssetsDir() / "game/weapons.json").string());
    ASSERT_TRUE(text);
    // The shipped list is parsed into a local and supplies attack times alone; the gun being fired
    // is still the one from the fixture's catalogue.
    const WeaponInfoList shipped = WeaponInfoList::FromJson(*text, "game/weapons.json");
    // An empty list would leave just the hand-picked times and the test would pass without trying
    // a shipped gun.
    ASSERT_FALSE(shipped.weapons.empty());
    // Level 0 has the default time and each further level takes addAttackTime off, so a weapon
    // with MaxLevel 10 is tried at levels 0 to 9.
    for (const Weapon& w : shipped.weapons)
        for (int level = 0; level < w.MaxLevel; ++level)
            times.push_back(w.defaultAttackTime - w.addAttackTime * static_cast<float>(level));
    for (float t : times) {
        SCOPED_TRACE(t);
        // A thousand bullets outlast the 120 steps even at one shot per step, so running dry
        // cannot end the series early.
        Arm(1000);
        player->gun->AttackTime = t;
        std::vector<int> fired;
        for (int step = 0; step < 120; ++step) {
            const int before = player->ShotsFired();
            Frames(1);
            if (player->ShotsFired() != before) fired.push_back(step);
        }
        // Three shots give at least two gaps to compare; with fewer the loop below could pass
        // without checking anything. At 0.5 s the 120 steps have room for more than that.
        ASSERT_GE(fired.size(), 3u);
        // The press fires at once; from then on the gun's own time rules.
        for (size_t i = 1; i < fired.size(); ++i)
            EXPECT_EQ(fired[i] - fired[i - 1], RuleSteps(t));
        // Ends the hold, so the next Arm starts with a new press, whose first shot does not depend
        // on the previous attack time.
        Release();
        Frames(2);
    }
}

TEST_F(FireTest, APickUpShows50FiresFiftyOneAndDropsBackToMove) {
    platform::SceneObject& stand = world->CreateObject("Stand");
    stand.SetTag("GunBag");
    auto& box = stand.AddComponent<platform::BoxCollider>();
    box.isTrigger = true;
    box.size = {2.0f, 2.0f, 2.0f};
    auto& bar = stand.AddComponent<GunBar>();
    bar.GunId = 0;
    // The level lists its stands, and the pick-up has to take this one off the list as well as
    // hide it.
    level->gunBars.emplace_back(&bar);
    Frames(3);
    ASSERT_TRUE(player->gun);
    EXPECT_EQ(player->CMode, ControlMode::Lens);
    EXPECT_EQ(player->gunId, 0);
    EXPECT_EQ(player->BulletsNum, 50);
    EXPECT_EQ(events->bullets, "50");
    EXPECT_FALSE(stand.ActiveSelf());
    EXPECT_TRUE(level->gunBars.empty());
    EXPECT_TRUE(gunHolder->ActiveSelf());
    EXPECT_FLOAT_EQ(player->gun->Force, 10.0f); // the record's stats
    EXPECT_FLOAT_EQ(player->gun->AttackTime, 0.5f);

    player->gun->AttackTime = 0.0f; // one shot per held step
    Press();
    Frames(1);
    int steps = 0;
    // The cap stops the test from hanging if the gun ceases to fire; the assertion after the loop
    // then reports the missing shots.
    while (player->ShotsFired() < 50 && steps++ < 200)
        Frames(1);
    ASSERT_EQ(player->ShotsFired(), 50);
    EXPECT_EQ(events->bullets, "0");
    // The fiftieth shot brings the display to 0 but leaves the gun in hand. The next shot still
    // fires, and it is that one which takes the gun away and returns the player to Move.
    EXPECT_TRUE(player->gun);
    EXPECT_EQ(player->CMode, ControlMode::Lens);
    Frames(1);
    EXPECT_EQ(player->ShotsFired(), 51);
    EXPECT_FALSE(player->gun);
    EXPECT_EQ(player->CMode, ControlMode::Move);
    EXPECT_FALSE(gunHolder->ActiveSelf());
    // The pointer is still held, so the unchanged count shows that holding without a gun fires
    // nothing.
    Frames(5);
    EXPECT_EQ(player->ShotsFired(), 51);
}

TEST_F(FireTest, AStandWithoutAGunBarIsIgnored) {
    platform::SceneObject& stand = world->CreateObject("Stand");
    stand.SetTag("GunBag");
    auto& box = stand.AddComponent<platform::BoxCollider>();
    box.isTrigger = true;
    box.size = {2.0f, 2.0f, 2.0f};
    // The tag and trigger are those of a real stand, so what is missing is the GunBar, and the
    // stand must stay in place.
    Frames(3);
    EXPECT_FALSE(player->gun);
    EXPECT_TRUE(stand.ActiveSelf());
}

TEST_F(FireTest, CriticalChance0NeverDoublesAnd100AlwaysDoes) {
    struct Case {
        int crit;
        float perHit;
    };
    Arm(1000);
    // 0.1 s makes a shot every 6 steps, about 20 in the 120 frames below. Even doubled they take
    // some 400 of the giant's 1000 health, so it survives and each hit does its full damage.
    player->gun->AttackTime = 0.1f;
    Release();
    Frames(2);
    for (const Case c : {Case{0, 10.0f}, Case{100, 20.0f}}) {
        player->gun->Crit = c.crit;
        Giants& giant = AddGiant("Giant" + std::to_string(c.crit), {0.0f, -2.0f, 25.0f}, 1000.0f);
        // The player's counters run on through both cases, so each case works with differences.
        const int hits0 = player->GiantHits(), crits0 = player->CriticalHits();
        Press();
        Frames(120);
        Release();
        // Lets the bullets still in flight land before hits and lost health are compared.
        Frames(60);
        const int hits = player->GiantHits() - hits0;
        ASSERT_GT(hits, 5) << c.crit;
        EXPECT_FLOAT_EQ(1000.0f - giant.totalHealth, c.perHit * static_cast<float>(hits)) << c.crit;
        EXPECT_EQ(player->CriticalHits() - crits0, c.crit == 100 ? hits : 0) << c.crit;
        world->Destroy(giant.Object());
        // Emptied by hand, so that the next case starts with its own giant as the level's sole
        // entry.
        level->giants.clear();
        Frames(1);
    }
}

TEST_F(FireTest, AShotWhoseRayFindsNothingReturnsItsBulletAtOnce) {
    struct Case {
        const char* name;
        const char* tag;
        int layer;
        bool flies;
    };
    const Case cases[] = {
        {"nothing", nullptr, 0, false},
        {"untagged on layer 11", "Untagged", 11, false},
        {"a wall on layer 0", "Wall", 0, false}, // off the aiming ray's layers
        {"a wall", "Wall", 11, true},
        {"a building", "Build", 11, true},
    };
    Arm(100);
    // Bullets and the pool both go by the prefab's name, so one name serves for counting those in
    // flight and those returned.
    const std::string bulletName = player->gun->BulletPrefab->Object().Name();
    const auto flying = [&] {
        int n = 0;
        for (const platform::SceneObject* o : world->Objects())
            if (o->Name() == bulletName && o->ActiveInHierarchy()) ++n;
        return n;
    };
    for (const Case& c : cases) {
        platform::SceneObject* target = c.tag ? &Wall(c.name, {0.0f, 2.0f, 30.0f}, c.tag, c.layer) : nullptr;
        Frames(1);
        ASSERT_EQ(flying(), 0) << c.name;
        const int shots = player->ShotsFired();
        // Called directly, so one shot leaves at a known moment and the checks run before the
        // world moves again.
        player->FireGun();
        EXPECT_EQ(player->ShotsFired(), shots + 1) << c.name; // a miss still counts
        EXPECT_EQ(flying(), c.flies ? 1 : 0) << c.name;
        // The ray does find the untagged box on layer 11, yet that bullet comes back: being hit is
        // not enough, the tag has to be one that a bullet flies to.
        EXPECT_EQ(static_cast<bool>(player->hit.object), c.tag != nullptr && c.layer == 11) << c.name;
        if (!c.flies) {
            EXPECT_GE(ObjectPool::GetInstance().PooledCount(bulletName), 1) << c.name;
        }
        if (target) world->Destroy(*target);
        Frames(200); // every bullet in flight ends (contact or its 3 s timer)
    }
}

TEST_F(FireTest, OnlyHitsThatDamageCountAndThoseOnTheDeadAreCountedApart) {
    Giants& giant = AddGiant("Giant", {0.0f, 0.0f, 25.0f}, 20.0f); // two hits of 10 kill it
    player->targetGiants = platform::Ref<Giants>(&giant);
    Arm(100);
    player->gun->AttackTime = 0.0f; // a shot every step: bullets are in flight when it falls
    Frames(40);
    Release();
    Frames(60);
    EXPECT_EQ(giant.gState, GiantsState::Die);
    // Two hits of 10 use up the 20 health. Bullets that arrive afterwards go to the other counter,
    // so this one stays at 2.
    EXPECT_EQ(player->GiantHits(), 2);
    EXPECT_GT(player->DeadGiantHits(), 0);
    // A shot may count as a hit on the living or on the dead, but not as both.
    EXPECT_LE(player->GiantHits() + player->DeadGiantHits(), player->ShotsFired());
}

TEST_F(FireTest, AGiantWhoseComponentSitsOnAParentIsStillDamaged) {
    Giants& giant = AddGiant("Giant", {0.0f, -50.0f, 25.0f}, 500.0f); // its own collider out of the way
    platform::SceneObject& part = world->CreateObject("Arm", &giant.Object());
    part.SetPosition({0.0f, 2.0f, 25.0f});
    part.SetTag("Giants");
    part.SetLayer(9);
    part.AddComponent<platform::BoxCollider>().size = {4.0f, 4.0f, 2.0f};
    Arm(100);
    player->gun->AttackTime = 0.2f;
    Frames(60);
    Release();
    Frames(30);
    ASSERT_GT(player->GiantHits(), 0);
    // The hits are read from the player rather than assumed: 5 hits would leave 450.
    EXPECT_FLOAT_EQ(giant.totalHealth, 500.0f - 10.0f * static_cast<float>(player->GiantHits()));
}

TEST_F(FireTest, ATrampleOfAFullHundredEndsTheLevel) {
    Giants& giant = AddGiant("Giant", {0.0f, 0.0f, 6.0f}, 100.0f);
    platform::SceneObject& smoke = world->CreateObject("Smoke", &giant.Object());
    giant.EffectSmoke = &smoke;
    // The throw takes its direction from the target giant, so the target is set before the injury.
    player->targetGiants = platform::Ref<Giants>(&giant);
    Frames(1);
    player->CrucialInjury(100);
    // Health of exactly 0 already ends the level; it need not fall below.
    EXPECT_FLOAT_EQ(player->health, 0.0f);
    EXPECT_TRUE(level->Ended());
    EXPECT_EQ(events->ends, 1);
    EXPECT_FALSE(events->victory);
    EXPECT_EQ(events->trampled, std::vector<int>{100});
    EXPECT_TRUE(Set("Die"));
    EXPECT_FALSE(shadow->ActiveSelf());
    // Control of the body passes to physics: the character controller goes off, while the box
    // collider and a dynamic body with gravity take over.
    EXPECT_FALSE(body->GetComponent<platform::CharacterController>()->Enabled());
    EXPECT_TRUE(body->GetComponent<platform::BoxCollider>()->Enabled());
    auto* rb = body->GetComponent<platform::Rigidbody>();
    EXPECT_FALSE(rb->isKinematic);
    EXPECT_TRUE(rb->useGravity);
    EXPECT_FLOAT_EQ(rb->mass, 15.0f);
    // Thrown away from the giant's smoke, then pushed down five times.
    Frames(3);
    // The giant stands at z = 6, so away from it means towards negative z.
    EXPECT_LT(body->Position().z, 0.0f);
    // The routine that pushes the body down is still running after 3 frames and has to have ended
    // after 80 more.
    EXPECT_EQ(player->RoutineCount(), 1);
    Frames(80);
    EXPECT_EQ(player->RoutineCount(), 0);
}

TEST_F(FireTest, AKnockBackWithoutATargetStillDamagesAndFails) {
    // Raised before the first frame, because health is filled from it at the start: 150 - 100
    // leaves 50.
    player->maxHealth = 150.0f;
    Frames(1);
    player->CrucialInjury(100);
    EXPECT_FLOAT_EQ(player->health, 50.0f);
    EXPECT_EQ(events->ends, 0);
    player->CrucialInjury(100);
    // Health is not held at 0: 50 - 100 gives -50. The level ends with this second injury, and
    // once.
    EXPECT_FLOAT_EQ(player->health, -50.0f);
    EXPECT_EQ(events->ends, 1);
}

} // namespace
