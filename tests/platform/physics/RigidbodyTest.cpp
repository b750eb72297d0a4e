/*
 * Checks how a rigid body reacts to forces, explosions, gravity, contacts, teleports, switching
 * off and copying. Each test builds a small scene, adds a Rigidbody, advances the world by frames
 * or steps where time must pass, and compares velocity or position with values worked out by hand.
 * Impulses change the velocity within the call, while continuous forces wait for the next physics
 * step, so the order of pushing, stepping and reading matters. Tests that loop over cases build a
 * fresh World for each case, so no body or velocity carries over.
 */
#include "PhysicsTestKit.h"

#include <functional>

using namespace platform;
using namespace physics_kit;

namespace {

class RigidbodyTest : public testing_support::WorldTest {
protected:
    /// A unit crate (box of 1) with a body of mass `mass`, no gravity.
    Rigidbody& Crate(const Vec3& pos, float mass = 1.0f) {
        // Built in the fixture's own world. Tests that need a separate World per case create their
        // crate by hand instead.
        SceneObject& o = Box(*world, "Crate", pos, {1, 1, 1});
        auto& rb = o.AddComponent<Rigidbody>();
        rb.mass = mass;
        rb.useGravity = false;
        return rb;
    }
};

TEST_F(RigidbodyTest, ExplosionFallsOffLinearlyToTheNearestPointOfTheBody) {
    // Crate centred at x = 5.5: its nearest point to the origin is 5 away.
    struct Case {
        float radius;
        // Strength × (1 - distance / radius) / mass, with the distance taken to the nearest point
        // of the box, not to its centre.
        float expectedSpeed; // impulse mode, mass 2, strength 100
    };
    // At radius 20 the factor is 1 - 5/20 = 0.75, giving 100 × 0.75 / 2 = 37.5. At radius 4 the
    // same formula would turn negative, so the last case makes sure the result stops at zero and
    // does not pull the crate inwards.
    const Case cases[] = {
        {5.0f, 0.0f},          // the nearest point lies exactly at the radius
        {10.0f, 50.0f * 0.5f}, // mid radius: half strength
        {20.0f, 50.0f * 0.75f},
        {4.0f, 0.0f}, // outside
    };
    for (const Case& c : cases) {
        World w;
        SceneObject& o = Box(w, "Crate", {5.5f, 0, 0}, {1, 1, 1});
        auto& rb = o.AddComponent<Rigidbody>();
        rb.mass = 2.0f;
        rb.useGravity = false;
        // Impulse mode changes the velocity inside the call, so the speed can be read without
        // running a step.
        rb.AddExplosionForce(100.0f, {0, 0, 0}, c.radius, 0.0f, ForceMode::Impulse);
        EXPECT_NEAR(glm::length(rb.velocity), c.expectedSpeed, 1e-3f) << "radius " << c.radius;
        // With no upward modifier the whole speed must lie along +x, so x equals the length and
        // its sign shows the direction. At zero speed there is no direction to check.
        if (c.expectedSpeed > 0.0f) {
            EXPECT_NEAR(rb.velocity.x, c.expectedSpeed, 1e-3f) << "pushed away";
        }
    }

    // A body around the centre gets the full strength.
    Rigidbody& around = Crate({0.2f, 0, 0}, 2.0f);
    // The crate spans x from -0.3 to 0.7 and so contains the explosion's centre: distance 0,
    // factor 1, 100 / 2 = 50. Only the length is checked here, not the direction.
    around.AddExplosionForce(100.0f, {0, 0, 0}, 10.0f, 0.0f, ForceMode::Impulse);
    EXPECT_NEAR(glm::length(around.velocity), 50.0f, 1e-3f);
}

TEST_F(RigidbodyTest, UpwardsModifierLowersTheCentreSoTheBodyIsThrownUp) {
    Rigidbody& rb = Crate({4.5f, 0, 0}, 1.0f);
    // The modifier moves the centre down to (0, -4.5, 0) for the direction only. The falloff still
    // uses the original centre: measured from the lowered one, the nearest point would be about
    // 5.66 away and the speed about 2.9 instead of 5.
    rb.AddExplosionForce(10.0f, {0, 0, 0}, 8.0f, 4.5f, ForceMode::Impulse);
    // Nearest point 4 away: half strength (5), along (4.5, 4.5, 0) normalised.
    EXPECT_NEAR(glm::length(rb.velocity), 5.0f, 1e-3f);
    EXPECT_NEAR(rb.velocity.x, rb.velocity.y, 1e-3f);
    // Equal x and y would also hold for a push down and to the left, so the sign is checked too.
    EXPECT_GT(rb.velocity.y, 0.0f);
}

TEST_F(RigidbodyTest, ContinuousForceActsAtTheNextStepAndImpulseAtOnce) {
    Rigidbody& rb = Crate({0, 0, 0}, 15.0f);
    rb.AddForce({0, 0, 300}); // continuous: 300 / 15 × 0.02 = 0.4
    // No step has run yet: the force is only stored, and the velocity must not change before the
    // step uses it.
    EXPECT_EQ(rb.velocity, Vec3(0.0f));
    EXPECT_EQ(rb.PendingForce(), Vec3(0, 0, 300));
    world->Frame(0.02f);
    EXPECT_NEAR(rb.velocity.z, 0.4f, 1e-4f);
    EXPECT_EQ(rb.PendingForce(), Vec3(0.0f));
    // The step before this one cleared the pending force, so a second frame without a new AddForce
    // must leave the velocity at 0.4.
    world->Frame(0.02f);
    EXPECT_NEAR(rb.velocity.z, 0.4f, 1e-4f) << "a force acts for one step only";

    rb.AddForce({0, 0, 30}, ForceMode::Impulse); // 30 / 15 = 2
    EXPECT_NEAR(rb.velocity.z, 2.4f, 1e-4f);
    // VelocityChange ignores the mass: 1 is added as it is, although the body weighs 15.
    rb.AddForce({0, 0, 1}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb.velocity.z, 3.4f, 1e-4f);
    // Acceleration also ignores the mass but waits for the step like a force, so the speed goes
    // from 3.4 to 3.6 during the next frame.
    rb.AddForce({0, 0, 10}, ForceMode::Acceleration); // 10 × 0.02
    const float z = rb.Object().Position().z;
    world->Frame(0.02f);
    EXPECT_NEAR(rb.velocity.z, 3.6f, 1e-4f);
    // The step updates the velocity first and then moves the body with it: 3.6 × 0.02 = 0.072.
    // Moving with the old 3.4 would give 0.068, which is outside the tolerance.
    EXPECT_NEAR(rb.Object().Position().z - z, 3.6f * 0.02f, 1e-3f) << "the body moves its object";
}

TEST_F(RigidbodyTest, GravityFlagAndGroundContact) {
    // The box is 1 high and centred at -0.5, so its top is at y = 0 and a unit crate lying on it
    // has its centre at 0.5.
    Box(*world, "Ground", {0, -0.5f, 0}, {20, 1, 20});
    Rigidbody& falling = Crate({0, 5, 0});
    falling.useGravity = true;
    // The control body: same height, gravity off and no ground contact, so any change in its
    // height would come from the simulation itself.
    Rigidbody& floating = Crate({5, 5, 0});
    RunFor(*world, 3.0);
    EXPECT_NEAR(falling.Object().Position().y, 0.5f, 0.05f) << "lands and rests on the ground";
    EXPECT_NEAR(floating.Object().Position().y, 5.0f, 1e-4f);
    // Lying still on the ground does not take a body out of the simulation.
    EXPECT_TRUE(falling.IsSimulated());
}

TEST_F(RigidbodyTest, ABodyIsMadeOfTheCollidersOnItsObjectAndItsChildren) {
    // Each case: where the solid colliders of a falling body sit. The body
    // must land on the ground with its lowest solid on it.
    struct Case {
        const char* name;
        // Runs before the Rigidbody is added, so the body finds the whole collider hierarchy
        // already in place.
        std::function<void(SceneObject& body)> build;
        // Equals the distance from the object's origin down to the bottom of its lowest solid
        // collider, because the ground's top is at 0.
        float restingY; // of the body's object
    };
    // Captures `this` rather than a World, so that `world` is looked up at each call. The loop
    // below replaces the world for every case, and a reference taken here would point to a
    // destroyed one.
    auto child = [this](SceneObject& parent, const char* name, const Vec3& local, const Vec3& size) {
        SceneObject& c = world->CreateObject(name, &parent);
        c.SetLocalPosition(local);
        c.AddComponent<BoxCollider>().size = size;
        return &c;
    };
    const Case cases[] = {
        {"on its own object", [](SceneObject& b) { b.AddComponent<BoxCollider>(); }, 0.5f},
        {"on a child",
         [&](SceneObject& b) {
             child(b, "Shell", {0, 0, 0}, {1, 1, 1});
         },
         0.5f},
        {"on a child below the object",
         [&](SceneObject& b) {
             child(b, "Feet", {0, -1, 0}, {1, 1, 1});
         },
         1.5f},
        {"on a grandchild",
         [&](SceneObject& b) {
             SceneObject& mid = world->CreateObject("Mid", &b);
             child(mid, "Shell", {0, 0, 0}, {2, 2, 2});
         },
         1.0f},
        {"on the object and a child",
         [&](SceneObject& b) {
             b.AddComponent<BoxCollider>();
             // The leg is 2 high and centred 1.5 below the object, so its bottom is at -1.5 - 1 =
             // -2.5 and the object rests at 2.5.
             child(b, "Leg", {0, -1.5f, 0}, {1, 2, 1});
         },
         2.5f},
        {"a trigger child does not hold it up",
         [&](SceneObject& b) {
             b.AddComponent<BoxCollider>();
             SceneObject* zone = child(b, "Zone", {0, -3, 0}, {4, 1, 4});
             // If the zone were solid, its bottom at -3.5 would keep the object up at 3.5 instead
             // of 0.5.
             zone->GetComponent<BoxCollider>()->isTrigger = true;
         },
         0.5f},
        {"a child with a body of its own is not part of it",
         [&](SceneObject& b) {
             b.AddComponent<BoxCollider>();
             SceneObject* other = child(b, "Other", {3, -1, 0}, {1, 1, 1});
             // Its box reaches 1.5 below the parent. Counted as part of the falling body it would
             // meet the ground first, so resting at 0.5 shows that a nested body keeps its
             // colliders to itself.
             other->AddComponent<Rigidbody>().isKinematic = true;
         },
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the world destroys the previous case's objects, so no reference to them may be
        // kept across iterations.
        world = std::make_unique<World>();
        Box(*world, "Ground", {0, -0.5f, 0}, {40, 1, 40});
        SceneObject& body = world->CreateObject("Body");
        body.SetPosition({0, 6, 0});
        c.build(body);
        auto& rb = body.AddComponent<Rigidbody>();
        RunFor(*world, 3.0);
        EXPECT_NEAR(body.Position().y, c.restingY, 0.06f);
        EXPECT_TRUE(rb.IsSimulated());
    }
}

TEST_F(RigidbodyTest, ExplosionsReachTheCollidersOfTheBodysChildren) {
    // The nearest point and the centre of the body include its child's box.
    SceneObject& body = world->CreateObject("Body");
    body.SetPosition({0, 0, 0});
    SceneObject& shell = world->CreateObject("Shell", &body);
    shell.SetLocalPosition({4, 0, 0});
    // The object itself has no collider. The child's box spans x from 3 to 5, which gives the
    // centre 4 and the nearest point 5 expected below.
    shell.AddComponent<BoxCollider>().size = {2, 2, 2};
    auto& rb = body.AddComponent<Rigidbody>();
    rb.useGravity = false;
    EXPECT_NEAR(rb.WorldCenter().x, 4.0f, 1e-4f);
    EXPECT_NEAR(rb.ClosestPoint({10, 0, 0}).x, 5.0f, 1e-4f);
    // The factor is 1 - 5/10 = 0.5, and 100 × 0.5 = 50 is the speed only because a new body has
    // mass 1.
    rb.AddExplosionForce(100.0f, {10, 0, 0}, 10.0f, 0.0f, ForceMode::Impulse);
    EXPECT_NEAR(rb.velocity.x, -50.0f, 1e-3f) << "5 of 10 from the nearest point, pushed away";
}

TEST_F(RigidbodyTest, SmallFastBodiesNeverPassThroughSolidColliders) {
    // A 0.1 m ball thrown at a 1 m box (faces at z 9.5 and 10.5) from 24
    // start offsets, so the box falls anywhere between two steps' places.
    struct Case {
        float speed;
        bool sphere; // else a 0.2 m cube
    };
    // With steps of 0.02 s a speed of 100 covers 2 units per step and 300 covers 6, so testing
    // positions alone could miss the 1-unit box entirely.
    for (Case c : {Case{50, true}, Case{100, true}, Case{100, false}, Case{300, true}}) {
        int crossed = 0;
        for (int k = 0; k < 24; ++k) {
            World w;
            Box(w, "Wall", {0, 0, 10}, {1, 1, 1});
            SceneObject& ball = c.sphere ? Sphere(w, "Ball", {0, 0, 0.04f * static_cast<float>(k)}, 0.1f)
                                         : Box(w, "Ball", {0, 0, 0.04f * static_cast<float>(k)}, Vec3(0.2f));
            auto& rb = ball.AddComponent<Rigidbody>();
            rb.useGravity = false;
            rb.mass = 0.05f;
            rb.velocity = {0, 0, c.speed};
            RunFor(w, 1.0);
            // The centre of a body stopped by the near face stays below 9.5, so this counts bodies
            // that ended up inside the box as well as those beyond it.
            crossed += ball.Position().z > 9.5f ? 1 : 0;
        }
        EXPECT_EQ(crossed, 0) << "speed " << c.speed << (c.sphere ? " sphere" : " cube");
    }
    // A big slow body is not slowed or stopped by the continuous test.
    Box(*world, "Ground", {0, -0.5f, 0}, {40, 1, 40});
    // The crate's bottom is 0.1 above the ground, so friction plays no part and 2 units/s for one
    // second must give x = 2.
    SceneObject& crate = Box(*world, "Crate", {0, 0.6f, 0}, {1, 1, 1});
    auto& rb = crate.AddComponent<Rigidbody>();
    rb.useGravity = false;
    rb.velocity = {2, 0, 0};
    RunFor(*world, 1.0);
    EXPECT_NEAR(crate.Position().x, 2.0f, 0.05f);
}

TEST_F(RigidbodyTest, DebrisThrownByAnExplosionStaysInsideThinWalls) {
    // A building's debris: 27 cubes of 0.3 m in a room with a 0.2 m floor,
    // walls and roof, blown up from just below their middle (strength 1500,
    // radius 10, upward modifier 10, a continuous force).
    Box(*world, "Floor", {0, -0.1f, 0}, {12, 0.2f, 12});
    Box(*world, "Roof", {0, 6.1f, 0}, {12, 0.2f, 12});
    Box(*world, "WallE", {6.1f, 3, 0}, {0.2f, 6, 12});
    Box(*world, "WallW", {-6.1f, 3, 0}, {0.2f, 6, 12});
    Box(*world, "WallN", {0, 3, 6.1f}, {12, 6, 0.2f});
    Box(*world, "WallS", {0, 3, -6.1f}, {12, 6, 0.2f});
    std::vector<Rigidbody*> debris;
    for (int i = 0; i < 27; ++i) {
        // The index is split into x, y and z places: i = 14 gives 2, 1 and 1, so the position is
        // (0.4, 0.55, 0). Places are 0.4 apart for cubes of 0.3, which leaves gaps of 0.1 and puts
        // the lowest layer exactly on the floor.
        SceneObject& cube =
            Box(*world, "Cube",
                {-0.4f + 0.4f * (i % 3), 0.15f + 0.4f * ((i / 3) % 3), -0.4f + 0.4f * (i / 9)}, Vec3(0.3f));
        debris.push_back(&cube.AddComponent<Rigidbody>());
    }
    Step(2);
    // Near the centre the force gives about 1500 × 0.02 = 30 units/s, or 0.6 per step, three times
    // the thickness of the walls.
    for (Rigidbody* rb : debris)
        rb->AddExplosionForce(1500.0f, {0.1f, 0.3f, 0.05f}, 10.0f, 10.0f);
    RunFor(*world, 4.0);
    int escaped = 0;
    for (Rigidbody* rb : debris) {
        const Vec3 p = rb->Object().Position();
        escaped += (p.y < 0.0f || p.y > 6.0f || std::abs(p.x) > 6.0f || std::abs(p.z) > 6.0f) ? 1 : 0;
    }
    EXPECT_EQ(escaped, 0);
}

TEST_F(RigidbodyTest, KinematicBodiesIgnoreForcesAndStayWithTheirObject) {
    Rigidbody& rb = Crate({0, 0, 0});
    rb.isKinematic = true;
    // Gravity is switched on to show that being kinematic overrides it, just as it overrides the
    // three pushes below.
    rb.useGravity = true;
    rb.AddForce({0, 100, 0});
    rb.AddForce({0, 100, 0}, ForceMode::Impulse);
    rb.AddExplosionForce(1000, {0, -1, 0}, 10, 0, ForceMode::Impulse);
    Step(30);
    EXPECT_EQ(rb.velocity, Vec3(0.0f));
    EXPECT_EQ(rb.Object().Position(), Vec3(0.0f));
    EXPECT_FALSE(rb.IsSimulated());
    // A kinematic body follows its object: the steps after this must not pull the object back to
    // where the body was.
    rb.Object().SetPosition({3, 0, 0});
    Step(3);
    EXPECT_EQ(rb.Object().Position(), Vec3(3, 0, 0));
}

TEST_F(RigidbodyTest, KnockBackHandsTheCharacterToTheBodyAndBack) {
    Box(*world, "Ground", {0, -0.5f, 0}, {200, 1, 200});
    SceneObject& player = world->CreateObject("Player");
    player.SetPosition({0, 0.02f, 0});
    auto& cc = player.AddComponent<CharacterController>();
    cc.center = {0, 1, 0};
    auto& box = player.AddComponent<BoxCollider>();
    box.center = {0, 1, 0};
    box.size = {1, 2, 1};
    // The controller and the box take turns: the box stays disabled while the controller moves the
    // player and is enabled for the time the body is simulated.
    box.SetEnabled(false);
    auto& rb = player.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    rb.useGravity = false;

    for (int i = 0; i < 10; ++i) {
        cc.Move({0.1f, 0, 0});
        Step();
    }
    EXPECT_NEAR(player.Position().x, 1.0f, 1e-3f) << "the controller moves the object";
    EXPECT_FALSE(rb.IsSimulated());

    // The trample: a body with gravity, a box, no controller, an explosion.
    rb.useGravity = true;
    // Must come before the explosion, since a kinematic body ignores forces.
    rb.isKinematic = false;
    rb.mass = 15.0f;
    box.SetEnabled(true);
    cc.SetEnabled(false);
    const Vec3 smoke = player.Position() + Vec3(-3, 0, 0);
    // The box's near side is 2.5 from the smoke, so the factor is 1 - 2.5/20 = 0.875 and the speed
    // after one step is about 20000 × 0.875 / 15 × 0.02 = 23 units/s. The modifier of 8 turns most
    // of it upwards.
    rb.AddExplosionForce(20000.0f, smoke, 20.0f, 8.0f);
    Step();
    EXPECT_TRUE(rb.IsSimulated());
    EXPECT_GT(rb.velocity.x, 1.0f) << "thrown away from the smoke";
    EXPECT_GT(rb.velocity.y, 1.0f) << "and upwards";
    RunFor(*world, 6.0);
    const Vec3 landed = player.Position();
    EXPECT_GT(landed.x, 3.0f);
    // The limits are loose because the body may land tipped over: lying on its side, the 1-wide
    // box puts the object's origin at 0.5 instead of 0.
    EXPECT_LT(landed.y, 1.5f) << "fell back to the ground";
    EXPECT_GT(landed.y, -0.5f) << "and stayed on it";

    // Back to kinematic: the object stays where the body left it and the
    // controller moves it from there.
    rb.isKinematic = true;
    box.SetEnabled(false);
    // The simulated body may have turned the object, so the player is set upright before the
    // controller takes over.
    player.SetRotation(IdentityQuat());
    cc.SetEnabled(true);
    Step();
    EXPECT_FALSE(rb.IsSimulated());
    const Vec3 from = player.Position();
    for (int i = 0; i < 10; ++i) {
        cc.Move({0, 0, 0.1f});
        Step();
    }
    EXPECT_NEAR(player.Position().z - from.z, 1.0f, 0.05f);
    // The throw was along x and the walk is along z, so any speed left over from the body would
    // show up here.
    EXPECT_NEAR(player.Position().x, from.x, 0.05f);
}

TEST_F(RigidbodyTest, MovedByCodeWhileSimulatedJumpsThere) {
    Rigidbody& rb = Crate({0, 0, 0});
    rb.velocity = {1, 0, 0};
    Step(5);
    rb.Object().SetPosition({0, 10, 0});
    // A single step is enough to show both effects: the body starts from the new place, and its
    // kept velocity carries it on by about 0.02 in x.
    Step();
    EXPECT_NEAR(rb.Object().Position().y, 10.0f, 1e-4f);
    EXPECT_GT(rb.Object().Position().x, 0.0f);
    EXPECT_NEAR(rb.velocity.x, 1.0f, 1e-4f);
}

TEST_F(RigidbodyTest, DisabledOrDestroyedBodiesLeaveTheSimulation) {
    PhysicsSystem& physics = PhysicsSystem::Of(*world);
    Rigidbody& rb = Crate({0, 0, 0});
    rb.velocity = {1, 0, 0};
    world->Frame(0.02f);
    const int inside = physics.NativeObjectCount();
    rb.SetEnabled(false);
    // Checked without a step in between: disabling removes the body at once.
    EXPECT_EQ(physics.NativeObjectCount(), inside - 1);
    const Vec3 p = rb.Object().Position();
    Step(5);
    EXPECT_EQ(rb.Object().Position(), p);
    rb.SetEnabled(true);
    Step(5);
    // The velocity survives being disabled, so the crate drifts on without a new push.
    EXPECT_GT(rb.Object().Position().x, p.x);
    world->Destroy(rb.Object());
    Step();
    EXPECT_EQ(physics.NativeObjectCount(), 0);
}

TEST_F(RigidbodyTest, CopiesSimulateOnTheirOwn) {
    SceneObject& tpl = world->CreateTemplate("Debris");
    tpl.AddComponent<BoxCollider>().size = Vec3(0.5f);
    auto& body = tpl.AddComponent<Rigidbody>();
    body.useGravity = false;
    body.velocity = {0, 0, 2};
    SceneObject& a = world->Instantiate(tpl, {0, 0, 0}, IdentityQuat());
    SceneObject& b = world->Instantiate(tpl, {5, 0, 0}, IdentityQuat());
    // Changes this copy alone. The first copy must still move with the template's velocity, which
    // shows that the copies do not share state.
    b.GetComponent<Rigidbody>()->velocity = {0, 0, -2};
    // A frame of 0.1 s holds several physics steps, up to 0.2 units of travel at speed 2, so the
    // limit of 0.1 leaves room.
    world->Frame(0.1f);
    EXPECT_GT(a.Position().z, 0.1f);
    EXPECT_LT(b.Position().z, -0.1f);
    EXPECT_EQ(tpl.LocalPosition(), Vec3(0.0f)) << "the template never moves";
}

} // namespace
