#include "PhysicsTestKit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;
using namespace physics_kit;

namespace {

class TriggerContactTest : public testing_support::WorldTest {};

/// Moves its object by a fixed velocity, per frame or per physics step: with
/// its rigid body's MovePosition (swept) when it has one, else by Translate.
class Mover : public Component {
    GIANTS_COMPONENT(Mover)
public:
    Vec3 velocity{0.0f};
    // Chooses which of the two callbacks moves the object. The other one does nothing, so the
    // movement is not applied twice.
    bool inPhysicsStep = true;
    void OnPhysicsStep() override {
        if (inPhysicsStep) Move();
    }
    void OnFrame() override {
        if (!inPhysicsStep) Move();
    }

private:
    void Move() {
        const Vec3 delta = velocity * GetWorld().Time().DeltaTime();
        // MovePosition takes a target place, not an offset, so the current position is added.
        // Translate takes the offset itself.
        if (auto* body = GetComponent<Rigidbody>())
            body->MovePosition(Object().Position() + delta);
        else
            Object().Translate(delta);
    }
};

/// Deactivates its own object at its first contact (a bullet returning to its pool).
class RecycleOnContact : public Component {
    GIANTS_COMPONENT(RecycleOnContact)
public:
    int contacts = 0;
    // Deactivates the object while the step's contacts are still being handed out, so contacts
    // still waiting for it have to be dropped.
    void OnTriggerEnter(Collider&) override {
        ++contacts;
        Object().SetActive(false);
    }
};

TEST_F(TriggerContactTest, EnterIsReportedOnceToEveryComponentOfBothObjectsAndAgainAfterSeparation) {
    SceneObject& bag = Box(*world, "Bag", {0, 0, 0}, {1, 1, 1}, 0, true, "GunBag");
    // Two recorders on one object show that each component is told, not just the first one found.
    auto& bagA = bag.AddComponent<ContactRecorder>();
    auto& bagB = bag.AddComponent<ContactRecorder>();
    SceneObject& player = Sphere(*world, "Player", {5, 0, 0}, 0.5f);
    auto& playerRec = player.AddComponent<ContactRecorder>();
    Step(10);
    EXPECT_TRUE(bagA.others.empty());

    // The bag's face is at 0.5 and the sphere reaches back to 0.1, an overlap of 0.4. Ten steps
    // follow, yet one entry is expected, because staying inside is not reported again.
    player.SetPosition({0.6f, 0, 0}); // overlapping
    Step(10);
    EXPECT_EQ(bagA.others, (std::vector<std::string>{"Player"}));
    EXPECT_EQ(bagB.others, (std::vector<std::string>{"Player"}));
    EXPECT_EQ(playerRec.others, (std::vector<std::string>{"Bag"}));
    EXPECT_EQ(playerRec.otherTags, (std::vector<std::string>{"GunBag"}));

    player.SetPosition({0.4f, 0.1f, 0}); // still overlapping, moved
    Step(10);
    EXPECT_EQ(playerRec.others.size(), 1u);

    player.SetPosition({5, 0, 0}); // apart
    // These steps let the physics see the two apart and end the overlap. The next move then counts
    // as a new one.
    Step(3);
    player.SetPosition({0.2f, 0, 0}); // again
    Step(3);
    EXPECT_EQ(playerRec.others, (std::vector<std::string>{"Bag", "Bag"}));
    EXPECT_EQ(bagA.others.size(), 2u);
    // The pair is tracked once, however many components on either side are told about it.
    EXPECT_EQ(PhysicsSystem::Of(*world).TrackedOverlapCount(), 1);
}

TEST_F(TriggerContactTest, NearlyTouchingIsNotTouching) {
    // Gaps below the simulation's contact margins must not count as overlaps.
    struct Case {
        float gap;
        bool contact;
    };
    // Both shapes reach 0.5 towards the zone, whose face is at 0.5, so a centre at 1 + gap leaves
    // exactly that gap. The last case overlaps by 0.01 and must count, which keeps the limit tight
    // from both sides.
    for (Case c : {Case{0.2f, false}, Case{0.03f, false}, Case{0.005f, false}, Case{-0.01f, true}}) {
        for (bool sphere : {true, false}) {
            World w;
            SceneObject& zone = Box(w, "Zone", {0, 0, 0}, {1, 1, 1}, 0, true);
            auto& rec = zone.AddComponent<ContactRecorder>();
            if (sphere) {
                Sphere(w, "Near", {1.0f + c.gap, 0, 0}, 0.5f);
            } else {
                // Shifted by 0.3 in y so that the faces are not aligned. The gap along x stays the
                // same.
                Box(w, "Near", {1.0f + c.gap, 0.3f, 0}, {1, 1, 1});
            }
            StepFrames(w, 5);
            EXPECT_EQ(rec.others.size(), c.contact ? 1u : 0u) << "gap " << c.gap << " sphere " << sphere;
        }
    }
}

TEST_F(TriggerContactTest, OnlyPairsWithATriggerReport) {
    struct Case {
        bool aTrigger, bTrigger;
        size_t expected;
    };
    // The four combinations of the flags. With two triggers each side still gets one report, not
    // one per trigger.
    for (Case c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 1}, Case{true, true, 1}}) {
        World w;
        // The boxes overlap by half a unit and have no rigid bodies, so nothing pushes them apart
        // while the frames run.
        SceneObject& a = Box(w, "A", {0, 0, 0}, {1, 1, 1}, 0, c.aTrigger);
        SceneObject& b = Box(w, "B", {0.5f, 0, 0}, {1, 1, 1}, 0, c.bTrigger);
        auto& ra = a.AddComponent<ContactRecorder>();
        auto& rb = b.AddComponent<ContactRecorder>();
        StepFrames(w, 5);
        EXPECT_EQ(ra.others.size(), c.expected) << c.aTrigger << c.bTrigger;
        // The side that is not a trigger hears of the contact just as the trigger does.
        EXPECT_EQ(rb.others.size(), c.expected) << c.aTrigger << c.bTrigger;
    }
}

TEST_F(TriggerContactTest, AColliderWhollyInsideATriggerOverlapsIt) {
    // Deep inside, no surface touches: the overlap must still be seen, for every shape.
    for (int kind = 0; kind < 4; ++kind) {
        World w;
        // The zone reaches 5 units each way and the small shape sits at (1, 1, 1), far from every
        // face.
        SceneObject& zone = Box(w, "Zone", {0, 0, 0}, {10, 10, 10}, 0, true);
        auto& rec = zone.AddComponent<ContactRecorder>();
        SceneObject& o = w.CreateObject("Inside");
        o.SetPosition({1, 1, 1});
        // One shape per value of `kind`. The loop's limit has to grow with this list, or a new
        // shape would not be tested.
        if (kind == 0) o.AddComponent<SphereCollider>().radius = 0.2f;
        if (kind == 1) o.AddComponent<BoxCollider>().size = Vec3(0.3f);
        if (kind == 2) o.AddComponent<CapsuleCollider>();
        if (kind == 3) o.AddComponent<CharacterController>();
        StepFrames(w, 5);
        EXPECT_EQ(rec.others, (std::vector<std::string>{"Inside"})) << "shape " << kind;
    }
    // The reverse arrangement: the trigger is a sphere and the box lies inside it, well away from
    // its surface.
    SceneObject& ball = Sphere(*world, "Ball", {0, 0, 0}, 5.0f, true);
    auto& rec = ball.AddComponent<ContactRecorder>();
    Box(*world, "Crate", {1, 0, 0}, Vec3(0.5f));
    Step(5);
    EXPECT_EQ(rec.others, (std::vector<std::string>{"Crate"}));
}

TEST_F(TriggerContactTest, CollidersOfOneObjectNeverTouchEachOther) {
    SceneObject& o = Box(*world, "Both", {0, 0, 0}, {1, 1, 1}, 0, true);
    // The sphere shares its centre with the trigger box, so the two would report each other if
    // they sat on different objects.
    o.AddComponent<SphereCollider>();
    auto& rec = o.AddComponent<ContactRecorder>();
    Step(5);
    EXPECT_TRUE(rec.others.empty());
}

TEST_F(TriggerContactTest, DisabledCollidersMakeNoContacts) {
    SceneObject& zone = Box(*world, "Zone", {0, 0, 0}, {2, 2, 2}, 0, true);
    auto& rec = zone.AddComponent<ContactRecorder>();
    SceneObject& visitor = Sphere(*world, "Visitor", {0, 0, 0}, 0.5f);
    // Disabled before the first step, so the collider has had no chance to make a contact.
    visitor.GetComponent<SphereCollider>()->SetEnabled(false);
    Step(5);
    EXPECT_TRUE(rec.others.empty());
    visitor.GetComponent<SphereCollider>()->SetEnabled(true);
    Step(5);
    EXPECT_EQ(rec.others.size(), 1u);
    // Leaving by deactivation and coming back counts as a new overlap.
    visitor.SetActive(false);
    // The steps while it is inactive end the old overlap. The visitor has not moved, yet its
    // return is reported as a second contact.
    Step(5);
    visitor.SetActive(true);
    Step(5);
    EXPECT_EQ(rec.others.size(), 2u);
}

// A disabled collider keeps its solid in the simulation (a pooled bullet
// given back), parked: while it waits, no ray (the engine's casts or a raw
// Bullet cast), sweep or trigger sees it, wherever its object is moved; taken
// again it is seen where its object is then, with nothing made anew; and it
// leaves the simulation when destroyed.
TEST_F(TriggerContactTest, AParkedColliderIsSeenByNothingAndComesBackWhereItsObjectIs) {
    PhysicsSystem& physics = PhysicsSystem::Of(*world);
    SceneObject& zone = Box(*world, "Zone", {0, 0, 0}, {2, 2, 2}, 0, true);
    auto& zoneHears = zone.AddComponent<ContactRecorder>();
    SceneObject& bullet = Sphere(*world, "Bullet", {0, 0, 10}, 0.5f, true);
    auto& bulletHears = bullet.AddComponent<ContactRecorder>();
    const Ray alongX{{-20, 0, 10}, {1, 0, 0}};
    const Ray throughZone{{-20, 0, 0}, {1, 0, 0}};
    const auto hitName = [&](const Ray& ray) {
        RaycastHit hit;
        return physics.Raycast(ray, 100, kAllLayers, &hit) ? hit.collider->Object().Name() : std::string();
    };
    Step(2);
    ASSERT_EQ(hitName(alongX), "Bullet");
    const int inside = physics.NativeObjectCount();

    struct Way {
        const char* name;
        std::function<void(bool)> enable;
    };
    const Way ways[] = {
        {"object deactivated", [&](bool on) { bullet.SetActive(on); }},
        {"collider disabled", [&](bool on) { bullet.GetComponent<SphereCollider>()->SetEnabled(on); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        zoneHears.others.clear();
        bulletHears.others.clear();
        bullet.SetPosition({0, 0, 10});
        way.enable(true);
        Step(2);
        way.enable(false);
        EXPECT_EQ(physics.NativeObjectCount(), inside) << "the solid stays";
        EXPECT_EQ(physics.ParkedColliderCount(), 1);
        EXPECT_EQ(physics.ColliderCount(), 1);
        EXPECT_EQ(hitName(alongX), "");
        EXPECT_LT(physics.RaycastNative(alongX, 100), 0.0f) << "not even a raw cast sees it";
        // Moved into the trigger while parked, and stepped there: no contact, no hit.
        bullet.SetPosition({0, 0, 0});
        Step(5);
        EXPECT_TRUE(zoneHears.others.empty());
        EXPECT_TRUE(bulletHears.others.empty());
        EXPECT_EQ(hitName(throughZone), "Zone");
        // Taken again where it is now: seen there at once, one contact each.
        way.enable(true);
        EXPECT_EQ(physics.ParkedColliderCount(), 0);
        EXPECT_EQ(physics.NativeObjectCount(), inside);
        EXPECT_EQ(hitName(throughZone), "Zone"); // the zone's face is nearer along the ray
        EXPECT_EQ(hitName(alongX), "");
        Step(2);
        EXPECT_EQ(zoneHears.others, std::vector<std::string>{"Bullet"});
        EXPECT_EQ(bulletHears.others, std::vector<std::string>{"Zone"});
    }
    // Destroyed while parked, it leaves the simulation.
    bullet.SetActive(false);
    world->Destroy(bullet);
    Step(1);
    EXPECT_EQ(physics.ParkedColliderCount(), 0);
    EXPECT_EQ(physics.NativeObjectCount(), inside - 1);
    EXPECT_EQ(hitName(throughZone), "Zone");
}

// Only so many disabled colliders stay parked; the rest leave the
// simulation, and every one of them still comes back when enabled. A world
// torn down with parked colliders frees them all (the asan build checks).
TEST_F(TriggerContactTest, ManyDisabledCollidersComeBackWhetherParkedOrNot) {
    PhysicsSystem& physics = PhysicsSystem::Of(*world);
    std::vector<SceneObject*> pool;
    for (int i = 0; i < 300; ++i)
        pool.push_back(&Sphere(*world, "P" + std::to_string(i), {static_cast<float>(i) * 2.0f, 0, 0}, 0.5f));
    Step(1);
    const int inside = physics.NativeObjectCount();
    for (SceneObject* o : pool)
        o->SetActive(false);
    EXPECT_EQ(physics.ParkedColliderCount(), 256);
    EXPECT_EQ(physics.NativeObjectCount(), inside - (300 - 256));
    EXPECT_EQ(physics.ColliderCount(), 0);
    for (SceneObject* o : pool)
        o->SetActive(true);
    EXPECT_EQ(physics.ParkedColliderCount(), 0);
    EXPECT_EQ(physics.ColliderCount(), 300);
    for (int i = 0; i < 300; i += 37) {
        RaycastHit hit;
        ASSERT_TRUE(
            physics.Raycast({{static_cast<float>(i) * 2.0f, 10, 0}, {0, -1, 0}}, 20, kAllLayers, &hit));
        EXPECT_EQ(hit.collider->Object().Name(), "P" + std::to_string(i));
    }
    for (int i = 0; i < 100; ++i)
        pool[static_cast<size_t>(i)]->SetActive(false);
    EXPECT_EQ(physics.ParkedColliderCount(), 100);
    auto other = std::make_unique<World>();
    for (int i = 0; i < 10; ++i)
        Sphere(*other, "Q", {0, 0, 0}, 0.5f).SetActive(false);
    EXPECT_EQ(PhysicsSystem::Of(*other).ParkedColliderCount(), 10);
    other.reset();
}

TEST_F(TriggerContactTest, FastBulletNeverPassesThroughAThinCollider) {
    // A 0.2-unit bullet (a kinematic body moved with MovePosition) at 100
    // units/s towards a 1-unit-thick wall, at 30 frames per second, moved per
    // step or per frame, from several offsets so the wall falls between
    // sampled positions.
    // The game's bullet is a 0.1 m trigger sphere: that case too.
    struct Case {
        bool inPhysicsStep;
        bool bulletIsTrigger;
        // Shifts the sampled places along the path. From 0.81, steps of 2 units put the bullet at
        // 18.81 and 20.81, on either side of the wall between 19.5 and 20.5, so only a sweep can
        // find it.
        float startZ;
        bool sphere = false;
    };
    std::vector<Case> cases;
    for (bool step : {true, false})
        for (bool bulletTrigger : {true, false})
            for (float z : {0.0f, 0.37f, 0.81f, 1.5f}) {
                cases.push_back({step, bulletTrigger, z});
                // The sphere is added just for the trigger variants, which makes 16 box cases and
                // 8 sphere cases.
                if (bulletTrigger) cases.push_back({step, bulletTrigger, z, true});
            }
    for (const Case& c : cases) {
        World w;
        // The wall's trigger flag is the opposite of the bullet's, so exactly one of the pair is a
        // trigger and a report is due in every case.
        SceneObject& wall = Box(w, "Wall", {0, 0, 20}, {4, 4, 1}, 11, !c.bulletIsTrigger, "Wall");
        auto& wallRec = wall.AddComponent<ContactRecorder>();
        SceneObject& bullet = c.sphere ? Sphere(w, "Bullet", {0, 0, c.startZ}, 0.1f, true)
                                       : Box(w, "Bullet", {0, 0, c.startZ}, Vec3(0.2f), 0, c.bulletIsTrigger);
        bullet.AddComponent<Rigidbody>().isKinematic = true;
        auto& rec = bullet.AddComponent<ContactRecorder>();
        auto& mover = bullet.AddComponent<Mover>();
        mover.velocity = {0, 0, 100};
        mover.inPhysicsStep = c.inPhysicsStep;
        // Each frame moves the bullet by 100 / 30 = 3.3 units, more than three times the wall's
        // thickness.
        StepFrames(w, 30, 1.0f / 30.0f); // one second: far past the wall
        // Makes sure the bullet really flew past the wall, as a bullet stuck at it could also
        // report one contact. A failure here ends the whole test, including the cases still to
        // come.
        ASSERT_GT(bullet.Position().z, 40.0f);
        // Comparing the whole list also catches a sweep that reports the same wall twice.
        EXPECT_EQ(rec.others, (std::vector<std::string>{"Wall"}))
            << "step " << c.inPhysicsStep << " trigger bullet " << c.bulletIsTrigger << " z " << c.startZ
            << (c.sphere ? " sphere" : " box");
        EXPECT_EQ(wallRec.others.size(), 1u);
    }
}

TEST_F(TriggerContactTest, TeleportsTouchNothingOnTheWayAndMotionTouchesEverything) {
    // A 0.1 m sphere at the origin, a trigger at (50, 0, 0) between it and
    // (100, 0, 0): only motion (MovePosition, a controller move) may touch it
    // on the way; setting a transform is a teleport.
    struct Case {
        const char* name;
        // May be null when a case needs no preparation. The loop checks for that before calling
        // it.
        std::function<void(SceneObject& ball, SceneObject& holder)> setup; // before the first steps
        std::function<void(SceneObject& ball, SceneObject& holder)> move;
        bool contact;
    };
    const Vec3 far(100, 0, 0);
    const Case cases[] = {
        {"SetPosition", nullptr, [&](SceneObject& b, SceneObject&) { b.SetPosition(far); }, false},
        {"SetLocalPosition", nullptr, [&](SceneObject& b, SceneObject&) { b.SetLocalPosition(far); }, false},
        {"SetPositionAndRotation", nullptr,
         [&](SceneObject& b, SceneObject&) {
             b.SetPositionAndRotation(far, EulerToQuat({0, 90, 0}));
         },
         false},
        {"parent set by code", [](SceneObject& b, SceneObject& h) { b.SetParent(&h); },
         [&](SceneObject&, SceneObject& h) { h.SetPosition(far); }, false},
        {"re-parented far away", nullptr,
         [&](SceneObject& b, SceneObject& h) {
             h.SetPosition(far);
             // With `false` the ball keeps its local place, so it jumps to x = 100 together with
             // its new parent instead of staying at the origin.
             b.SetParent(&h, false);
         },
         false},
        {"SetPosition of a kinematic body",
         [](SceneObject& b, SceneObject&) { b.AddComponent<Rigidbody>().isKinematic = true; },
         [&](SceneObject& b, SceneObject&) { b.SetPosition(far); }, false},
        {"SetPosition of a dynamic body",
         [](SceneObject& b, SceneObject&) { b.AddComponent<Rigidbody>().useGravity = false; },
         [&](SceneObject& b, SceneObject&) { b.SetPosition(far); }, false},
        {"SetPosition onto the trigger", nullptr,
         [](SceneObject& b, SceneObject&) {
             // A teleport skips what lies between, but the place where it ends is still tested for
             // overlaps.
             b.SetPosition({50, 0, 0});
         },
         true},
        {"taken again at a muzzle past it, then moved on",
         [](SceneObject& b, SceneObject&) { b.AddComponent<Rigidbody>().isKinematic = true; },
         [&](SceneObject& b, SceneObject&) {
             // The trigger ends at x = 50.5. The sweep must start from 60, the place just set;
             // starting from the last simulated place at the origin would hit the trigger.
             b.SetPosition({60, 0, 0});
             b.GetComponent<Rigidbody>()->MovePosition(far);
         },
         false},
        {"MovePosition of a kinematic body",
         [](SceneObject& b, SceneObject&) { b.AddComponent<Rigidbody>().isKinematic = true; },
         [&](SceneObject& b, SceneObject&) { b.GetComponent<Rigidbody>()->MovePosition(far); }, true},
        {"MovePosition of a dynamic body",
         [](SceneObject& b, SceneObject&) { b.AddComponent<Rigidbody>().useGravity = false; },
         [&](SceneObject& b, SceneObject&) { b.GetComponent<Rigidbody>()->MovePosition(far); }, true},
        {"MovePosition of the parent's body",
         [](SceneObject& b, SceneObject& h) {
             // The ball has a collider but no body of its own. It has to be swept along with the
             // body of its parent.
             b.SetParent(&h);
             h.AddComponent<Rigidbody>().isKinematic = true;
         },
         [&](SceneObject&, SceneObject& h) { h.GetComponent<Rigidbody>()->MovePosition(far); }, true},
        {"controller move",
         [](SceneObject& b, SceneObject&) {
             // With the sphere disabled, a contact can come only from the controller's capsule.
             b.GetComponent<SphereCollider>()->SetEnabled(false); // the capsule alone
             b.AddComponent<CharacterController>().radius = 0.1f;
         },
         [&](SceneObject& b, SceneObject&) { b.GetComponent<CharacterController>()->Move(far); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world = std::make_unique<World>();
        SceneObject& trigger = Box(*world, "Trigger", {50, 0, 0}, {1, 4, 4}, 0, true);
        auto& rec = trigger.AddComponent<ContactRecorder>();
        SceneObject& holder = world->CreateObject("Holder");
        SceneObject& ball = Sphere(*world, "Ball", {0, 0, 0}, 0.1f);
        if (c.setup) c.setup(ball, holder);
        // Lets the physics see the ball at the origin first. Without a known old place, the
        // teleport cases could not show that no sweep starts from it.
        Step(3);
        c.move(ball, holder);
        Step(3);
        // The case's name selects the expected place here, so renaming that case means changing
        // this string as well.
        EXPECT_NEAR(ball.Position().x, std::string(c.name) == "SetPosition onto the trigger" ? 50.0f : 100.0f,
                    1e-3f);
        EXPECT_EQ(rec.others.size(), c.contact ? 1u : 0u);
    }
}

TEST_F(TriggerContactTest, PlacedCopiesAndReactivatedObjectsDoNotSweepFromWhereTheyWere) {
    SceneObject& wall = Box(*world, "Wall", {0, 0, 20}, {4, 4, 1}, 0, true);
    auto& rec = wall.AddComponent<ContactRecorder>();
    SceneObject& tpl = world->CreateTemplate("Bullet");
    tpl.AddComponent<SphereCollider>().radius = 0.1f;
    // The copy appears beyond the wall while its template is at the origin. Sweeping from the
    // template's place would cross the wall.
    world->Instantiate(tpl, {0, 0, 40}, IdentityQuat());
    Step(3);
    SceneObject& pooled = Sphere(*world, "Pooled", {0, 0, 0}, 0.1f);
    // The ball is simulated at the origin first, so there is an old place from which a wrong sweep
    // could start.
    Step(3);
    // Deactivating, moving and reactivating happen with no step in between, so the physics has to
    // forget the old place through these calls alone.
    pooled.SetActive(false);
    pooled.SetPosition({0, 0, 40}); // back in the pool, handed out beyond the wall
    pooled.SetActive(true);
    Step(3);
    EXPECT_TRUE(rec.others.empty());
}

TEST_F(TriggerContactTest, ContactsOfAColliderTakenAwayByAnEarlierHandlerAreDropped) {
    // The bullet overlaps a giant and a wall at once; it recycles itself at
    // its first contact, so it must not hear (or cause) the second one.
    SceneObject& giant = Box(*world, "Giant", {0, 0, 0}, {1, 1, 1}, 9, false, "Giants");
    SceneObject& wall = Box(*world, "Wall", {0.6f, 0, 0}, {1, 1, 1}, 11, false, "Wall");
    auto& giantRec = giant.AddComponent<ContactRecorder>();
    auto& wallRec = wall.AddComponent<ContactRecorder>();
    // The bullet spans x from 0.1 to 0.5, inside the giant's -0.5 to 0.5 and the wall's 0.1 to
    // 1.1. The giant and the wall overlap too, but both are solid, so that pair reports nothing.
    SceneObject& bullet = Sphere(*world, "Bullet", {0.3f, 0, 0}, 0.2f, true);
    auto& recycle = bullet.AddComponent<RecycleOnContact>();
    Step(3);
    EXPECT_EQ(recycle.contacts, 1);
    // The sum is compared because it does not matter which of the two is reported first. The
    // dropped contact must be missing on the other object's side as well.
    EXPECT_EQ(giantRec.others.size() + wallRec.others.size(), 1u) << "one contact, both sides of it";
    EXPECT_FALSE(bullet.ActiveSelf());
}

/// Destroys its own object at its first contact; counts into the test's
/// variables, which outlive the component.
class DestroyOnContact : public Component {
    GIANTS_COMPONENT(DestroyOnContact)
public:
    // Both pointers must be set before the first contact, because the handler writes through them.
    int* contacts = nullptr;
    int* contactsWhileDestroyed = nullptr;
    void OnTriggerEnter(Collider&) override {
        ++*contacts;
        // Tested before Destroy is called, so the first contact finds the object still alive and
        // only later ones are counted here.
        if (Object().IsDestroyed()) ++*contactsWhileDestroyed;
        GetWorld().Destroy(Object());
    }
};

TEST_F(TriggerContactTest, ADestroyedColliderKeepsItsContactsUntilTheFrameEnds) {
    // Destruction is deferred: the second contact of the step still comes,
    // and the handler can tell by IsDestroyed(). After the frame it is gone.
    Box(*world, "Giant", {0, 0, 0}, {1, 1, 1}, 9, false, "Giants");
    Box(*world, "Wall", {0.6f, 0, 0}, {1, 1, 1}, 11, false, "Wall");
    SceneObject& bullet = Sphere(*world, "Bullet", {0.3f, 0, 0}, 0.2f, true);
    int contacts = 0, whileDestroyed = 0;
    auto& handler = bullet.AddComponent<DestroyOnContact>();
    handler.contacts = &contacts;
    handler.contactsWhileDestroyed = &whileDestroyed;
    // Stops after the first step that brings a contact, so the totals below belong to that one
    // step.
    for (int i = 0; i < 5 && contacts == 0; ++i)
        Step();
    EXPECT_EQ(contacts, 2);
    // Of the two contacts the first asks for the destruction and the second finds it already
    // requested, which gives 1.
    EXPECT_EQ(whileDestroyed, 1);
    // The giant's and the wall's colliders are the two that remain.
    EXPECT_EQ(PhysicsSystem::Of(*world).ColliderCount(), 2) << "the bullet left at the end of that frame";
}

TEST_F(TriggerContactTest, CharacterControllerAndRigidBodyCollidersReportContacts) {
    SceneObject& bag = Box(*world, "Bag", {3, 1, 0}, {1, 2, 1}, 0, true, "GunBag");
    auto& bagRec = bag.AddComponent<ContactRecorder>();
    SceneObject& player = world->CreateObject("Player");
    player.SetPosition({0, 0, 0});
    auto& cc = player.AddComponent<CharacterController>();
    cc.center = {0, 1, 0};
    auto& playerRec = player.AddComponent<ContactRecorder>();
    for (int i = 0; i < 30; ++i) {
        // Thirty moves of 0.1 take the player to about x = 3, the middle of the bag, which begins
        // at 2.5. A blocked controller would stop before that.
        cc.Move({0.1f, 0, 0});
        Step();
    }
    EXPECT_GT(player.Position().x, 2.5f) << "a trigger does not block the controller";
    EXPECT_EQ(bagRec.others, (std::vector<std::string>{"Player"}));
    // The player has a controller and no other collider or body, so the controller's own capsule
    // must take part in contacts.
    EXPECT_EQ(playerRec.otherTags, (std::vector<std::string>{"GunBag"}));

    // A falling body's collider reaches a trigger below it.
    SceneObject& zone = Box(*world, "Zone", {10, -5, 0}, {4, 1, 4}, 0, true);
    auto& zoneRec = zone.AddComponent<ContactRecorder>();
    SceneObject& crate = Box(*world, "Crate", {10, 0, 0}, {1, 1, 1});
    crate.AddComponent<Rigidbody>();
    RunFor(*world, 2.0);
    // The zone's bottom is at -5.5, so below -6 the whole unit crate has fallen through it.
    EXPECT_LT(crate.Position().y, -6.0f) << "triggers do not hold bodies up";
    // Falling right through the zone counts as one overlap and gives a single report.
    EXPECT_EQ(zoneRec.others, (std::vector<std::string>{"Crate"}));
}

// A collider on a child of an object with a body is part of that body: its contacts also reach the
// components of the object carrying the body, once each, and not those of objects in between.
TEST_F(TriggerContactTest, AChildCollidersContactsAlsoReachTheObjectCarryingItsBodyOnceEach) {
    SceneObject& giant = world->CreateObject("Giant");
    giant.SetPosition({0, 0, 0});
    giant.AddComponent<Rigidbody>().isKinematic = true;
    auto& giantRec = giant.AddComponent<ContactRecorder>();
    SceneObject& arm = world->CreateObject("Arm");
    arm.SetParent(&giant, false);
    auto& armRec = arm.AddComponent<ContactRecorder>();
    SceneObject& point = Sphere(*world, "Point", {0, 0, 0}, 0.5f, true);
    point.SetParent(&arm, false);
    point.SetLocalPosition({0, 2, 0});
    auto& pointRec = point.AddComponent<ContactRecorder>();
    // A child with a body of its own carries its own colliders.
    SceneObject& shield = world->CreateObject("Shield");
    shield.SetParent(&giant, false);
    shield.SetLocalPosition({0, -5, 0});
    shield.AddComponent<Rigidbody>().isKinematic = true;
    auto& shieldRec = shield.AddComponent<ContactRecorder>();
    SceneObject& plate = Box(*world, "Plate", {0, 0, 0}, {1, 1, 1}, 0, true);
    plate.SetParent(&shield, false);
    plate.SetLocalPosition({0, 0, 0});

    SceneObject& bullet = Sphere(*world, "Bullet", {10, 2, 0}, 0.2f, true);
    auto& bulletRec = bullet.AddComponent<ContactRecorder>();
    Step(3);
    bullet.SetPosition({0, 2, 0}); // into the point
    Step(3);
    EXPECT_EQ(pointRec.others, (std::vector<std::string>{"Bullet"}));
    EXPECT_EQ(giantRec.others, (std::vector<std::string>{"Bullet"})) << "the body's object hears it too";
    EXPECT_TRUE(armRec.others.empty()) << "an object in between carries no body";
    EXPECT_EQ(bulletRec.others, (std::vector<std::string>{"Point"})) << "the bullet hears the collider once";
    EXPECT_TRUE(shieldRec.others.empty());

    bullet.SetPosition({0, -5, 0}); // into the plate, on a body of its own
    Step(3);
    EXPECT_EQ(shieldRec.others, (std::vector<std::string>{"Bullet"}));
    EXPECT_EQ(giantRec.others.size(), 1u) << "the outer body does not carry the plate";
    EXPECT_EQ(bulletRec.others, (std::vector<std::string>{"Point", "Plate"}));

    // A disabled body carries nothing.
    giant.GetComponent<Rigidbody>()->SetEnabled(false);
    bullet.SetPosition({10, 2, 0});
    Step(3);
    bullet.SetPosition({0, 2, 0});
    Step(3);
    EXPECT_EQ(pointRec.others.size(), 2u);
    EXPECT_EQ(giantRec.others.size(), 1u);
}

// When the body's object is itself one side of the contact, its components hear it once, about the
// other side.
TEST_F(TriggerContactTest, TheBodysObjectHearsAContactWithItsOwnChildOnce) {
    SceneObject& body = Sphere(*world, "Body", {0, 0, 0}, 1.0f, true);
    body.AddComponent<Rigidbody>().isKinematic = true;
    auto& bodyRec = body.AddComponent<ContactRecorder>();
    SceneObject& child = world->CreateObject("Child");
    child.SetParent(&body, false);
    child.SetLocalPosition({5, 0, 0});
    child.AddComponent<BoxCollider>();
    auto& childRec = child.AddComponent<ContactRecorder>();
    Step(3);
    child.SetLocalPosition({0.5f, 0, 0});
    Step(3);
    EXPECT_EQ(bodyRec.others, (std::vector<std::string>{"Child"}));
    EXPECT_EQ(childRec.others, (std::vector<std::string>{"Body"}));
}

} // namespace
