/*
 * Walks agents over navigation meshes built from small scenes and checks where they go, how they
 * stop and how they share the mesh. A test lays out ground and obstacles, builds the mesh, sets
 * destinations and then steps frames, sampling positions as it goes; a destination is set only
 * after the build. Agents may be added before or after the build, and they join the crowd without
 * another one. The first group follows single agents and the bookkeeping of joining and leaving,
 * while the second measures how far agents overlap when many press together.
 */
#include "tests/platform/navigation/NavTestScene.h"

#include <functional>

using namespace platform;
using namespace nav_test;

namespace {

// The frame length used wherever a test steps by hand, so frame counts convert to time at 60 per
// second: 30 frames are half a second.
constexpr float kDt = 1.0f / 60.0f;

class NavMeshAgentTest : public NavTest {
protected:
    /// Steps frames until `done` holds (checked after each frame) or `seconds` ran out;
    /// `each` runs after every frame. True when `done` held.
    bool RunUntil(
        const std::function<bool()>& done, float seconds, const std::function<void()>& each = [] {}) {
        // The time limit is cut down to whole frames. Nothing is checked before the first step, so
        // a condition that already holds still costs one frame.
        const int frames = static_cast<int>(seconds / kDt);
        for (int i = 0; i < frames; ++i) {
            Step(1, kDt);
            // Runs before the check so that the watcher also sees the frame in which the condition
            // first holds, such as the frame of arrival.
            each();
            if (done()) return true;
        }
        return false;
    }
    // A pending path is ruled out first, because an agent still waiting for its path has not
    // arrived either. The position plays no part here, so tests measure the distance to the goal
    // separately.
    static bool Arrived(const NavMeshAgent& a) { return !a.PathPending() && !a.HasPath(); }
};

/// True when world point `p` lies inside the box of `size` on `box` (its local space, centred).
bool InsideBox(const SceneObject& box, const Vec3& size, const Vec3& p) {
    // Going through the box's local space makes the test hold for a rotated box too. The half
    // height gets 0.5 of slack because an agent's position is at its feet: level with the bottom
    // face, it would otherwise fall just outside the strict comparison.
    const Vec3 local = box.InverseTransformPoint(p);
    return std::abs(local.x) < size.x * 0.5f && std::abs(local.y) < size.y * 0.5f + 0.5f &&
           std::abs(local.z) < size.z * 0.5f;
}

TEST_F(NavMeshAgentTest, WalksAroundAnObstacleAndStopsWithinItsStoppingDistance) {
    struct Case {
        float wallYaw;
        float stoppingDistance;
    };
    for (Case c : {Case{0.0f, 0.0f}, Case{30.0f, 1.5f}, Case{-20.0f, 4.0f}}) {
        SCOPED_TRACE("yaw " + std::to_string(c.wallYaw) + ", stopping " + std::to_string(c.stoppingDistance));
        // Replacing the world destroys the previous case's objects, so the wall and agent
        // references must be taken afresh below.
        world = std::make_unique<World>();
        AddGround(*world, {40, 40});
        const Vec3 wallSize{2, 3, 16};
        SceneObject& wall = AddObstacle(*world, {0, 0, 0}, wallSize, c.wallYaw);
        NavMeshAgent& agent = AddAgent(*world, "Walker", {-10, 0, 0});
        agent.stoppingDistance = c.stoppingDistance;
        ASSERT_TRUE(Nav().Build(*world));
        const Vec3 target{10, 0, 0};
        ASSERT_TRUE(agent.SetDestination(target));

        // The straight line runs through the wall: the path must go round it.
        const NavPath path = Nav().CalculatePath(agent.Object().Position(), target);
        ASSERT_EQ(path.status, NavPathStatus::Complete);
        // The direct distance is 20. With the unrotated wall, whose ends lie at z = 8, even a path
        // touching the corners measures about 12 + 2 + 12 = 26, so 21 tells a detour from a
        // straight line.
        EXPECT_GT(path.Length(), 21.0f);

        bool entered = false;
        float widest = 0.0f;
        float lastSpeed = 0.0f, topSpeed = 0.0f; // lastSpeed: in the frame before it arrived
        auto watch = [&] {
            const Vec3 p = agent.Object().Position();
            entered = entered || InsideBox(wall, wallSize, p);
            widest = std::max(widest, std::abs(p.z));
            // Sampled only while there is a path, so the value freezes at the last frame before
            // arrival, when the agent should already be braking.
            if (agent.HasPath()) lastSpeed = glm::length(agent.Velocity());
            topSpeed = std::max(topSpeed, glm::length(agent.Velocity()));
        };
        const bool arrived = RunUntil([&] { return Arrived(agent); }, 30.0f, watch);
        ASSERT_TRUE(arrived);
        EXPECT_FALSE(entered);
        // The bound suits all three yaws: turned by 30 degrees, the wall's outermost corner still
        // reaches z = 8 cos 30 + 1 sin 30, about 7.4.
        EXPECT_GT(widest, 7.0f); // went round an end of the wall
        const float left = Distance(agent.Object().Position(), target);
        // Together the two bounds form a band round the stopping distance: for 4.0 the agent must
        // rest between 3.5 and 4.15 from the target. For 0 the lower bound is met by any distance.
        EXPECT_LE(left, c.stoppingDistance + 0.15f);
        EXPECT_GE(left, c.stoppingDistance - 0.5f); // braked to stop there, not far before or after
        EXPECT_EQ(agent.PathStatus(), NavPathStatus::Complete);
        EXPECT_NEAR(topSpeed, agent.Speed(), 0.2f);
        EXPECT_LT(lastSpeed, 0.5f * agent.Speed()); // it braked rather than halting from full speed

        // At rest: it stays put.
        const Vec3 rest = agent.Object().Position();
        Step(30, kDt);
        EXPECT_LT(Distance(agent.Object().Position(), rest), 1e-3f);
        EXPECT_LT(glm::length(agent.Velocity()), 1e-3f);
    }
}

TEST_F(NavMeshAgentTest, TurnsTowardsItsHeadingAtItsAngularSpeed) {
    AddGround(*world, {40, 40});
    NavMeshAgent& agent = AddAgent(*world, "Turner", {-10, 0, 0});
    agent.angularSpeed = 90.0f;
    agent.acceleration = 100.0f;
    agent.Object().SetEulerAngles({0, 270, 0}); // facing -x, away from the target
    ASSERT_TRUE(Nav().Build(*world));
    ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
    const Quat start = agent.Object().Rotation();
    Step(3, kDt);
    // Three frames at 90 degrees per second allow 4.5 degrees, plus half a degree of tolerance.
    // The lower bound below makes sure that turning has begun at all.
    EXPECT_LE(AngleBetween(start, agent.Object().Rotation()), 90.0f * 3 * kDt + 0.5f);
    EXPECT_GT(AngleBetween(start, agent.Object().Rotation()), 1.0f);
    // The target lies directly behind, and a half turn at 90 degrees per second takes 2 s, which
    // leaves about half a second to spare.
    RunFor(*world, 2.5);
    EXPECT_LT(Angle(agent.Object().Forward(), kRight), 3.0f);
}

TEST_F(NavMeshAgentTest, KeepsItsRotationWhenRotationUpdatesAreOff) {
    AddGround(*world, {40, 40});
    NavMeshAgent& agent = AddAgent(*world, "Slider", {-10, 0, 0});
    agent.updateRotation = false;
    agent.Object().SetEulerAngles({0, 270, 0});
    const Quat start = agent.Object().Rotation();
    ASSERT_TRUE(Nav().Build(*world));
    ASSERT_TRUE(agent.SetDestination({10, 0, 5}));
    RunFor(*world, 2.0);
    // Shows that the agent really walked; an unchanged rotation would prove nothing about one that
    // stood still.
    EXPECT_GT(agent.Object().Position().x, -5.0f);
    EXPECT_LT(AngleBetween(start, agent.Object().Rotation()), 0.01f);
}

TEST_F(NavMeshAgentTest, StandsOnTheFloorAtItsBaseOffset) {
    struct Case {
        float floorY;
        float baseOffset;
    };
    for (Case c : {Case{0.0f, 0.0f}, Case{3.0f, 0.0f}, Case{3.0f, 1.0f}}) {
        SCOPED_TRACE("floor " + std::to_string(c.floorY) + ", offset " + std::to_string(c.baseOffset));
        world = std::make_unique<World>();
        SceneObject& floor = AddGround(*world, {20, 20});
        // The ground object's walkable top is half a metre above its position, so it is lowered by
        // 0.5 to bring the surface to floorY.
        floor.SetPosition({0, c.floorY - 0.5f, 0});
        NavMeshAgent& agent = AddAgent(*world, "Walker", {-5, c.floorY + c.baseOffset, 0});
        agent.baseOffset = c.baseOffset;
        ASSERT_TRUE(Nav().Build(*world));
        // The destination is given at floor height, without the offset. The object itself comes to
        // rest above it: with floor 3 and offset 1 it ends at y = 4.
        ASSERT_TRUE(agent.SetDestination({5, c.floorY, 0}));
        float lowest = 1e9f, highest = -1e9f;
        // One frame passes before heights are recorded, so that placing the agent on the mesh does
        // not count towards the extremes.
        Step(1, kDt);
        ASSERT_TRUE(RunUntil([&] { return Arrived(agent); }, 10.0f,
                             [&] {
                                 lowest = std::min(lowest, agent.Object().Position().y);
                                 highest = std::max(highest, agent.Object().Position().y);
                             }));
        EXPECT_NEAR(lowest, c.floorY + c.baseOffset, 0.1f);
        EXPECT_NEAR(highest, c.floorY + c.baseOffset, 0.1f);
        // Set down at its offset, the object is not taken for moved by code.
        EXPECT_FALSE(agent.HasPath());
        EXPECT_LT(Distance(agent.Object().Position(), {5, c.floorY + c.baseOffset, 0}), 0.15f);
    }
}

TEST_F(NavMeshAgentTest, SpeedZeroStopsItWhereItIsAndSpeedResumes) {
    AddGround(*world, {40, 40});
    NavMeshAgent& agent = AddAgent(*world, "Giant", {-10, 0, 0});
    ASSERT_TRUE(Nav().Build(*world));
    ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
    RunFor(*world, 1.0);
    ASSERT_GT(agent.Object().Position().x, -9.0f);
    agent.SetSpeed(0.0f);
    // The new speed takes effect in a frame, so the resting position is read after one step and
    // not straight after the setter.
    Step(1, kDt);
    const Vec3 held = agent.Object().Position();
    Step(90, kDt);
    EXPECT_LT(Distance(agent.Object().Position(), held), 1e-3f);
    EXPECT_LT(glm::length(agent.Velocity()), 1e-3f);
    EXPECT_TRUE(agent.HasPath()); // stopped, not arrived

    // Negative speeds are clamped to zero. Setting a positive one afterwards continues along the
    // kept path, with no new destination.
    agent.SetSpeed(-2.0f);
    EXPECT_EQ(agent.Speed(), 0.0f);
    agent.SetSpeed(3.5f);
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent); }, 20.0f));
    EXPECT_LT(Distance(agent.Object().Position(), {10, 0, 0}), 0.15f);
}

TEST_F(NavMeshAgentTest, DisabledAgentStopsAndLeavesTheObjectToCode) {
    AddGround(*world, {40, 40});
    NavMeshAgent& agent = AddAgent(*world, "Giant", {-10, 0, 0});
    ASSERT_TRUE(Nav().Build(*world));
    ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
    RunFor(*world, 1.0);
    agent.SetEnabled(false);
    EXPECT_FALSE(agent.IsOnNavMesh());
    EXPECT_FALSE(agent.HasPath());
    // No frame has run since the agent was disabled: it leaves the crowd within the call itself.
    EXPECT_EQ(Nav().PlacedAgentCount(), 0);
    const Vec3 held = agent.Object().Position();
    Step(30, kDt);
    EXPECT_LT(Distance(agent.Object().Position(), held), 1e-6f);

    // Code moves and turns the object; the agent does not fight it.
    agent.Object().SetPosition({5, 0, 5});
    agent.Object().LookAt({5, 0, 100});
    Step(30, kDt);
    // Compared exactly, since a disabled agent must not even snap the object to the mesh. The look
    // target lies straight along +z from (5, 5), hence kForward below.
    EXPECT_EQ(agent.Object().Position(), Vec3(5, 0, 5));
    EXPECT_LT(Angle(agent.Object().Forward(), kForward), 0.1f);
    EXPECT_FALSE(agent.SetDestination({0, 0, 0})); // a disabled agent takes no destination
    EXPECT_TRUE(log->Contains("SetDestination", LogLevel::Error));

    // Enabled again: it starts from where the code left it, with no path, and
    // takes a destination in the same breath (a giant turning on the player).
    agent.SetEnabled(true);
    EXPECT_FALSE(agent.HasPath());
    // No step separates this from enabling, so the agent has to be placed on the mesh by now, at
    // the object's present position rather than where it was disabled.
    ASSERT_TRUE(agent.SetDestination({-5, 0, -5}));
    EXPECT_TRUE(agent.IsOnNavMesh());
    EXPECT_LT(Distance(agent.Object().Position(), {5, 0, 5}), 0.1f);
    EXPECT_TRUE(RunUntil([&] { return Arrived(agent); }, 20.0f));
    EXPECT_LT(Distance(agent.Object().Position(), {-5, 0, -5}), 0.15f);
}

TEST_F(NavMeshAgentTest, ObjectMovedByCodeWhileEnabledContinuesFromThere) {
    AddGround(*world, {40, 40});
    NavMeshAgent& agent = AddAgent(*world, "Walker", {-10, 0, 0});
    ASSERT_TRUE(Nav().Build(*world));
    ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
    RunFor(*world, 0.5);
    agent.Object().SetPosition({0, 0, 12});
    // The agent notices the jump during this step. It keeps its destination and goes on from the
    // new place; the tolerance below leaves room for one frame of walking.
    Step(1, kDt);
    EXPECT_LT(Distance(agent.Object().Position(), {0, 0, 12}), 0.2f);
    EXPECT_TRUE(agent.HasPath());
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent); }, 20.0f));
    EXPECT_LT(Distance(agent.Object().Position(), {10, 0, 0}), 0.15f);
}

TEST_F(NavMeshAgentTest, ChasesATargetSetAgainEveryFrame) {
    AddGround(*world, {40, 40});
    const Vec3 wallSize{2, 3, 10};
    SceneObject& wall = AddObstacle(*world, {0, 0, 0}, wallSize);
    NavMeshAgent& giant = AddAgent(*world, "Giant", {-12, 0, 0}, 4.0f);
    ASSERT_TRUE(Nav().Build(*world));
    // The player walks a circle round the wall at 1.5 m/s; the giant is told every frame.
    auto player = [](double t) {
        // Arc length over radius: at 1.5 m/s on a 9 m circle the angle grows by 1/6 radian per
        // second, 2 radians in the 12 s. The player starts at (9, 0, 0), across the wall from the
        // giant.
        const float a = static_cast<float>(t) * 1.5f / 9.0f;
        return Vec3(9.0f * std::cos(a), 0.0f, 9.0f * std::sin(a));
    };
    bool entered = false;
    float gapAtEnd = 1e9f;
    for (int i = 0; i < 12 * 60; ++i) {
        ASSERT_TRUE(giant.SetDestination(player(world->Time().time)));
        Step(1, kDt);
        entered = entered || InsideBox(wall, wallSize, giant.Object().Position());
        // Only the last two seconds count, as the giant first has to get round the wall. The
        // smallest gap in that time is kept, so one close approach is enough.
        if (i > 10 * 60)
            gapAtEnd = std::min(gapAtEnd, Distance(giant.Object().Position(), player(world->Time().time)));
    }
    EXPECT_FALSE(entered);
    EXPECT_LT(gapAtEnd, 1.0f); // caught up
    EXPECT_FALSE(log->Contains("", LogLevel::Error));
}

TEST_F(NavMeshAgentTest, AgentsHeadingThroughEachOtherKeepApart) {
    struct Case {
        float radius;
        float lateralOffset; // 0: exactly head-on
    };
    for (Case c : {Case{0.5f, 0.0f}, Case{0.5f, 0.3f}, Case{1.0f, 0.0f}}) {
        SCOPED_TRACE("radius " + std::to_string(c.radius) + ", offset " + std::to_string(c.lateralOffset));
        world = std::make_unique<World>();
        AddGround(*world, {30, 30});
        NavMeshAgent& a = AddAgent(*world, "A", {-8, 0, 0});
        // B keeps its z offset at both ends, so the two walk parallel lanes. With offset 0 they
        // meet exactly head-on, where the layout favours neither side for passing.
        NavMeshAgent& b = AddAgent(*world, "B", {8, 0, c.lateralOffset});
        a.radius = b.radius = c.radius;
        ASSERT_TRUE(Nav().Build(*world));
        ASSERT_TRUE(a.SetDestination({8, 0, 0}));
        ASSERT_TRUE(b.SetDestination({-8, 0, c.lateralOffset}));
        float closest = 1e9f;
        const bool both = RunUntil(
            [&] { return Arrived(a) && Arrived(b); }, 30.0f,
            [&] { closest = std::min(closest, Distance(a.Object().Position(), b.Object().Position())); });
        EXPECT_TRUE(both);
        // A quarter of the combined radii may overlap: centres stay at least 0.75 apart for radius
        // 0.5 and 1.5 for radius 1.
        EXPECT_GE(closest, 0.75f * 2.0f * c.radius);
        EXPECT_LT(Distance(a.Object().Position(), {8, 0, 0}), 0.5f);
        EXPECT_LT(Distance(b.Object().Position(), {-8, 0, c.lateralOffset}), 0.5f);
    }
}

TEST_F(NavMeshAgentTest, UnreachableDestinationEndsAtTheNearestReachablePoint) {
    // Two islands with a 6 m gap between x = -2 and x = 4.
    AddGround(*world, {16, 16}, {-10, 0});
    AddGround(*world, {16, 16}, {12, 0});
    NavMeshAgent& agent = AddAgent(*world, "Walker", {-10, 0, 0});
    ASSERT_TRUE(Nav().Build(*world));
    EXPECT_EQ(Nav().CalculatePath({-10, 0, 0}, {12, 0, 0}).status, NavPathStatus::Partial);

    // A partial path is still accepted, so the call returns true. Callers that need to know
    // whether the goal can be reached must look at the path status.
    ASSERT_TRUE(agent.SetDestination({12, 0, 0}));
    float furthest = -1e9f;
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent); }, 20.0f,
                         [&] { furthest = std::max(furthest, agent.Object().Position().x); }));
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Partial);
    EXPECT_LT(furthest, -2.0f);                    // never left its island
    // The island ends at x = -2, so with the check above the agent must halt within 1.5 m of the
    // edge without crossing it.
    EXPECT_GT(agent.Object().Position().x, -3.5f); // but got as near as it could
    const Vec3 rest = agent.Object().Position();
    Step(120, kDt); // no jitter or endless retrying
    EXPECT_LT(Distance(agent.Object().Position(), rest), 1e-3f);
    EXPECT_FALSE(log->Contains("", LogLevel::Error));
}

TEST_F(NavMeshAgentTest, DestinationFarFromTheMeshIsRefusedWithOneError) {
    AddGround(*world, {20, 20});
    NavMeshAgent& agent = AddAgent(*world, "Walker", {0, 0, 0});
    ASSERT_TRUE(Nav().Build(*world));
    ASSERT_TRUE(agent.SetDestination({5, 0, 5}));
    RunFor(*world, 0.3);
    // Repeated every step by a chasing giant: one line, not one per call.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(agent.SetDestination({200, 0, 200}));
    EXPECT_EQ(log->Count("SetDestination"), 1);
    // A refused destination also drops the path to (5, 5) that was being walked, so the agent does
    // not carry on towards an outdated goal.
    EXPECT_FALSE(agent.HasPath());
    const Vec3 held = agent.Object().Position();
    Step(30, kDt);
    EXPECT_LT(Distance(agent.Object().Position(), held), 0.05f);
    // A good destination clears the failure; the next failure is reported again.
    EXPECT_TRUE(agent.SetDestination({-5, 0, -5}));
    EXPECT_FALSE(agent.SetDestination({200, 0, 200}));
    EXPECT_EQ(log->Count("SetDestination"), 2);
}

TEST_F(NavMeshAgentTest, DestinationInsideABuildingMovesToItsEdge) {
    AddGround(*world, {60, 60});
    const Vec3 size{10, 8, 10};
    SceneObject& building = AddObstacle(*world, {15, 0, 0}, size);
    NavMeshAgent& agent = AddAgent(*world, "Giant", {-15, 0, 0});
    ASSERT_TRUE(Nav().Build(*world));
    ASSERT_TRUE(agent.SetDestination(building.Position()));
    // Destination() returns the point the agent is actually heading for, already shifted onto the
    // mesh, and not the one that was passed in.
    EXPECT_FALSE(InsideBox(building, size, agent.Destination()));
    EXPECT_LT(Distance(agent.Destination(), {10, 0, 0}), 1.5f); // the near face, grown by the radius
    bool entered = false;
    ASSERT_TRUE(RunUntil([&] { return Arrived(agent); }, 30.0f,
                         [&] { entered = entered || InsideBox(building, size, agent.Object().Position()); }));
    EXPECT_FALSE(entered);
    // The shifted destination can be reached, so the path counts as complete, unlike that of a
    // goal on a separate island.
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Complete);
    EXPECT_LT(Distance(agent.Object().Position(), building.Position()), 7.0f);
}

TEST_F(NavMeshAgentTest, AgentOffTheMeshLogsOnceAndCanBeWarpedOn) {
    AddGround(*world, {20, 20});
    NavMeshAgent& high = AddAgent(*world, "High", {3, 1.5f, 3}); // above the ground, within reach
    NavMeshAgent& lost = AddAgent(*world, "Lost", {100, 0, 100});
    ASSERT_TRUE(Nav().Build(*world));
    Step(10, kDt);
    EXPECT_TRUE(high.IsOnNavMesh());
    EXPECT_NEAR(high.Object().Position().y, 0.0f, 0.25f); // snapped down onto the mesh
    EXPECT_FALSE(lost.IsOnNavMesh());
    EXPECT_EQ(log->Count("\"Lost\" is not on the navigation mesh"), 1);
    // An agent with no mesh in reach is left exactly where it was, and ten frames of failing to
    // place it give a single log line.
    EXPECT_EQ(lost.Object().Position(), Vec3(100, 0, 100));

    // A warp to a point far from the mesh fails and changes nothing. The next one succeeds, and
    // the agent can take a destination straight after it, without a frame in between.
    EXPECT_FALSE(lost.Warp({200, 0, 200}));
    EXPECT_FALSE(lost.IsOnNavMesh());
    ASSERT_TRUE(lost.Warp({-4, 0, 4}));
    EXPECT_TRUE(lost.IsOnNavMesh());
    EXPECT_LT(Distance(lost.Object().Position(), {-4, 0, 4}), 0.2f);
    ASSERT_TRUE(lost.SetDestination({4, 0, -4}));
    EXPECT_TRUE(RunUntil([&] { return Arrived(lost); }, 20.0f));

    // Warp drops the path.
    ASSERT_TRUE(high.SetDestination({-8, 0, -8}));
    ASSERT_TRUE(high.Warp({8, 0, 8}));
    EXPECT_FALSE(high.HasPath());
    Step(30, kDt);
    EXPECT_LT(Distance(high.Object().Position(), {8, 0, 8}), 0.2f);
}

TEST_F(NavMeshAgentTest, TimeScaleZeroMovesNothing) {
    AddGround(*world, {20, 20});
    NavMeshAgent& agent = AddAgent(*world, "Walker", {-5, 0, 0});
    ASSERT_TRUE(Nav().Build(*world));
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    RunFor(*world, 0.5);
    world->SetTimeScale(0.0f);
    const Vec3 held = agent.Object().Position();
    Step(60, kDt);
    // Frames still run at time scale zero, but the position must not change in the slightest. The
    // path survives, and walking resumes once the scale is back at 1.
    EXPECT_EQ(agent.Object().Position(), held);
    world->SetTimeScale(1.0f);
    EXPECT_TRUE(RunUntil([&] { return Arrived(agent); }, 20.0f));
}

TEST_F(NavMeshAgentTest, CrowdGrowsBeyondItsInitialCapacity) {
    NavMeshSettings s;
    s.initialAgentCapacity = 2;
    // The system is added with its own settings before the first agent and the build, so the crowd
    // starts with room for two and has to grow to hold ten.
    world->AddSystem<NavMeshSystem>(s);
    AddGround(*world, {40, 40});
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 7; ++i)
        agents.push_back(&AddAgent(*world, "A" + std::to_string(i), {-10, 0, -9.0f + 3.0f * i}));
    ASSERT_TRUE(Nav().Build(*world));
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(agents[static_cast<size_t>(i)]->SetDestination({10, 0, -9.0f + 3.0f * i}));
    // More join while the others walk.
    for (int i = 0; i < 3; ++i)
        agents.push_back(&AddAgent(*world, "B" + std::to_string(i), {-10, 0, 12.0f + 2.0f * i}));
    // The newcomers join in this frame; the mesh is not built again for them. The count of 10 is
    // the seven walkers plus these three.
    Step(1, kDt);
    EXPECT_EQ(Nav().PlacedAgentCount(), 10);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(agents[7 + static_cast<size_t>(i)]->SetDestination({10, 0, 12.0f + 2.0f * i}));
    const bool all = RunUntil(
        [&] {
            return std::all_of(agents.begin(), agents.end(), [](NavMeshAgent* a) { return Arrived(*a); });
        },
        30.0f);
    ASSERT_TRUE(all);
    for (size_t i = 0; i < agents.size(); ++i)
        EXPECT_LT(Distance(agents[i]->Object().Position(), agents[i]->Destination()), 0.5f) << i;
}

// Agents leave and join the crowd again (disabled and enabled, warped, moved
// by code) hundreds of times while more join and the crowd grows: every one
// stays in it and still walks to its destination.
TEST_F(NavMeshAgentTest, AgentsLeavingAndJoiningAgainStayInTheCrowd) {
    NavMeshSettings s;
    s.initialAgentCapacity = 2;
    world->AddSystem<NavMeshSystem>(s);
    AddGround(*world, {40, 40});
    std::vector<NavMeshAgent*> agents;
    // Nine lanes 3 m apart, from z = -12 to z = 12, which leaves the agents room to walk side by
    // side at the end.
    auto start = [](size_t i) { return Vec3(-10.0f, 0.0f, -12.0f + 3.0f * static_cast<float>(i)); };
    agents.push_back(&AddAgent(*world, "A0", start(0)));
    ASSERT_TRUE(Nav().Build(*world));
    for (int i = 0; i < 600; ++i) {
        // Fires at i = 0, 75, and so on up to 525, eight times in all; with the agent added before
        // the build that makes nine.
        if (i % 75 == 0 && agents.size() < 9)
            agents.push_back(&AddAgent(*world, "A" + std::to_string(agents.size()), start(agents.size())));
        NavMeshAgent& a = *agents[static_cast<size_t>(i) % agents.size()];
        const size_t at = static_cast<size_t>(i) % agents.size();
        switch (i % 3) {
        case 0:
            // Leaving and rejoining happen with no frame in between, so the agent's place in the
            // crowd is given up and taken again at once.
            a.SetEnabled(false);
            a.SetEnabled(true);
            break;
        case 1:
            ASSERT_TRUE(a.Warp(start(at)));
            break;
        default:
            // Here the agent is not told of the move. It has to find out in the next step that its
            // object is no longer where it left it.
            a.Object().SetPosition(start(at) + Vec3(0.5f, 0.0f, 0.0f));
            break;
        }
        Step(1, kDt);
    }
    ASSERT_EQ(agents.size(), 9u);
    EXPECT_EQ(Nav().PlacedAgentCount(), 9);
    for (size_t i = 0; i < agents.size(); ++i)
        ASSERT_TRUE(agents[i]->SetDestination(start(i) + Vec3(20.0f, 0.0f, 0.0f))) << i;
    EXPECT_TRUE(RunUntil(
        [&] {
            return std::all_of(agents.begin(), agents.end(), [](NavMeshAgent* a) { return Arrived(*a); });
        },
        20.0f));
    for (size_t i = 0; i < agents.size(); ++i)
        EXPECT_LT(Distance(agents[i]->Object().Position(), agents[i]->Destination()), 0.5f) << i;
}

TEST_F(NavMeshAgentTest, DestroyedAgentsLeaveTheCrowdAndTheOthersWalkOn) {
    AddGround(*world, {30, 30});
    NavMeshAgent& doomed = AddAgent(*world, "Doomed", {-8, 0, 2});
    NavMeshAgent& walker = AddAgent(*world, "Walker", {-8, 0, -2});
    SceneObject& holder = world->CreateObject("Holder");
    NavMeshAgent& removed = holder.AddComponent<NavMeshAgent>();
    ASSERT_TRUE(Nav().Build(*world));
    ASSERT_TRUE(doomed.SetDestination({8, 0, 2}));
    ASSERT_TRUE(walker.SetDestination({8, 0, -2}));
    ASSERT_TRUE(removed.SetDestination({8, 0, 0}));
    RunFor(*world, 0.5);
    ASSERT_EQ(Nav().PlacedAgentCount(), 3);
    // Two ways of leaving are covered: destroying a whole object and removing just the component.
    // The counts are read after a step, and both the placed and the registered count must fall to
    // one.
    world->Destroy(doomed.Object());
    world->Destroy(removed); // the component alone; its object stays
    Step(1, kDt);
    EXPECT_EQ(Nav().PlacedAgentCount(), 1);
    EXPECT_EQ(Nav().RegisteredAgentCount(), 1);
    const Vec3 held = holder.Position();
    ASSERT_TRUE(RunUntil([&] { return Arrived(walker); }, 20.0f));
    // With its agent gone, nothing may move the holder any more, so the position is compared
    // exactly.
    EXPECT_EQ(holder.Position(), held);
    EXPECT_LT(Distance(walker.Object().Position(), {8, 0, -2}), 0.15f);
}

TEST_F(NavMeshAgentTest, SameInputsGiveTheSameWalk) {
    auto run = [](std::vector<Vec3>& out) {
        World w;
        AddGround(w, {30, 30});
        AddObstacle(w, {0, 0, 0}, {3, 3, 3});
        std::vector<NavMeshAgent*> agents;
        for (int i = 0; i < 6; ++i)
            agents.push_back(&AddAgent(w, "A", {-10, 0, -5.0f + 2.0f * i}));
        w.GetOrAddSystem<NavMeshSystem>().Build(w);
        // The goals mirror the starting rows, so the lanes cross: the first agent goes from z = -5
        // to 5 and the last from 5 to -5. Avoidance between agents thus takes part in the
        // comparison.
        for (int i = 0; i < 6; ++i)
            agents[static_cast<size_t>(i)]->SetDestination({10, 0, 5.0f - 2.0f * i});
        StepFrames(w, 300, kDt);
        for (NavMeshAgent* a : agents)
            out.push_back(a->Object().Position());
    };
    std::vector<Vec3> first, second;
    run(first);
    run(second);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], second[i]) << i;
}

} // namespace

namespace {

// Adds nothing to the base fixture; it only groups the crowd tests under a name of their own.
class CrowdTest : public NavTest {};

/// Deepest overlap among every pair of agents, as a fraction of the radius
/// (0: no two agents closer than twice their radius).
float WorstOverlap(const std::vector<NavMeshAgent*>& agents, float radius) {
    float worst = 0.0f;
    for (size_t i = 0; i < agents.size(); ++i)
        for (size_t j = i + 1; j < agents.size(); ++j) {
            const Vec3 a = agents[i]->Object().Position(), b = agents[j]->Object().Position();
            // Height is ignored, so only the distance on the ground counts. With radius 0.5 and
            // centres 0.75 apart the overlap is (1 - 0.75) / 0.5 = 0.5 radii. Pairs further apart
            // give negative values, which the starting 0 absorbs.
            const float d = glm::length(Vec2(a.x - b.x, a.z - b.z));
            worst = std::max(worst, (2.0f * radius - d) / radius);
        }
    return worst;
}

TEST_F(CrowdTest, CloseAgentsSentToOnePointDoNotStackOntoEachOther) {
    // Agents start on a square grid 2 m apart round the origin and all head
    // for one point beside it; the crowd must keep every pair apart however
    // many of them press together there.
    for (int count : {10, 20, 50}) {
        SCOPED_TRACE(std::to_string(count) + " agents");
        world = std::make_unique<World>();
        AddGround(*world, {60, 60});
        std::vector<NavMeshAgent*> agents;
        // The smallest square that holds them all: 10 agents give 4 columns, 20 give 5 and 50 give
        // 8. The remainder of i picks the column and the quotient the row.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        for (int i = 0; i < count; ++i) {
            const Vec3 at(-10.0f + 2.0f * static_cast<float>(i % side), 0.0f,
                          -5.0f + 2.0f * static_cast<float>(i / side));
            agents.push_back(&AddAgent(*world, "A" + std::to_string(i), at));
            agents.back()->acceleration = 8.0f;
        }
        ASSERT_TRUE(Nav().Build(*world));
        for (NavMeshAgent* a : agents)
            ASSERT_TRUE(a->SetDestination({12, 0, 0}));
        float worstWhileWalking = 0.0f;
        // Runs the full 20 s without waiting for arrivals, so the overlap at rest is measured
        // after the same time for every count. On the way, each tenth frame is enough of a sample.
        for (int frame = 0; frame < static_cast<int>(20.0f / kDt); ++frame) {
            Step(1, kDt);
            if (frame % 10 == 0) worstWhileWalking = std::max(worstWhileWalking, WorstOverlap(agents, 0.5f));
        }
        const float worstAtRest = WorstOverlap(agents, 0.5f);
        // Half a radius is 0.25 m here, so resting centres must be more than 0.75 m apart. While
        // walking, slightly more overlap is allowed.
        EXPECT_LT(worstAtRest, 0.5f) << "deepest overlap at the goal, in radii";
        EXPECT_LT(worstWhileWalking, 0.6f) << "deepest overlap on the way, in radii";
        int reached = 0;
        // The room a packed crowd needs grows with its number, so its radius grows with the square
        // root: the limit is about 3.6 m for 10 agents and 5.5 m for 50.
        for (NavMeshAgent* a : agents)
            reached += Distance(a->Object().Position(), {12, 0, 0}) <
                               0.5f * std::sqrt(static_cast<float>(count)) + 2.0f
                           ? 1
                           : 0;
        EXPECT_EQ(reached, count) << "every agent gathers round the goal";
    }
}

TEST_F(CrowdTest, ALargerAgentJoiningLaterIsKeptApartFromTheCrowd) {
    // Twenty small agents gather at a point; then a giant three times their
    // radius joins and walks through the gathering to the far side.
    world = std::make_unique<World>();
    AddGround(*world, {60, 60});
    std::vector<NavMeshAgent*> small;
    for (int i = 0; i < 20; ++i) {
        small.push_back(&AddAgent(
            *world, "A" + std::to_string(i),
            {-6.0f + 2.0f * static_cast<float>(i % 5), 0, -4.0f + 2.0f * static_cast<float>(i / 5)}));
        small.back()->acceleration = 8.0f;
    }
    ASSERT_TRUE(Nav().Build(*world));
    for (NavMeshAgent* a : small)
        ASSERT_TRUE(a->SetDestination({0, 0, 0}));
    // Eight seconds let the small agents gather, so the giant meets a standing crowd and not one
    // still on its way.
    Step(static_cast<int>(8.0f / kDt), kDt);
    NavMeshAgent& giant = AddAgent(*world, "Giant", {-15, 0, 0});
    giant.radius = 1.5f;
    giant.acceleration = 8.0f;
    // The radius is set before this step, in which the giant joins, so it enters the crowd at its
    // full size.
    Step(1, kDt);
    ASSERT_TRUE(giant.SetDestination({15, 0, 0}));
    float closest = 1e9f;
    for (int frame = 0; frame < static_cast<int>(15.0f / kDt); ++frame) {
        Step(1, kDt);
        for (NavMeshAgent* a : small) {
            const Vec3 d = a->Object().Position() - giant.Object().Position();
            closest = std::min(closest, glm::length(Vec2(d.x, d.z)));
        }
    }
    // The radii add up to 2.0 and a quarter of that may overlap, so the centres must stay at least
    // 1.5 apart on the ground.
    EXPECT_GE(closest, 0.75f * (1.5f + 0.5f)) << "nearest approach of the giant's centre to a small agent's";
    EXPECT_LT(WorstOverlap(small, 0.5f), 0.5f);
    EXPECT_GT(giant.Object().Position().x, 12.0f) << "the giant got through";
    EXPECT_EQ(Nav().PlacedAgentCount(), 21);
}

} // namespace
