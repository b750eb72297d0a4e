// Bullets: the launch, flight at Speed, contact by tag (giants, buildings and
// walls end the flight and call their callback; other colliders do not), a
// giant found on an ancestor, and the trail that goes with the bullet.

#include "game/combat/Bullet.h"
#include "game/combat/Giants.h"
#include "game/combat/ObjectPool.h"
#include "tests/game/combat/CombatFixture.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

#include <atomic>
#include <string>

using namespace giants;

namespace {

using platform::Vec3;

// Launches a Bullet in a stepped physics world and checks its flight, its contacts and its return
// to the pool. A test calls MakeBullet first, since Launch works through the pointer stored there,
// then places tagged boxes on the z axis, launches from the origin towards z = 100 and steps the
// world. The callbacks count into the fixture, so a test that launches more than once has to clear
// the counters itself.
class BulletTest : public combat_testing::CombatTest {
protected:
    platform::SceneObject& MakeBullet() {
        // The pool counts by object name, so a fresh name for each bullet keeps one test's returns
        // out of another's count.
        static std::atomic<int> n{0};
        platform::SceneObject& b = world->CreateObject("TestBullet-" + std::to_string(n++));
        b.SetLayer(2);
        b.AddComponent<platform::SphereCollider>().isTrigger = true;
        b.GetComponent<platform::SphereCollider>()->radius = 0.1f;
        auto& rb = b.AddComponent<platform::Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
        tail = &world->CreateObject("Tail", &b);
        // Tail and bullet both start inactive, so finding them active later proves that the launch
        // switched them on.
        tail->SetActive(false);
        bullet = &b.AddComponent<Bullet>();
        bullet->TailTran = tail;
        b.SetActive(false);
        return b;
    }
    platform::SceneObject& Block(const std::string& name, const char* tag, float z) {
        platform::SceneObject& o = world->CreateObject(name);
        o.SetTag(tag);
        o.SetPosition({0, 0, z});
        // The box is 0.2 thick, while a bullet at 100 per second covers about 1.67 units in 1/60
        // s: one step is longer than the box is deep.
        o.AddComponent<platform::BoxCollider>().size = {4, 4, 0.2f};
        return o;
    }
    void Launch() {
        bullet->SetBulletLaunch(
            {0, 0, 100}, {0, 0, 0}, [this](Giants* g) { ++giantCalls, lastGiant = g; },
            [this] { ++buildCalls; });
    }

    Bullet* bullet = nullptr;
    platform::SceneObject* tail = nullptr;
    int giantCalls = 0, buildCalls = 0;
    Giants* lastGiant = nullptr;
};

TEST_F(BulletTest, ALaunchPlacesTurnsAndShowsTheBulletWhichFliesAtItsSpeed) {
    platform::SceneObject& b = MakeBullet();
    bullet->SetBulletLaunch({10, 0, 0}, {1, 2, 3}, nullptr, nullptr);
    EXPECT_TRUE(b.ActiveSelf());
    EXPECT_TRUE(tail->ActiveSelf());
    EXPECT_EQ(b.Position(), Vec3(1, 2, 3));
    const Vec3 f = b.Forward();
    // The first argument is the target and the second the start: (10, 0, 0) - (1, 2, 3) = (9, -2,
    // -3). A dot product of 1 means the two directions agree.
    EXPECT_NEAR(glm::dot(f, platform::Normalized(Vec3(9, -2, -3))), 1.0f, 1e-5f);
    Step(30, 1.0f / 60.0f);
    EXPECT_NEAR(platform::Distance(b.Position(), Vec3(1, 2, 3)), 30 * bullet->Speed / 60.0f, 0.01f);
}

TEST_F(BulletTest, ContactsByTag) {
    struct Case {
        const char* tag;
        int giantCalls, buildCalls;
        bool flying;
    };
    const Case cases[] = {
        {"Giants", 1, 0, false},  {"Build", 0, 1, false}, {"Wall", 0, 1, false},
        {"Untagged", 0, 0, true}, {"GunBag", 0, 0, true},
    };
    for (const Case& c : cases) {
        platform::SceneObject& b = MakeBullet();
        platform::SceneObject& block = Block(std::string("Block-") + c.tag, c.tag, 20);
        // The counters belong to the fixture and would otherwise carry over from the previous
        // case.
        giantCalls = buildCalls = 0;
        Launch();
        Step(30, 1.0f / 60.0f); // 50 units at 100 per second
        EXPECT_EQ(giantCalls, c.giantCalls) << c.tag;
        EXPECT_EQ(buildCalls, c.buildCalls) << c.tag;
        EXPECT_EQ(b.ActiveSelf(), c.flying) << c.tag;
        EXPECT_EQ(tail->ActiveSelf(), c.flying) << c.tag;
        if (!c.flying) {
            // The box is centred on 20 and free flight would reach 50, so a position below 22
            // shows that the bullet ended at the box.
            EXPECT_LT(b.Position().z, 22.0f) << c.tag;
        }
        // A block left at z = 20 would stand in the next bullet's way.
        world->Destroy(b);
        world->Destroy(block);
        Step(1);
    }
}

TEST_F(BulletTest, ABulletPassesAnUntaggedColliderAndStillHitsTheGiantBehindIt) {
    MakeBullet();
    Block("Crate", "Untagged", 10);
    platform::SceneObject& g = Block("Giant", "Giants", 30);
    Giants& giant = g.AddComponent<Giants>();
    // Disabling the giant keeps its own behaviour out of the test; the contact still has to find
    // the disabled component.
    giant.SetEnabled(false);
    Launch();
    Step(40, 1.0f / 60.0f);
    EXPECT_EQ(giantCalls, 1);
    EXPECT_EQ(lastGiant, &giant);
}

TEST_F(BulletTest, TheGiantOfAContactIsFoundOnAnAncestor) {
    MakeBullet();
    platform::SceneObject& root = world->CreateObject("GiantRoot");
    Giants& giant = root.AddComponent<Giants>();
    giant.SetEnabled(false);
    // The tag and the collider sit on the arm and the Giants component on the root, so a lookup on
    // the touched object alone would find no giant.
    platform::SceneObject& arm = Block("Arm", "Giants", 15);
    arm.SetParent(&root);
    Launch();
    Step(30, 1.0f / 60.0f);
    EXPECT_EQ(giantCalls, 1);
    EXPECT_EQ(lastGiant, &giant);
}

TEST_F(BulletTest, AContactReturnsTheBulletToThePoolAndCallsItsCallbackOnce) {
    platform::SceneObject& b = MakeBullet();
    Block("Wall", "Wall", 10);
    // The walls fill z 9.9 to 10.1 and 10.0 to 10.2. They overlap, so the bullet can meet both at
    // once and must still report one contact.
    Block("Wall2", "Wall", 10.1f);
    Launch();
    Step(20, 1.0f / 60.0f);
    EXPECT_EQ(buildCalls, 1);
    EXPECT_EQ(ObjectPool::GetInstance().PooledCount(b.Name()), 1);
    // The callback is emptied after use, so a reused bullet cannot call the previous launch's
    // action.
    EXPECT_FALSE(bullet->TriggerBuildAction);
}

} // namespace
