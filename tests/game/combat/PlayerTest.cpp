// Player: the stick-to-world direction, the dead zones of a mode switch and of
// the physics step, the directional shooting animations, the shot cadence,
// and the step's silence while the level is not in play.

#include "tests/game/combat/PlayerTestFixture.h"

#include "game/combat/PlayerContent.h"
#include "platform/app/RunReport.h"

#include <cmath>
#include <tuple>

using namespace giants;

namespace {

using platform::Vec3;
using player_testing::PlayerTest;

TEST_F(PlayerTest, GetTarDirPosTurnsByTheYawAndRoundsHalvesToEven) {
    struct Case {
        Vec3 tart;
        float angle;
        Vec3 expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, 90, {0, 0, -1}},           {{0, 0, 1}, 90, {1, 0, 0}},
        {{0.125f, 0, 0}, 0, {0.12f, 0, 0}},    {{0.375f, 0, 0}, 0, {0.38f, 0, 0}},
        {{0.3f, 7, 0.4f}, 0, {0.3f, 0, 0.4f}}, // y is ignored
        {{30, 0, 40}, 180, {-30, 0, -40}},
    };
    for (const Case& c : cases) {
        const Vec3 got = player->GetTarDirPos(c.tart, c.angle);
        EXPECT_FLOAT_EQ(got.x + 0.0f, c.expected.x) << c.tart.x << "," << c.tart.z << " @" << c.angle;
        EXPECT_EQ(got.y, 0.0f);
        EXPECT_FLOAT_EQ(got.z + 0.0f, c.expected.z) << c.tart.x << "," << c.tart.z << " @" << c.angle;
    }
}

TEST_F(PlayerTest, AModeSwitchToMoveUsesADeadZoneOf20) {
    struct Case {
        float x, y;
        const char* sent;
        PlayerAniState state;
    };
    const Case cases[] = {
        {20, 0, "Idle", PlayerAniState::Idle}, // exactly 20 is centred
        {10, 0, "Idle", PlayerAniState::Idle},
        {0, 20.5f, "Run", PlayerAniState::Move},
        {-15, -15, "Run", PlayerAniState::Move}, // length 21.2
    };
    Frames(1);
    for (const Case& c : cases) {
        ClearTriggers();
        Stick(c.x, c.y);
        player->SetControlMode(static_cast<int>(ControlMode::Move));
        EXPECT_EQ(SetTriggers(), std::vector<std::string>{c.sent}) << c.x << "," << c.y;
        EXPECT_EQ(player->paState, c.state) << c.x << "," << c.y;
        EXPECT_FALSE(gunHolder->ActiveSelf());
    }
}

TEST_F(PlayerTest, TheMoveStepUsesADeadZoneOf2AndRunsAlongTheStick) {
    Frames(1);
    player->SetControlMode(static_cast<int>(ControlMode::Move));
    Stick(10, 0); // a switch with 10 sends Idle, the next held step sends Run
    player->SetControlMode(static_cast<int>(ControlMode::Move));
    EXPECT_TRUE(Set("Idle"));
    ClearTriggers();
    Press();
    Frames(2);
    EXPECT_EQ(SetTriggers(), std::vector<std::string>{"Run"});
    EXPECT_EQ(player->paState, PlayerAniState::Move);
    // Facing +X (the stick's right at yaw 0), moving at moveSpeed.
    EXPECT_NEAR(body->Forward().x, 1.0f, 1e-4f);
    const float x0 = body->Position().x;
    Frames(10);
    EXPECT_NEAR(body->Position().x - x0, 10 * player->moveSpeed * player_testing::kStep, 1e-3f);
    // The camera point follows to 2 above the player.
    EXPECT_NEAR(cameraPoint->Position().x, body->Position().x, 0.3f);

    ClearTriggers();
    Stick(2, 0); // exactly 2 is centred
    Frames(1);
    EXPECT_EQ(SetTriggers(), std::vector<std::string>{"Idle"});
    EXPECT_EQ(player->paState, PlayerAniState::Idle);
    const float x1 = body->Position().x;
    Frames(3);
    EXPECT_FLOAT_EQ(body->Position().x, x1);
}

TEST_F(PlayerTest, TheMoveStepEasesTheCameraPointsPitchTo27) {
    Frames(1);
    player->SetControlMode(static_cast<int>(ControlMode::Move));
    cameraPoint->SetEulerAngles({0.0f, 30.0f, 0.0f});
    Frames(400);
    const Vec3 e = cameraPoint->EulerAngles();
    EXPECT_NEAR(e.x, 27.0f, 0.05f);
    EXPECT_NEAR(e.y, 30.0f, 0.05f); // no turn about the vertical axis
}

TEST_F(PlayerTest, NothingActsWhileTheLevelIsNotInPlay) {
    Frames(1);
    player->SetControlMode(static_cast<int>(ControlMode::Move));
    manager->GameIsPlay = false;
    cameraPoint->SetEulerAngles({0.0f, 0.0f, 0.0f});
    Stick(50, 0);
    Press();
    const Vec3 at = body->Position();
    Frames(30);
    EXPECT_EQ(body->Position(), at);
    EXPECT_NEAR(cameraPoint->EulerAngles().x, 0.0f, 1e-3f);
}

TEST_F(PlayerTest, LensDirectionalTriggersFollowTheTable) {
    // Each row: the stick for one held step, then the flags (F, L, R, B) and
    // the one trigger set in that step (empty: nothing changed).
    struct Row {
        float x, y;
        bool f, l, r, b;
        const char* set;
    };
    const Row rows[] = {
        {3, 5, false, false, true, false, "ShootRight"}, // sideways wins
        {3, 5, false, false, true, false, ""},           // held: sent once
        {0, -3, false, false, false, true, "ShootBack"}, // right to back
        {-2, 0.5f, false, true, false, false, "ShootLeft"},
        {0.5f, 2, true, false, false, false, "ShootRun"}, // forward strafing
        {1.9f, 1.9f, true, false, false, false, ""},      // moves, no test holds
        {2, 0.5f, false, false, true, false, "ShootRight"},
    };
    Frames(1);
    player->SetControlMode(static_cast<int>(ControlMode::Lens));
    Press();
    Frames(1);
    int i = 0;
    for (const Row& row : rows) {
        ClearTriggers();
        Stick(row.x, row.y);
        const Vec3 before = body->Position();
        Frames(1);
        EXPECT_EQ(std::make_tuple(player->isShootForward, player->isShootLeft, player->isShootRight,
                                  player->isShootBack),
                  std::make_tuple(row.f, row.l, row.r, row.b))
            << "row " << i;
        for (const char* t : {"ShootLeft", "ShootRight", "ShootBack"})
            EXPECT_EQ(Set(t), std::string(row.set) == t) << "row " << i << " " << t;
        EXPECT_GT(platform::Distance(before, body->Position()), 0.1f) << "row " << i;
        EXPECT_EQ(player->paState, PlayerAniState::Move);
        ++i;
    }
    // Back to the dead zone: the flags clear and ShootIdle plays.
    ClearTriggers();
    Stick(0, 0);
    Frames(1);
    EXPECT_FALSE(player->isShootForward || player->isShootLeft || player->isShootRight ||
                 player->isShootBack);
    EXPECT_EQ(SetTriggers(), std::vector<std::string>{"ShootIdle"});
    EXPECT_EQ(player->paState, PlayerAniState::Idle);
}

TEST_F(PlayerTest, LensStrafingKeepsTheBodysFacing) {
    Frames(1);
    player->SetControlMode(static_cast<int>(ControlMode::Lens));
    Press();
    Stick(30, 0);
    Frames(10);
    // The body does not turn to the stick; it eases to the camera point's yaw (0).
    EXPECT_NEAR(body->Forward().z, 1.0f, 1e-3f);
    EXPECT_GT(body->Position().x, 1.0f);
    // The camera point is put 2 above the player at once, before the step's move.
    EXPECT_NEAR(cameraPoint->Position().x, body->Position().x - player->moveSpeed * player_testing::kStep,
                1e-3f);
}

TEST_F(PlayerTest, ReleasingInLensResetsAttackEvenWithoutStrafing) {
    Frames(1);
    player->SetControlMode(static_cast<int>(ControlMode::Lens));
    Press();
    Frames(3);
    EXPECT_TRUE(Set("Attack"));
    Release();
    Frames(2);
    EXPECT_FALSE(Set("Attack"));
}

TEST_F(PlayerTest, LensWithoutAGunFiresNothingAndFailsNothing) {
    Frames(1);
    player->SetControlMode(static_cast<int>(ControlMode::Lens));
    Press();
    Frames(30);
    EXPECT_EQ(player->ShotsFired(), 0);
    EXPECT_FALSE(log->Contains("", platform::LogLevel::Error));
}

TEST_F(PlayerTest, TheReportShowsThePlayersModeHealthGunTargetAndPosition) {
    platform::RunReport report;
    AddPlayerReport(report);
    Frames(1);
    player->SetControlMode(static_cast<int>(ControlMode::Lens));
    Giants& giant = AddGiant("G", {0, 0, 12}, 100);
    player->targetGiants = platform::Ref<Giants>(&giant);
    player->BulletsNum = 7;
    body->SetPosition({1, 0, 2});
    const auto doc = report.Build(*world, true, {}, {});
    const auto& p = doc["player"];
    EXPECT_EQ(p["mode"], "Lens");
    EXPECT_EQ(p["health"], 100.0);
    EXPECT_EQ(p["bullets"], 7);
    EXPECT_TRUE(p["gun"].is_null());
    EXPECT_EQ(p["target"], "G");
    EXPECT_EQ(p["position"], nlohmann::ordered_json::array({1.0, 0.0, 2.0}));
    EXPECT_FALSE(doc.contains("camera")) << "the camera reports itself (game/camera)";
}

} // namespace
