// Solids the simulation cannot take: sizes or scales that are not above 0,
// and solids larger or farther out than 100,000 units. Each is left out of
// the simulation with one error line (no ray, contact, body or controller
// sees it) and joins again once its object is sound. Before, a scale of 1e23
// corrupted the simulation's heap inside its broadphase.

#include "tests/platform/physics/PhysicsTestKit.h"

#include <functional>

using namespace physics_kit;

namespace {

// Puts unsound solids into small scenes, steps the simulation and judges the result from outside:
// by the log lines, by what a ray along Z hits first, by recorded contacts and by where objects
// end up. The fixture adds only the line counter; the world and the log are members it inherits.
// The first two tests run a table of cases, each in a new world with a cleared log, so that counts
// do not carry over. The last one covers rigid bodies, alone and with child colliders. Each change
// is followed by steps before its effect is checked.
class UnsimulableShapeTest : public testing_support::WorldTest {
protected:
    // The quotes around the name are part of the searched text, so a longer name that merely
    // starts the same is not counted. The wording has to match the logged message: if that
    // changes, the count drops to 0 and the tests fail.
    int Lines(const std::string& name) const {
        return log->Count("physics: the collider of \"" + name + "\" cannot be simulated");
    }
};

TEST_F(UnsimulableShapeTest, ATooLargeFlatOrMirroredSolidIsLeftOutWithOneLineUntilItIsSound) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> spoil; ///< applied to "Bad", a unit box trigger at (0, 0, 5)
    };
    // 1e23 is a finite float, but its square, 1e46, is beyond the float maximum of about 3.4e38.
    // 1e9 squared still fits, so those cases need a real range limit, not just a test for
    // infinity.
    const Case cases[] = {
        {"scale 1e23", [](SceneObject& o) { o.SetLocalScale(Vec3(1e23f)); }},
        {"scale 1e9", [](SceneObject& o) { o.SetLocalScale(Vec3(1e9f)); }},
        {"scale -1", [](SceneObject& o) { o.SetLocalScale(Vec3(-1.0f)); }},
        {"scale 0", [](SceneObject& o) { o.SetLocalScale(Vec3(0.0f)); }},
        {"one axis mirrored", [](SceneObject& o) { o.SetLocalScale(Vec3(1.0f, -1.0f, 1.0f)); }},
        {"one axis flat", [](SceneObject& o) { o.SetLocalScale(Vec3(1.0f, 1.0f, 0.0f)); }},
        {"a parent's scale of 1e9",
         [](SceneObject& o) {
             // Relies on "Bad" being parented to "Holder" before this runs. The box's own scale
             // stays 1, so only the combined scale is out of range.
             SceneObject* parent = o.Parent();
             parent->SetLocalScale(Vec3(1e9f));
         }},
        {"size 0", [](SceneObject& o) { o.GetComponent<BoxCollider>()->size = Vec3(1.0f, 0.0f, 1.0f); }},
        {"size -2", [](SceneObject& o) { o.GetComponent<BoxCollider>()->size = Vec3(-2.0f); }},
        {"size 1e23", [](SceneObject& o) { o.GetComponent<BoxCollider>()->size = Vec3(1e23f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world = std::make_unique<World>();
        log->Clear();
        SceneObject& probe = Sphere(*world, "Probe", {0, 0, 0}, 1.0f, true);
        auto& heard = probe.AddComponent<ContactRecorder>();
        Box(*world, "Wall", {0, 0, 10}, {1, 1, 1});
        SceneObject& holder = world->CreateObject("Holder");
        SceneObject& bad = Box(*world, "Bad", {0, 0, 5}, {1, 1, 1}, 0, true);
        bad.SetParent(&holder, false);
        Step(2);
        // The baseline for the case: "Bad" at z = 5 stands in front of "Wall" at z = 10. A later
        // hit on "Wall" therefore means that "Bad" is gone.
        ASSERT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Bad") << "in the world at first";

        // Both passes use the same objects, so the first has to end with everything restored.
        // Clearing the log makes the expected single line count per pass.
        for (bool afterJoining : {true, false}) {
            SCOPED_TRACE(afterJoining ? "spoiled while in the world" : "spoiled before it joins");
            log->Clear();
            heard.others.clear();
            auto* box = bad.GetComponent<BoxCollider>();
            // With the collider disabled during the change, enabling it presents a solid that is
            // already unsound.
            if (!afterJoining) box->SetEnabled(false);
            c.spoil(bad);
            if (!afterJoining) box->SetEnabled(true);
            Step(5);
            EXPECT_EQ(Lines("Bad"), 1) << "one line for the episode";
            EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Wall") << "no ray hits it";
            // The message is evaluated only when the check fails, so others[0] is never read from
            // an empty list.
            EXPECT_TRUE(heard.others.empty()) << "no contact with it: " << heard.others[0];

            // Sound again: back in the world where it stands.
            holder.SetLocalScale(Vec3(1.0f));
            // Scales and size are all reset because each case spoils a different one of them.
            bad.SetLocalScale(Vec3(1.0f));
            box->size = Vec3(1.0f);
            Step(2);
            EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Bad");
            // The log was not cleared since the spoiling, so this shows that recovery adds no
            // second line.
            EXPECT_EQ(Lines("Bad"), 1);
        }
    }
}

TEST_F(UnsimulableShapeTest, EveryKindOfSolidIsChecked) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> add;
    };
    const Case cases[] = {
        {"sphere radius 1e23", [](SceneObject& o) { o.AddComponent<SphereCollider>().radius = 1e23f; }},
        {"sphere radius 0", [](SceneObject& o) { o.AddComponent<SphereCollider>().radius = 0.0f; }},
        {"sphere radius -1", [](SceneObject& o) { o.AddComponent<SphereCollider>().radius = -1.0f; }},
        {"capsule radius 0", [](SceneObject& o) { o.AddComponent<CapsuleCollider>().radius = 0.0f; }},
        {"capsule height -1", [](SceneObject& o) { o.AddComponent<CapsuleCollider>().height = -1.0f; }},
        {"capsule height 1e9", [](SceneObject& o) { o.AddComponent<CapsuleCollider>().height = 1e9f; }},
        {"controller radius 1e23",
         [](SceneObject& o) { o.AddComponent<CharacterController>().radius = 1e23f; }},
        {"a box 1e9 units away",
         [](SceneObject& o) {
             // The box itself is sound here; only its placement is out of range. The ray of length
             // 100 could not reach it anyway, so the log line is the telling check.
             o.SetPosition({0, 0, 1e9f});
             o.AddComponent<BoxCollider>();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world = std::make_unique<World>();
        log->Clear();
        Box(*world, "Wall", {0, 0, 10}, {1, 1, 1});
        SceneObject& bad = world->CreateObject("Bad");
        bad.SetPosition({0, 0, 5});
        c.add(bad);
        Step(5);
        EXPECT_EQ(Lines("Bad"), 1);
        EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Wall");
        // Null for every case but the controller one, which is why the move is checked
        // conditionally.
        if (auto* controller = bad.GetComponent<CharacterController>()) {
            const Vec3 before = bad.Position();
            EXPECT_EQ(controller->Move({0, 0, 1}), kCollidedNone);
            EXPECT_EQ(bad.Position(), before) << "a controller left out does not move";
        }
    }
}

// A body's solid is made of its colliders: a part that cannot be simulated is left out of it, and a
// body too far out is not simulated.
TEST_F(UnsimulableShapeTest, BodiesNeverTakeAPartOrAPlacementTheSimulationCannotHold) {
    // The floor's top is at y = -1 + 0.5 = -0.5, so a box one unit high comes to rest with its
    // centre at y = 0.
    Box(*world, "Floor", {0, -1, 0}, {100, 1, 100});
    SceneObject& falling = world->CreateObject("Falling");
    falling.SetPosition({0, 5, 0});
    auto& rb = falling.AddComponent<Rigidbody>();
    falling.AddComponent<BoxCollider>();
    SceneObject& part = world->CreateObject("Part");
    part.SetParent(&falling, false);
    part.SetLocalScale(Vec3(1e23f));
    part.AddComponent<BoxCollider>();

    SceneObject& mover = world->CreateObject("Mover");
    auto& kinematic = mover.AddComponent<Rigidbody>();
    kinematic.isKinematic = true;
    SceneObject& huge = world->CreateObject("Huge");
    huge.SetParent(&mover, false);
    huge.SetLocalScale(Vec3(1e9f));
    huge.AddComponent<SphereCollider>().isTrigger = true;

    // The mover goes from x = 0 to 99.5 in half-unit moves, so "Huge" is carried along for 200
    // steps and must still log only once.
    for (int i = 0; i < 200; ++i) {
        kinematic.MovePosition({static_cast<float>(i) * 0.5f, 0, 0});
        Step();
    }
    EXPECT_EQ(Lines("Part"), 1);
    EXPECT_EQ(Lines("Huge"), 1);
    EXPECT_NEAR(falling.Position().y, 0.0f, 0.1f) << "fell onto the floor on its sound part";
    EXPECT_TRUE(IsFiniteVec(rb.velocity));

    // Thrown beyond the range: it stops there, once, and nothing reaches the simulation.
    SceneObject& far = world->CreateObject("Far");
    far.SetPosition({2e5f, 0, 0});
    auto& farBody = far.AddComponent<Rigidbody>();
    farBody.useGravity = false;
    far.AddComponent<SphereCollider>();
    Step(10);
    EXPECT_EQ(far.Position(), Vec3(2e5f, 0, 0));
    // A body out of range has its own message, so Lines(), which looks for the collider's, does
    // not apply.
    EXPECT_EQ(log->Count("physics: the rigid body of \"Far\" is"), 1);
}

} // namespace
