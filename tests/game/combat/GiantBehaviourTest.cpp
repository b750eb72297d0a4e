// The giant's behaviour routine on the headless driver: reach, blows with
// their wind-ups and recoveries, choosing again, turning on the player,
// trampling, pausing out of play, and walking on the navigation mesh.

#include "GiantFixture.h"

#include "platform/navigation/NavGeometry.h"
#include "platform/navigation/NavMeshSystem.h"

#include <string>
#include <vector>

namespace {

using combat_testing::RecordingBuild;
using combat_testing::SeedForBlows;
using platform::Vec3;

// Frames of 1/64 s add up exactly, so a wait of whole 1/64ths resumes in the
// very frame it is due; a physics step (0.02 s) comes every one or two frames.
constexpr float kFrame = 1.0f / 64.0f;
// The physics step that passes between the end of one pass and the start of the next; the expected
// times below add it wherever a new pass follows.
constexpr double kStep = 0.02;
// Slightly more than one frame (1/64 s is about 0.0156 s), because an event is timed by the frame
// in which it is seen.
constexpr double kSlack = 0.02;

// Sets one giant against one recording building and times its blows. StrikeSetup leaves the giant
// idle in its first wait; UntilAttacking then runs to the pass that begins striking and returns
// its time, the zero from which the blow times are measured.
class GiantBehaviourTest : public combat_testing::GiantTest {
protected:
    /// A giant 10 units from a building it already targets, its blows' draws fixed by `heavy`.
    void StrikeSetup(const std::vector<bool>& heavy, float attackTime = 5.0f, float attack = 10.0f) {
        // Ten units is well inside the reach of 25, so the first pass strikes without any walking.
        house = &MakeBuilding({10.0f, 0.0f, 0.0f});
        // Stages that health never reaches, so that one-blow mode has pieces to fell.
        for (int i = 0; i < 5; ++i)
            house->State.push_back(
                {-1e9f, platform::ObjectRef(world->CreateObject("Piece", &house->Object()))});
        giant = &MakeGiant({0.0f, 0.0f, 0.0f});
        giant->AttackTime = attackTime;
        giant->Attack = attack;
        giant->targetBuild = platform::Ref<Build>(house);
        // Finds a seed whose draws give the wanted series of heavy (true) and light (false) blows;
        // 0 means that there was none.
        const std::uint32_t seed = SeedForBlows(heavy);
        ASSERT_NE(seed, 0u);
        // Seeded last, just before the routine starts. A random draw made between here and the
        // first blow would shift the series and change which blows are heavy.
        platform::Random::Seed(seed);
        world->Frame(kFrame); // first frame: the routine starts and waits 1 s
    }

    /// Runs until the giant strikes; the time of that pass.
    double UntilAttacking() {
        // An expectation rather than an assertion, because a GoogleTest assertion cannot be used
        // in a function that returns a value. Three seconds cover the 1 s first wait with room to
        // spare.
        EXPECT_TRUE(RunUntil([&] { return giant->gState == GiantsState::Attack; }, 3.0));
        return world->Time().time;
    }

    RecordingBuild* house = nullptr;
    Giants* giant = nullptr;
};

TEST_F(GiantBehaviourTest, TheFirstPassComesOneSecondAfterTheStart) {
    StrikeSetup({false});
    // Read after the frame in which StrikeSetup started the routine, so it marks the beginning of
    // the wait.
    const double started = world->Time().time;
    const double t0 = UntilAttacking();
    EXPECT_NEAR(t0 - started, 1.0, kSlack);
}

struct ReachCase {
    // Becomes part of the test's name, where GoogleTest does not accept a dot, hence At24_9.
    const char* label;
    float distance;
    GiantsState after;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes of the case.
void PrintTo(const ReachCase& c, std::ostream* os) {
    *os << c.label;
}

class GiantReachTest : public GiantBehaviourTest, public ::testing::WithParamInterface<ReachCase> {};

// The comparison is strict: at 24.9 the giant strikes, at exactly 25 it still walks.
TEST_P(GiantReachTest, StopsOnlyCloserThan25) {
    const ReachCase& c = GetParam();
    RecordingBuild& b = MakeBuilding({c.distance, 0.0f, 0.0f});
    Giants& g = MakeGiant({0.0f, 0.0f, 0.0f});
    world->Frame(kFrame);
    EXPECT_EQ(g.gState, GiantsState::Idle);
    ASSERT_TRUE(RunUntil([&] { return g.gState != GiantsState::Idle; }, 2.0));
    EXPECT_EQ(g.gState, c.after);
    // No target was set here, so the giant has chosen the one building there is by itself.
    EXPECT_EQ(g.targetBuild.Get(), &b);
    if (c.after == GiantsState::Attack) {
        // Turned about the vertical axis only, towards the building.
        EXPECT_NEAR(g.Object().Forward().x, 1.0f, 1e-4f);
        EXPECT_NEAR(g.Object().Forward().y, 0.0f, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, GiantReachTest,
                         ::testing::Values(ReachCase{"At24_9", 24.9f, GiantsState::Attack},
                                           ReachCase{"At25", 25.0f, GiantsState::Move},
                                           ReachCase{"At30", 30.0f, GiantsState::Move}),
                         [](const auto& info) { return std::string(info.param.label); });

// The lists run in parallel: entry i of the draws, the times and the harms describes blow i, so
// they need the same length.
struct BlowsCase {
    const char* label;
    float attackTime;
    float attack;
    bool oneBlow;
    std::vector<bool> heavy;
    // Each blow's time after the pass that began striking, and its harm.
    std::vector<double> at;
    std::vector<float> harm;
};

void PrintTo(const BlowsCase& c, std::ostream* os) {
    *os << c.label;
}

// Example for light then light with AttackTime 5: the first blow lands at 0.5, then come a
// recovery of 5 - 1 = 4, one step of 0.02 and a wind-up of 0.5, so the second lands at 5.02. In
// one-blow mode the recovery is 2 x 5 - 2 = 8, and a heavy second blow lands at 0.5 + 8 + 0.02 +
// 1.5 = 10.02.
class GiantBlowsTest : public GiantBehaviourTest, public ::testing::WithParamInterface<BlowsCase> {};

TEST_P(GiantBlowsTest, WindUpThenRecovery) {
    const BlowsCase& c = GetParam();
    // Set before the routine starts, so the first recovery already follows the mode.
    manager->BuildIsOneBlow = c.oneBlow;
    StrikeSetup(c.heavy, c.attackTime, c.attack);
    const double t0 = UntilAttacking();
    ASSERT_TRUE(RunUntil([&] { return house->blows.size() >= c.at.size(); }, c.at.back() + 1.0));
    // The wait ends at this many blows or more, so the exact count also catches two landing in one
    // frame.
    ASSERT_EQ(house->blows.size(), c.at.size());
    for (size_t i = 0; i < c.at.size(); ++i) {
        EXPECT_NEAR(house->blows[i].time - t0, c.at[i], kSlack) << "blow " << i;
        EXPECT_EQ(house->blows[i].harm, c.harm[i]) << "blow " << i;
    }
}

// Light: "Attack1", 0.5 s, Attack, AttackTime - 1. Heavy: "Attack2", 1.5 s,
// 2 x Attack, AttackTime. One-blow mode: every recovery 2 x AttackTime - 2.
// Between passes one physics step.
INSTANTIATE_TEST_SUITE_P(
    Blows, GiantBlowsTest,
    ::testing::Values(
        BlowsCase{
            "LightThenLight", 5.0f, 10.0f, false, {false, false}, {0.5, 0.5 + 4.0 + kStep + 0.5}, {10, 10}},
        BlowsCase{
            "HeavyThenLight", 5.0f, 10.0f, false, {true, false}, {1.5, 1.5 + 5.0 + kStep + 0.5}, {20, 10}},
        BlowsCase{
            "LightThenHeavy", 3.0f, 7.0f, false, {false, true}, {0.5, 0.5 + 2.0 + kStep + 1.5}, {7, 14}},
        // AttackTime 1: the light blow's recovery is 0 s, so the next pass comes the next frame.
        BlowsCase{
            "AttackTimeOne", 1.0f, 10.0f, false, {false, false}, {0.5, 0.5 + 2 * kStep + 0.5}, {10, 10}},
        BlowsCase{"OneBlowMode", 5.0f, 10.0f, true, {false, true}, {0.5, 0.5 + 8.0 + kStep + 1.5}, {10, 20}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(GiantBehaviourTest, ABlowSendsItsTrigger) {
    StrikeSetup({true});
    UntilAttacking();
    // The animator takes it in this frame's animation phase.
    EXPECT_EQ(giant->ani->CurrentStateName(), "Attack2");
}

TEST_F(GiantBehaviourTest, ABuildingFelledByAnotherGiantMakesThisOneChooseAgain) {
    StrikeSetup({false});
    // At 100 units it is out of reach, so choosing it later shows as Move rather than Attack.
    RecordingBuild& other = MakeBuilding({100.0f, 0.0f, 0.0f});
    const double t0 = UntilAttacking();
    ASSERT_TRUE(RunUntil([&] { return house->blows.size() == 1; }, 1.0));
    // The qualified call runs Build's own version and bypasses any override in RecordingBuild, so
    // the building really falls.
    house->Build::CrucialInjury(100000.0f); // another giant's blow fells it

    // This giant finishes its own recovery first.
    ASSERT_TRUE(RunUntil([&] { return giant->gState != GiantsState::Attack; }, 6.0));
    // The blow at 0.5, the recovery of 4 and one physics step: the giant notices the loss in its
    // next pass, at 4.52.
    EXPECT_NEAR(world->Time().time - t0, 0.5 + 4.0 + kStep, kSlack);
    EXPECT_EQ(giant->gState, GiantsState::Idle);
    // The old target is let go before the idle second begins, so the next choice starts from
    // nothing.
    EXPECT_FALSE(giant->targetBuild);
    ASSERT_EQ(level->builds.size(), 1u) << "the fallen building leaves the level's list";
    EXPECT_EQ(level->builds[0].Get(), &other);

    // One second later it picks the one still standing.
    const double idle = world->Time().time;
    ASSERT_TRUE(RunUntil([&] { return giant->gState == GiantsState::Move; }, 2.0));
    EXPECT_NEAR(world->Time().time - idle, 1.0, kSlack);
    EXPECT_EQ(giant->targetBuild.Get(), &other);
}

TEST_F(GiantBehaviourTest, TheThirdHitDuringAWindUpLandsTheBlowThenTurnsOnThePlayer) {
    // Fifty units away is beyond the giant's reach, so the pursuit is seen without a trample.
    Player& player = MakePlayer({0.0f, 0.0f, -50.0f});
    StrikeSetup({false});
    const double t0 = UntilAttacking();
    // Three hits of 1 are enough: it is their number that turns the giant, not the damage.
    for (int i = 0; i < 3; ++i)
        giant->CrucialInjury(1.0f);
    // The third hit changes the state at once, outside the routine. The routine itself moves on to
    // Pursue when it has finished the blow under way.
    EXPECT_EQ(giant->gState, GiantsState::ReadyPursue);
    EXPECT_TRUE(giant->SighSymbol->ActiveSelf());
    EXPECT_EQ(giant->targetPlayer.Get(), &player);

    ASSERT_TRUE(RunUntil([&] { return giant->gState == GiantsState::Pursue; }, 6.0));
    ASSERT_EQ(house->blows.size(), 1u) << "the blow that was winding up still lands";
    EXPECT_NEAR(house->blows[0].time - t0, 0.5, kSlack);
    EXPECT_NEAR(world->Time().time - t0, 0.5 + 4.0, kSlack) << "it turns at the end of that blow's recovery";
    // Twenty seconds would hold several more cycles of about 5 s, so a giant that returned to the
    // building would show up as extra blows.
    platform::RunFor(*world, 20.0, kFrame);
    EXPECT_EQ(house->blows.size(), 1u) << "a pursuing giant never goes back to buildings";
    EXPECT_EQ(giant->gState, GiantsState::Pursue);
}

struct TrampleCase {
    const char* label;
    float attackTime;
    bool oneBlow;
    // Wind-up 1 s, recovery and one step: 6.02 s with AttackTime 5. In one-blow mode the recovery
    // is 2 x 5 - 2 = 8, which makes 9.02 s.
    double period; // between tramples
};

void PrintTo(const TrampleCase& c, std::ostream* os) {
    *os << c.label;
}

class GiantTrampleTest : public GiantBehaviourTest, public ::testing::WithParamInterface<TrampleCase> {};

TEST_P(GiantTrampleTest, TramplesEveryOnePlusAttackTimeAndAPhysicsStep) {
    const TrampleCase& c = GetParam();
    manager->BuildIsOneBlow = c.oneBlow;
    Player& player = MakePlayer({5.0f, 0.0f, 0.0f});
    Giants& g = MakeGiant({0.0f, 0.0f, 0.0f});
    g.AttackTime = c.attackTime;
    world->Frame(kFrame);
    // Set by hand while the 1 s first wait is running, so the very first pass finds a giant ready
    // to pursue.
    g.gState = GiantsState::ReadyPursue;
    g.targetPlayer = platform::Ref<Player>(player);

    std::vector<double> hits;
    float last = player.health;
    const double start = world->Time().time;
    // The limit ends the loop if no trample comes. The slowest case needs about 2 + 2 x 9.02 = 20
    // s for its three hits.
    while (hits.size() < 3 && world->Time().time < start + 40.0) {
        world->Frame(kFrame);
        // A trample is recognised by the drop in health, looked at after each frame, so its time
        // is exact to one frame.
        if (player.health < last) {
            hits.push_back(world->Time().time);
            EXPECT_EQ(last - player.health, 100.0f);
            last = player.health;
        }
    }
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(g.gState, GiantsState::Pursue);
    EXPECT_NEAR(hits[0] - start, 1.0 + 1.0, kSlack) << "the 1 s start, then the 1 s wind-up";
    EXPECT_NEAR(hits[1] - hits[0], c.period, kSlack);
    EXPECT_NEAR(hits[2] - hits[1], c.period, kSlack);
}

INSTANTIATE_TEST_SUITE_P(Cadence, GiantTrampleTest,
                         ::testing::Values(TrampleCase{"AttackTime5", 5.0f, false, 1.0 + 5.0 + kStep},
                                           TrampleCase{"AttackTime2", 2.0f, false, 1.0 + 2.0 + kStep},
                                           TrampleCase{"OneBlowMode", 5.0f, true, 1.0 + 8.0 + kStep}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(GiantBehaviourTest, APursuingGiantOutOfReachFollowsThePlayer) {
    Player& player = MakePlayer({30.0f, 0.0f, 0.0f});
    Giants& g = MakeGiant({0.0f, 0.0f, 0.0f});
    world->Frame(kFrame);
    g.gState = GiantsState::ReadyPursue;
    g.targetPlayer = platform::Ref<Player>(player);
    platform::RunFor(*world, 5.0, kFrame);
    EXPECT_EQ(g.gState, GiantsState::Pursue);
    // The player stands at 30, beyond the reach of 25, and still has the full health it began
    // with.
    EXPECT_EQ(player.health, 100000.0f);
}

TEST_F(GiantBehaviourTest, RoutinesWaitWhileTheLevelIsNotInPlay) {
    manager->GameIsPlay = false;
    StrikeSetup({false, false});
    // In play, ten seconds would have brought at least one blow, so an idle giant shows that the
    // pause holds the routine back.
    platform::RunFor(*world, 10.0, kFrame);
    EXPECT_EQ(giant->gState, GiantsState::Idle);
    EXPECT_TRUE(house->blows.empty());

    manager->GameIsPlay = true;
    const double resumed = world->Time().time;
    const double t0 = UntilAttacking();
    // The first 1 s wait ran out during the pause, so the giant strikes in the first frame or so
    // after play resumes.
    EXPECT_LE(t0 - resumed, kFrame + 1e-9) << "tested every frame";

    // A wait under way runs to its end; the next pass waits again.
    world->Frame(kFrame);
    manager->GameIsPlay = false;
    platform::RunFor(*world, 20.0, kFrame);
    // The wind-up had begun before the pause, so its blow lands, but no second one follows in the
    // 20 s out of play.
    EXPECT_EQ(house->blows.size(), 1u);

    manager->GameIsPlay = true;
    platform::RunFor(*world, 1.0, kFrame);
    // The recovery also ran out during the pause, so the next pass comes at once and its blow
    // lands 0.5 s later, within this second. A third would need another 4 s of recovery.
    EXPECT_EQ(house->blows.size(), 2u);
}

TEST_F(GiantBehaviourTest, ADeadGiantsRoutineEndsAtItsNextPass) {
    StrikeSetup({false});
    UntilAttacking();
    EXPECT_EQ(giant->RoutineCount(), 1);
    giant->CrucialInjury(100000.0f);
    EXPECT_EQ(giant->gState, GiantsState::Die);
    platform::Ref<Giants> ref(giant);
    // The next pass is due at 0.5 + 4 + 0.02 = 4.52 s, and there the routine sees the death and
    // ends. The time has to lie beyond that, yet early enough for the giant still to exist.
    platform::RunFor(*world, 4.7, kFrame);
    // Checked before the plain pointer is used again, since a destroyed giant would leave it
    // dangling.
    ASSERT_TRUE(ref);
    EXPECT_EQ(house->blows.size(), 1u) << "the blow winding up at death still lands";
    EXPECT_EQ(giant->RoutineCount(), 0);
}

TEST_F(GiantBehaviourTest, WithNoBuildingLeftTheRoutineEndsAndTheGiantStands) {
    Giants& g = MakeGiant({0.0f, 0.0f, 0.0f});
    world->Frame(kFrame);
    // Runs past the first pass at 1 s, which finds no building to choose.
    platform::RunFor(*world, 1.5, kFrame);
    EXPECT_EQ(g.gState, GiantsState::Idle);
    EXPECT_EQ(g.RoutineCount(), 0);
    // A single entry shows that the routine stopped after that pass and did not keep searching.
    EXPECT_EQ(log->Count("建筑清理完,游戏失败"), 1);
}

TEST_F(GiantBehaviourTest, AGiantWalksToItsBuildingOnTheMeshAndStrikesIt) {
    platform::SceneObject& ground = world->CreateObject("Ground");
    // The slab is 1 thick and centred at y = -0.5, so its top, the walking surface, lies at y = 0.
    ground.AddComponent<platform::NavGeometry>(platform::NavGeometryKind::Walkable,
                                               Vec3(200.0f, 1.0f, 200.0f), Vec3(0.0f, -0.5f, 0.0f));
    RecordingBuild& house = MakeBuilding({0.0f, 0.0f, 60.0f});
    // The 8-unit cube is raised by 4 so that it stands on the ground, and the mesh leaves its
    // footprint out.
    house.Object().AddComponent<platform::NavGeometry>(platform::NavGeometryKind::Obstacle,
                                                       Vec3(8.0f, 8.0f, 8.0f), Vec3(0.0f, 4.0f, 0.0f));
    // Built after both pieces of geometry exist, because the mesh is made from what the world
    // holds at this moment.
    ASSERT_TRUE(world->GetOrAddSystem<platform::NavMeshSystem>().Build(*world));
    Giants& g = MakeGiant({0.0f, 0.0f, 0.0f}, true);
    world->Frame(kFrame);
    ASSERT_TRUE(RunUntil([&] { return g.gState == GiantsState::Move; }, 2.0));
    // The path may still be under calculation in the frame where the walk begins, so a pending one
    // counts too.
    EXPECT_TRUE(g.agent->HasPath() || g.agent->PathPending());
    EXPECT_EQ(g.agent->Speed(), g.speed);
    ASSERT_TRUE(RunUntil([&] { return g.gState == GiantsState::Attack; }, 30.0));
    const float d = platform::Distance(g.Object().Position(), house.Object().Position());
    EXPECT_LT(d, 25.0f);
    // From 60 units away the giant walks about 35 and stops just under 25. The lower bound allows
    // 2 units for the distance covered between two checks.
    EXPECT_GT(d, 23.0f) << "it stops as soon as it is within reach";
    // The agent is switched off for the strike, so it cannot go on steering the giant towards the
    // building.
    EXPECT_FALSE(g.agent->Enabled());
    ASSERT_TRUE(RunUntil([&] { return !house.blows.empty(); }, 2.0));
}

} // namespace
