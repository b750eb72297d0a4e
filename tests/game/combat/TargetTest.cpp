// The target search: the nearest living giant, ties, a target at exactly 0
// health that stays, one below 0 that is dropped and replaced in the same
// pass, and the routine's one pass per second while aiming.

#include "tests/game/combat/PlayerTestFixture.h"

namespace {

using platform::Vec3;
using player_testing::PlayerTest;

class TargetTest : public PlayerTest {
protected:
    void Aim() {
        Frames(1);
        player->SetControlMode(static_cast<int>(ControlMode::Lens));
    }
};

TEST_F(TargetTest, TheNearestLivingGiantIsChosenWhateverTheListOrder) {
    struct Case {
        float first, second; // distances along +Z, in list order
        const char* expected;
    };
    const Case cases[] = {
        {10, 12, "A"}, {12, 10, "B"}, {11, 11, "A"}, // a tie without a target: the earlier one
    };
    for (const Case& c : cases) {
        level->giants.clear();
        player->targetGiants.Reset();
        Giants& a = AddGiant("A", {0, 0, c.first}, 100);
        Giants& b = AddGiant("B", {0, 0, c.second}, 100);
        Aim();
        ASSERT_TRUE(player->targetGiants) << c.first << "/" << c.second;
        EXPECT_EQ(player->targetGiants->Object().Name(), c.expected) << c.first << "/" << c.second;
        player->SetControlMode(static_cast<int>(ControlMode::Move));
        world->Destroy(a.Object());
        world->Destroy(b.Object());
        Frames(70); // the routine ends
    }
}

TEST_F(TargetTest, ATieKeepsTheCurrentTarget) {
    AddGiant("A", {0, 0, 10}, 100);
    Giants& b = AddGiant("B", {10, 0, 0}, 100);
    player->targetGiants = platform::Ref<Giants>(&b);
    Aim();
    EXPECT_EQ(player->targetGiants.Get(), &b);
}

TEST_F(TargetTest, ATargetAtExactlyZeroStaysAndOneBelowZeroIsReplacedAtOnce) {
    struct Case {
        float health;
        const char* expected;
    };
    for (const Case c : {Case{0.0f, "Near"}, Case{-5.0f, "Far"}}) {
        level->giants.clear();
        Giants& nearGiant = AddGiant("Near", {0, 0, 5}, 100);
        Giants& farGiant = AddGiant("Far", {0, 0, 30}, 100);
        nearGiant.totalHealth = c.health;
        player->targetGiants = platform::Ref<Giants>(&nearGiant);
        Aim();
        ASSERT_TRUE(player->targetGiants) << c.health;
        EXPECT_EQ(player->targetGiants->Object().Name(), c.expected) << c.health;
        player->SetControlMode(static_cast<int>(ControlMode::Move));
        world->Destroy(nearGiant.Object());
        world->Destroy(farGiant.Object());
        Frames(70);
    }
}

TEST_F(TargetTest, TheSearchRunsOncePerSecondWhileAimingAndKeepsTheTargetAfter) {
    Giants& far = AddGiant("Far", {0, 0, 30}, 100);
    Aim();
    EXPECT_EQ(player->targetGiants.Get(), &far);
    Giants& nearer = AddGiant("Nearer", {0, 0, 8}, 100);
    Frames(25); // half a second: no new pass yet
    EXPECT_EQ(player->targetGiants.Get(), &far);
    Frames(30);
    EXPECT_EQ(player->targetGiants.Get(), &nearer);
    player->SetControlMode(static_cast<int>(ControlMode::Move));
    Frames(60);
    EXPECT_EQ(player->RoutineCount(), 0);
    EXPECT_EQ(player->targetGiants.Get(), &nearer); // not cleared on leaving Lens
}

TEST_F(TargetTest, AimingTurnsTheCameraPointAndTheUpperBodyToTheTarget) {
    platform::SceneObject& upper = world->CreateObject("Upper", body);
    upper.SetLocalPosition({0, 1.2f, 0});
    player->bodyTrans = &upper;
    AddGiant("G", {20, 0, 20}, 100);
    Aim();
    Press();
    Frames(120);
    const Vec3 toTarget = platform::Normalized(Vec3(20, 0, 20));
    EXPECT_GT(
        glm::dot(platform::Normalized(Vec3(cameraPoint->Forward().x, 0, cameraPoint->Forward().z)), toTarget),
        0.99f);
    EXPECT_GT(glm::dot(platform::Normalized(Vec3(upper.Forward().x, 0, upper.Forward().z)), toTarget), 0.99f);
    // The body's yaw eases to the camera point's.
    EXPECT_GT(glm::dot(body->Forward(), toTarget), 0.98f);
}

} // namespace
