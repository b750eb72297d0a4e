#include "PhysicsTestKit.h"

using namespace platform;
using namespace physics_kit;

namespace {

// Ground: the top face at y = 0. The controller's object stands at its feet:
// a capsule of height 2 and radius 0.5 centred 1 above the object.
class CharacterControllerTest : public testing_support::WorldTest {
protected:
    void SetUp() override { Box(*world, "Ground", {0, -0.5f, 0}, {100, 1, 100}); }

    CharacterController& Character(const Vec3& feet) {
        SceneObject& o = world->CreateObject("Character");
        o.SetPosition(feet);
        auto& cc = o.AddComponent<CharacterController>();
        cc.center = {0, 1, 0};
        return cc;
    }
    /// `count` moves of `motion`, one per frame.
    void Walk(CharacterController& cc, const Vec3& motion, int count) {
        for (int i = 0; i < count; ++i) {
            cc.Move(motion);
            Step();
        }
    }
};

TEST_F(CharacterControllerTest, OpenGroundMovesTheFullMotionWithoutFalling) {
    CharacterController& cc = Character({0, 0.02f, 0});
    Walk(cc, {0.1f, 0, 0.05f}, 20);
    const Vec3 p = cc.Object().Position();
    EXPECT_NEAR(p.x, 2.0f, 1e-3f);
    EXPECT_NEAR(p.z, 1.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.08f, 0.05f) << "rests a skin above the ground";
    EXPECT_TRUE(cc.IsGrounded());

    // No gravity of its own: high above the ground a level move keeps the height.
    CharacterController& flyer = Character({20, 10, 0});
    Walk(flyer, {0.1f, 0, 0}, 10);
    EXPECT_NEAR(flyer.Object().Position().y, 10.0f, 1e-4f);
    EXPECT_FALSE(flyer.IsGrounded());
}

TEST_F(CharacterControllerTest, HorizontalMoveKeepsItsHeightAtAnyGapAboveTheFloor) {
    // Gaps below the capsule, in skin widths (0.08): resting on the floor,
    // within the grounding probe (1 to 2 skins) and beyond it.
    for (float skins : {1.0f, 1.25f, 1.5f, 1.9f, 2.5f, 4.0f}) {
        SCOPED_TRACE("gap of " + std::to_string(skins) + " skins");
        const float start = skins * 0.08f;
        CharacterController& cc = Character({skins * 10.0f - 30.0f, start, 0});
        Walk(cc, {0.05f, 0, 0.02f}, 10);
        EXPECT_NEAR(cc.Object().Position().y, start, 1e-4f);
        cc.Move({0.1f, 0, 0}); // the stepped attempt rises and settles back
        EXPECT_NEAR(cc.Object().Position().y, start, 1e-4f);
    }
    // A downward part of the motion still lands it on the floor.
    CharacterController& cc = Character({40, 0.12f, 0});
    cc.Move({0.05f, -0.5f, 0});
    EXPECT_NEAR(cc.Object().Position().y, 0.08f, 1e-3f);
    EXPECT_TRUE(cc.IsGrounded());
}

TEST_F(CharacterControllerTest, ADoorMovedByCodeBlocksTheNextMoveOfTheSameFrame) {
    // The door swings shut after the frame's first query (a ray cast); the
    // character's move in the same frame must stop at it, and once it opens
    // again the next move goes through.
    SceneObject& door = Box(*world, "Door", {2, 1, 10}, {2, 2, 0.2f});
    CharacterController& cc = Character({2, 0.02f, 9});
    Step(2);
    InOneFrame(*world, [&] {
        (void)Physics::Raycast(AlongZ({0, 5, 0}), 100, kAllLayers, nullptr);
        door.SetPosition({2, 1, 9.8f});
        cc.Move({0, 0, 1.0f});
    });
    EXPECT_LE(cc.Object().Position().z, 9.8f - 0.1f - 0.5f + 1e-3f) << "stopped by the closed door";
    InOneFrame(*world, [&] {
        (void)Physics::Raycast(AlongZ({0, 5, 0}), 100, kAllLayers, nullptr);
        door.SetPosition({20, 1, 9.8f});
        cc.Move({0, 0, 1.0f});
    });
    EXPECT_GT(cc.Object().Position().z, 9.7f) << "walks on once it opened";
}

TEST_F(CharacterControllerTest, SlidesAlongAWallItRunsInto) {
    // A wall across X at x = 3 (its face at 2.5); the character runs diagonally into it.
    Box(*world, "Wall", {3, 1, 0}, {1, 4, 40});
    CharacterController& cc = Character({0, 0.02f, 0});
    const Vec3 diagonal = Normalized(Vec3(1, 0, 1)) * 0.2f;
    std::uint32_t flags = 0;
    for (int i = 0; i < 40; ++i) {
        flags |= cc.Move(diagonal);
        Step();
    }
    const Vec3 p = cc.Object().Position();
    EXPECT_LE(p.x, 2.5f - 0.5f + 1e-3f) << "never enters the wall";
    EXPECT_GT(p.x, 1.8f) << "runs up to it";
    EXPECT_GT(p.z, 5.0f) << "slides along it";
    EXPECT_NEAR(p.y, 0.08f, 0.05f) << "sliding neither climbs nor sinks";
    EXPECT_TRUE(flags & kCollidedSides);

    // Straight into the wall: it stops there.
    const Vec3 before = cc.Object().Position();
    Walk(cc, {0.2f, 0, 0}, 10);
    EXPECT_NEAR(cc.Object().Position().x, before.x, 0.05f);
    EXPECT_NEAR(cc.Object().Position().z, before.z, 1e-3f);
}

TEST_F(CharacterControllerTest, ClimbsAStepBelowTheStepOffsetButNotATallerOne) {
    struct Case {
        float stepHeight;
        bool climbs;
    };
    for (Case c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.45f, false}, Case{1.0f, false}}) {
        World w;
        Box(w, "Ground", {0, -0.5f, 0}, {100, 1, 100});
        Box(w, "Step", {5, c.stepHeight * 0.5f, 0}, {4, c.stepHeight, 10});
        SceneObject& o = w.CreateObject("Character");
        o.SetPosition({0, 0.02f, 0});
        auto& cc = o.AddComponent<CharacterController>();
        cc.center = {0, 1, 0};
        cc.stepOffset = 0.3f;
        for (int i = 0; i < 50; ++i) {
            cc.Move({0.1f, 0, 0});
            StepFrames(w, 1);
        }
        const Vec3 p = o.Position();
        if (c.climbs) {
            EXPECT_GT(p.x, 4.0f) << "height " << c.stepHeight;
            EXPECT_NEAR(p.y, c.stepHeight + 0.08f, 0.06f) << "stands on the step, height " << c.stepHeight;
            EXPECT_TRUE(cc.IsGrounded());
        } else {
            EXPECT_LE(p.x, 3.0f - 0.5f + 1e-3f) << "blocked, height " << c.stepHeight;
            EXPECT_NEAR(p.y, 0.08f, 0.06f) << "height " << c.stepHeight;
        }
    }
}

TEST_F(CharacterControllerTest, WalksUpGentleSlopesButNotSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (Case c : {Case{20.0f, true}, Case{35.0f, true}, Case{60.0f, false}}) {
        World w;
        Box(w, "Ground", {0, -0.5f, 0}, {100, 1, 100});
        // A long plank tilted about Z, rising towards +X from x = 3.
        SceneObject& ramp = Box(w, "Ramp", {0, 0, 0}, {20, 0.2f, 10});
        const float a = glm::radians(c.degrees);
        ramp.SetEulerAngles({0, 0, c.degrees});
        ramp.SetPosition({3.0f + 10.0f * std::cos(a), 10.0f * std::sin(a) - 0.1f, 0});
        SceneObject& o = w.CreateObject("Character");
        o.SetPosition({0, 0.02f, 0});
        auto& cc = o.AddComponent<CharacterController>();
        cc.center = {0, 1, 0};
        for (int i = 0; i < 60; ++i) {
            cc.Move({0.1f, 0, 0});
            StepFrames(w, 1);
        }
        const Vec3 p = o.Position();
        if (c.climbs) {
            EXPECT_GT(p.x, 5.0f) << c.degrees << " degrees";
            EXPECT_GT(p.y, 0.5f) << c.degrees << " degrees";
        } else {
            EXPECT_LT(p.x, 3.5f) << c.degrees << " degrees";
            EXPECT_LT(p.y, 0.4f) << c.degrees << " degrees";
        }
    }
}

TEST_F(CharacterControllerTest, IgnoresTriggersAndItsOwnColliders) {
    Box(*world, "Bag", {2, 1, 0}, {1, 2, 1}, 0, true);
    CharacterController& cc = Character({0, 0.02f, 0});
    cc.Object().AddComponent<BoxCollider>().size = {3, 3, 3}; // the body's box, around the capsule
    world->CreateObject("Gun", &cc.Object()).AddComponent<SphereCollider>().center = {0.4f, 1, 0};
    Walk(cc, {0.1f, 0, 0}, 40);
    EXPECT_NEAR(cc.Object().Position().x, 4.0f, 1e-3f);
}

TEST_F(CharacterControllerTest, DisabledControllerNeitherMovesNorBlocks) {
    CharacterController& blocker = Character({3, 0.02f, 0});
    CharacterController& walker = Character({0, 0.02f, 0});
    Walk(walker, {0.1f, 0, 0}, 40);
    EXPECT_LE(walker.Object().Position().x, 2.0f + 1e-3f) << "an enabled controller blocks";

    blocker.SetEnabled(false);
    const Vec3 still = blocker.Object().Position();
    EXPECT_EQ(blocker.Move({5, 0, 0}), kCollidedNone);
    EXPECT_EQ(blocker.Object().Position(), still);
    Walk(walker, {0.1f, 0, 0}, 40);
    EXPECT_GT(walker.Object().Position().x, 5.0f) << "walks through the disabled one";
    EXPECT_EQ(FirstHit(Ray{{3, 1, -10}, kForward}, 100, kAllLayers), "") << "nor is it hit by rays";
}

TEST_F(CharacterControllerTest, ControllersBlockEachOtherInTheSameStep) {
    CharacterController& a = Character({0, 0.02f, 0});
    CharacterController& b = Character({3, 0.02f, 0});
    for (int i = 0; i < 30; ++i) {
        a.Move({0.1f, 0, 0});
        b.Move({-0.1f, 0, 0});
        Step();
    }
    const float gap = b.Object().Position().x - a.Object().Position().x;
    EXPECT_GE(gap, 1.0f - 1e-3f) << "the capsules never overlap";
    EXPECT_LT(gap, 1.3f);
}

} // namespace
