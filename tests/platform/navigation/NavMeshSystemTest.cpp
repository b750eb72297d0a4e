#include "tests/platform/navigation/NavTestScene.h"

using namespace platform;
using namespace nav_test;

namespace {

constexpr float kDt = 1.0f / 60.0f;

class NavMeshSystemTest : public NavTest {
protected:
    bool WalkTo(NavMeshAgent& a, const Vec3& target, float seconds = 30.0f) {
        if (!a.SetDestination(target)) return false;
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            Step(1, kDt);
            if (!a.PathPending() && !a.HasPath()) return Distance(a.Object().Position(), target) < 0.3f;
        }
        return false;
    }
};

TEST_F(NavMeshSystemTest, BuildsFromGroundAndCarvesObstaclesGrownByTheAgentRadius) {
    AddGround(*world, {40, 40});
    AddObstacle(*world, {0, 0, 0}, {6, 4, 6});
    AddObstacle(*world, {12, 0, 12}, {4, 4, 4}, 45.0f);
    ASSERT_TRUE(Nav().Build(*world));
    const NavMeshBuildReport& r = Nav().LastBuild();
    EXPECT_EQ(r.walkableBoxes, 1);
    EXPECT_EQ(r.obstacleBoxes, 2);
    EXPECT_GT(r.tiles, 1); // 40 m is more than one 16 m tile
    EXPECT_GT(r.polygons, 0);

    struct Probe {
        Vec3 at;
        bool walkable;
    };
    const float diagonal = 2.0f * std::sqrt(2.0f); // the rotated box reaches this far along the axes
    for (Probe p : {Probe{{10, 0, -10}, true}, Probe{{0, 0, 0}, false}, Probe{{2.9f, 0, 0}, false},
                    Probe{{3.3f, 0, 0}, false}, // within the agent radius of the face
                    Probe{{4.0f, 0, 0}, true}, Probe{{12, 0, 12}, false},
                    Probe{{12 + diagonal - 0.2f, 0, 12}, false}, // a corner of the rotated box
                    Probe{{14.2f, 0, 14.2f}, true},              // beside the rotated box's edge
                    Probe{{25, 0, 0}, false}}) {                 // beyond the ground
        Vec3 hit;
        const bool found = Nav().SamplePosition(p.at, {0.05f, 1.0f, 0.05f}, &hit);
        EXPECT_EQ(found, p.walkable) << p.at.x << ", " << p.at.z;
        if (found) {
            EXPECT_NEAR(hit.y, 0.0f, 0.1f); // objects stand on the ground's top
        }
    }
}

// Every search for the mesh near a point looks close first and widens only
// when it must; over a grid of destinations round a level-like map (houses
// of several sizes, one turned, walls, a raised terrace, the map's edge,
// points above, below and far off), it must name the same polygon and the
// same point as a search of the whole box.
TEST_F(NavMeshSystemTest, TheCloseFirstSearchFindsWhatTheWholeBoxFinds) {
    AddGround(*world, {90, 70});
    AddObstacle(*world, {-20, 0, -10}, {10, 8, 10});
    AddObstacle(*world, {5, 0, 12}, {6, 5, 14});
    AddObstacle(*world, {25, 0, -15}, {4, 4, 4}, 30.0f);
    AddObstacle(*world, {-5, 0, -25}, {30, 3, 1});
    AddObstacle(*world, {30, 0, 20}, {16, 10, 16});
    auto& terrace = world->CreateObject("Terrace");
    terrace.SetPosition({-30, 0.75f, 22});
    terrace.AddComponent<NavGeometry>(NavGeometryKind::Walkable, Vec3(20, 1.5f, 14));
    ASSERT_TRUE(Nav().Build(*world));
    const Vec3 extents[] = {Nav().Settings().destinationExtents,
                            Nav().Settings().placementExtents,
                            {30.0f, 10.0f, 5.0f},
                            {6.0f, 2.0f, 6.0f}};
    int found = 0, moved = 0, missing = 0;
    for (const Vec3& e : extents)
        for (float y : {0.0f, 1.6f, -3.0f, 9.0f})
            for (float z = -50.0f; z <= 50.0f; z += 0.9f)
                for (float x = -62.0f; x <= 62.0f; x += 0.9f) {
                    const Vec3 at(x, y, z);
                    Vec3 close(0.0f), whole(0.0f);
                    const std::uint64_t a = Nav().NearestPolygon(at, e, &close);
                    const std::uint64_t b = Nav().NearestPolygon(at, e, &whole, true);
                    ASSERT_EQ(a, b) << at.x << ", " << at.y << ", " << at.z << " within " << e.x << ", "
                                    << e.y << ", " << e.z;
                    if (a == 0) {
                        ++missing;
                        continue;
                    }
                    ASSERT_EQ(close, whole) << at.x << ", " << at.y << ", " << at.z;
                    ++found;
                    moved += Distance(Vec3(close.x, 0, close.z), Vec3(x, 0, z)) > 1.0f ? 1 : 0;
                }
    // The grid covers open ground, points pulled out of houses and points with nothing near.
    EXPECT_GT(found, 50000);
    EXPECT_GT(moved, 5000);
    EXPECT_GT(missing, 5000);
}

// Destinations asked for again and again (giants sent to the same
// buildings) are remembered per mesh: every agent sent to a point inside a
// house gets the point a whole-box search gives, and once the mesh is built
// anew without the house the same point is walkable and is where they go.
TEST_F(NavMeshSystemTest, ARememberedDestinationFollowsTheMeshItWasFoundOn) {
    AddGround(*world, {60, 60});
    SceneObject& house = AddObstacle(*world, {10, 0, 0}, {8, 8, 8});
    ASSERT_TRUE(Nav().Build(*world));
    const Vec3 target(10.0f, 0.0f, 0.5f);
    Vec3 expected;
    ASSERT_NE(Nav().NearestPolygon(target, Nav().Settings().destinationExtents, &expected, true), 0u);
    ASSERT_GT(Distance(expected, target), 3.5f) << "pulled out of the house";
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 6; ++i)
        agents.push_back(&AddAgent(*world, "A" + std::to_string(i), {-10.0f, 0.0f, -10.0f + 4.0f * i}));
    Step(1, kDt);
    for (NavMeshAgent* a : agents) {
        ASSERT_TRUE(a->SetDestination(target));
        EXPECT_EQ(a->Destination(), expected);
        EXPECT_EQ(Nav().CalculatePath(a->Object().Position(), target).corners.back(), expected);
    }
    house.GetComponent<NavGeometry>()->SetEnabled(false);
    ASSERT_TRUE(Nav().Build(*world));
    Vec3 open;
    ASSERT_NE(Nav().NearestPolygon(target, Nav().Settings().destinationExtents, &open, true), 0u);
    EXPECT_LT(Distance(open, target), 0.3f);
    for (NavMeshAgent* a : agents) {
        ASSERT_TRUE(a->SetDestination(target));
        EXPECT_EQ(a->Destination(), open);
    }
}

// A rebuild of the same boxes with the same settings (each level start) reuses
// the earlier mesh; it must answer exactly as a fresh one does, and any change
// of box or setting must build anew.
TEST_F(NavMeshSystemTest, RepeatedBuildsOfTheSameBoxesReuseAnIdenticalMesh) {
    // Sizes no other test uses, so the first build here is a fresh one.
    auto makeLevel = [](World& w, float obstacleX) {
        AddGround(w, {37.25f, 29.5f}, {1.5f, -2.25f});
        AddObstacle(w, {obstacleX, 0, 1}, {5.5f, 4, 3.25f}, 20.0f);
        AddObstacle(w, {-9, 0, -8}, {3, 4, 7});
    };
    const Vec3 from{-15, 0, 9}, to{14, 0, -12};
    struct Answer {
        NavMeshBuildReport report;
        std::vector<Vec3> corners;
        Vec3 sampled{0.0f};
    };
    auto build = [&](float obstacleX, float agentRadius) {
        Answer a;
        auto w = std::make_unique<World>();
        makeLevel(*w, obstacleX);
        auto& nav = w->GetOrAddSystem<NavMeshSystem>();
        NavMeshSettings settings = nav.Settings();
        settings.agentRadius = agentRadius;
        nav.SetSettings(settings);
        EXPECT_TRUE(nav.Build(*w));
        a.report = nav.LastBuild();
        const NavPath path = nav.CalculatePath(from, to);
        EXPECT_EQ(path.status, NavPathStatus::Complete);
        a.corners = path.corners;
        EXPECT_TRUE(nav.SamplePosition({2.0f, 0, 3.4f}, {3, 2, 3}, &a.sampled));
        return a; // the world goes: the kept mesh must not depend on it
    };
    const Answer fresh = build(2.0f, 0.5f);
    EXPECT_FALSE(fresh.report.reused);
    ASSERT_GE(fresh.corners.size(), 3u) << "the path bends round the obstacles";

    const Answer again = build(2.0f, 0.5f);
    EXPECT_TRUE(again.report.reused);
    EXPECT_EQ(again.report.tiles, fresh.report.tiles);
    EXPECT_EQ(again.report.polygons, fresh.report.polygons);
    ASSERT_EQ(again.corners.size(), fresh.corners.size());
    for (size_t i = 0; i < fresh.corners.size(); ++i)
        EXPECT_EQ(again.corners[i], fresh.corners[i]) << "corner " << i;
    EXPECT_EQ(again.sampled, fresh.sampled);

    struct Change {
        const char* what;
        float obstacleX, agentRadius;
        bool movesTheSample; // a change below the voxel size leaves the same mesh
    };
    for (Change c : {Change{"an obstacle moved by 1 cm", 2.01f, 0.5f, false},
                     Change{"a wider agent", 2.0f, 0.75f, true}}) {
        const Answer changed = build(c.obstacleX, c.agentRadius);
        EXPECT_FALSE(changed.report.reused) << c.what;
        if (c.movesTheSample) {
            EXPECT_NE(changed.sampled, fresh.sampled) << c.what;
        }
    }
    // The earlier build is still there after the others.
    EXPECT_TRUE(build(2.0f, 0.5f).report.reused);
}

TEST_F(NavMeshSystemTest, GroundFollowsItsObjectsTransform) {
    // A raised, rotated and scaled platform: the walkable top is at y = 3.
    SceneObject& root = world->CreateObject("Level");
    root.SetPosition({100, 2, 0});
    SceneObject& platformObj = world->CreateObject("Platform", &root);
    platformObj.SetLocalScale({2, 1, 1});
    platformObj.SetLocalEulerAngles({0, 90, 0});
    platformObj.AddComponent<NavGeometry>(NavGeometryKind::Walkable, Vec3(10, 2, 4));
    ASSERT_TRUE(Nav().Build(*world));
    Vec3 hit;
    // Scaled along its local x (20 m), which the yaw turns onto world z.
    EXPECT_TRUE(Nav().SamplePosition({100, 3, 8}, {0.1f, 0.5f, 0.1f}, &hit));
    EXPECT_NEAR(hit.y, 3.0f, 0.1f);
    EXPECT_FALSE(Nav().SamplePosition({108, 3, 0}, {0.1f, 0.5f, 0.1f}, &hit));
}

TEST_F(NavMeshSystemTest, SceneLoadBuildsTheMeshQuietly) {
    Nav();
    world->RegisterScene("Arena", [](World& w) {
        AddGround(w, {20, 20});
        AddAgent(w, "Giant", {-5, 0, 0});
    });
    world->RegisterScene("Empty", [](World&) {});
    ASSERT_TRUE(world->LoadScene("Arena"));
    EXPECT_TRUE(Nav().HasNavMesh());
    Step(1, kDt);
    NavMeshAgent* giant = world->FindObjectOfType<NavMeshAgent>();
    ASSERT_NE(giant, nullptr);
    EXPECT_TRUE(WalkTo(*giant, {5, 0, 0}));

    ASSERT_TRUE(world->LoadScene("Empty"));
    EXPECT_FALSE(Nav().HasNavMesh());
    EXPECT_EQ(Nav().RegisteredAgentCount(), 0);
    EXPECT_FALSE(log->Contains("", LogLevel::Error));
}

TEST_F(NavMeshSystemTest, RebuildAfterALevelCopyPlacesTheCopiedAgents) {
    Nav();
    world->RegisterScene("Game", [](World&) {});
    SceneObject& level = world->CreateTemplate("Level1");
    AddGround(*world, {40, 40}, {0, 0}, &level);
    AddObstacle(*world, {0, 0, 0}, {2, 3, 16}, 0.0f, &level);
    NavMeshAgent& templateAgent = AddAgent(*world, "Giant", {-10, 0, 0}, 4.0f, &level);
    templateAgent.stoppingDistance = 1.0f;
    templateAgent.angularSpeed = 200.0f;

    ASSERT_TRUE(world->LoadScene("Game"));
    EXPECT_FALSE(Nav().HasNavMesh()); // the level is not in the scene yet
    Step(1, kDt);

    // The game copies its level in at the first frame; the agents wait for a mesh.
    SceneObject& copy = world->Instantiate(level, Vec3(50, 0, 0), IdentityQuat());
    Step(2, kDt);
    auto agents = copy.GetComponentsInChildren<NavMeshAgent>();
    ASSERT_EQ(agents.size(), 1u);
    NavMeshAgent& giant = *agents[0];
    EXPECT_FALSE(giant.IsOnNavMesh());
    EXPECT_EQ(giant.Speed(), 4.0f);
    EXPECT_EQ(giant.stoppingDistance, 1.0f);
    EXPECT_EQ(giant.angularSpeed, 200.0f);
    EXPECT_FALSE(log->Contains("", LogLevel::Error)); // waiting for a mesh is no error

    ASSERT_TRUE(Nav().Build(*world));
    EXPECT_TRUE(giant.IsOnNavMesh());
    EXPECT_EQ(Nav().PlacedAgentCount(), 1);
    // The copy sits at x + 50: the wall is at x = 50.
    ASSERT_TRUE(giant.SetDestination({60, 0, 0}));
    bool crossedWall = false;
    for (int i = 0; i < 1800 && (giant.HasPath() || giant.PathPending()); ++i) {
        Step(1, kDt);
        const Vec3 p = giant.Object().Position();
        crossedWall = crossedWall || (std::abs(p.x - 50) < 1.0f && std::abs(p.z) < 8.0f);
    }
    EXPECT_FALSE(crossedWall);
    EXPECT_LE(Distance(giant.Object().Position(), {60, 0, 0}), 1.15f);

    // A second copy brings its own agent into the same crowd.
    SceneObject& copy2 = world->Instantiate(level);
    copy2.SetPosition({50, 0, 0}); // moved after the copy, in the same frame
    Step(1, kDt);
    EXPECT_EQ(Nav().PlacedAgentCount(), 2);
    NavMeshAgent& second = *copy2.GetComponentsInChildren<NavMeshAgent>()[0];
    EXPECT_TRUE(second.IsOnNavMesh());
    EXPECT_LT(Distance(second.Object().Position(), {40, 0, 0}), 0.3f);
    // The copy was enabled before code moved it to x + 50; at the template's
    // own spot (x = -10) there is no mesh: placement waited for the move.
    EXPECT_FALSE(log->Contains("", LogLevel::Error));
}

TEST_F(NavMeshSystemTest, RebuildKeepsWalkingAgentsOnTheirWay) {
    AddGround(*world, {40, 40});
    NavMeshAgent& agent = AddAgent(*world, "Walker", {-10, 0, 0});
    ASSERT_TRUE(Nav().Build(*world));
    ASSERT_TRUE(agent.SetDestination({10, 0, 0}));
    RunFor(*world, 1.0);
    // A wall appears across the way; the rebuilt mesh routes round it.
    SceneObject& wall = AddObstacle(*world, {3, 0, 0}, {2, 3, 16});
    (void)wall;
    ASSERT_TRUE(Nav().Build(*world));
    EXPECT_TRUE(agent.HasPath());
    bool crossed = false;
    for (int i = 0; i < 1800 && (agent.HasPath() || agent.PathPending()); ++i) {
        Step(1, kDt);
        const Vec3 p = agent.Object().Position();
        crossed = crossed || (std::abs(p.x - 3) < 1.0f && std::abs(p.z) < 8.0f);
    }
    EXPECT_FALSE(crossed);
    EXPECT_LT(Distance(agent.Object().Position(), {10, 0, 0}), 0.3f);
}

TEST_F(NavMeshSystemTest, GeometryChangesRebuildOnlyWhenTheSettingsAskForIt) {
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic" : "explicit");
        world = std::make_unique<World>();
        NavMeshSettings s;
        s.rebuildWhenGeometryChanges = automatic;
        world->AddSystem<NavMeshSystem>(s);
        SceneObject& ground = AddGround(*world, {20, 20});
        Step(1, kDt);
        EXPECT_EQ(Nav().HasNavMesh(), automatic);
        ground.SetActive(false);
        Step(1, kDt);
        EXPECT_FALSE(Nav().HasNavMesh());
    }
}

TEST_F(NavMeshSystemTest, FailedOrEmptyBuildsAreReported) {
    // Nothing to build from: an explicit build says so.
    EXPECT_FALSE(Nav().Build(*world));
    EXPECT_TRUE(log->Contains("no enabled Walkable NavGeometry", LogLevel::Error));

    // Disabled geometry does not count.
    SceneObject& ground = AddGround(*world, {20, 20});
    ground.GetComponent<NavGeometry>()->SetEnabled(false);
    log->Clear();
    EXPECT_FALSE(Nav().Build(*world));
    EXPECT_TRUE(log->Contains("no enabled Walkable NavGeometry", LogLevel::Error));

    // A good mesh survives a failed build, and an agent walking on it walks on.
    ground.GetComponent<NavGeometry>()->SetEnabled(true);
    NavMeshAgent& agent = AddAgent(*world, "Walker", {-5, 0, 0});
    ASSERT_TRUE(Nav().Build(*world));
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    const NavMeshSettings good = Nav().Settings();
    struct Case {
        const char* what;
        void (*spoil)(NavMeshSettings&, SceneObject&);
        const char* says;
    };
    const Case cases[] = {
        {"zero cell size", [](NavMeshSettings& s, SceneObject&) { s.cellSize = 0.0f; }, "invalid settings"},
        {"tiny tiles", [](NavMeshSettings& s, SceneObject&) { s.tileSize = 2; }, "invalid settings"},
        {"too many tiles",
         [](NavMeshSettings&, SceneObject& g) { g.GetComponent<NavGeometry>()->size = Vec3(2100, 1, 2100); },
         "raise NavMeshSettings.tileSize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavMeshSettings s = good;
        c.spoil(s, ground);
        Nav().SetSettings(s);
        log->Clear();
        EXPECT_TRUE(Nav().Build(*world));
        EXPECT_NE(Nav().LastBuild().error.find(c.says), std::string::npos) << Nav().LastBuild().error;
        EXPECT_EQ(log->Count("the previous navigation mesh stays"), 1);
        Vec3 hit;
        EXPECT_TRUE(Nav().SamplePosition({0, 0, 0}, {0.1f, 1, 0.1f}, &hit));
        Nav().SetSettings(good);
        ground.GetComponent<NavGeometry>()->size = Vec3(20, 1, 20);
    }
    EXPECT_TRUE(agent.HasPath());
    Step(300, kDt);
    EXPECT_LT(Distance(agent.Object().Position(), {5, 0, 0}), 0.15f);
}

TEST_F(NavMeshSystemTest, NoMeshMeansNoPathsAndNoCrash) {
    NavMeshAgent& agent = AddAgent(*world, "Walker", {0, 0, 0});
    Step(3, kDt);
    EXPECT_FALSE(agent.IsOnNavMesh());
    EXPECT_FALSE(agent.SetDestination({5, 0, 0}));
    EXPECT_TRUE(log->Contains("no navigation mesh", LogLevel::Error));
    EXPECT_FALSE(agent.Warp({1, 0, 1}));
    EXPECT_EQ(Nav().CalculatePath({0, 0, 0}, {5, 0, 0}).status, NavPathStatus::Invalid);
    Vec3 hit;
    EXPECT_FALSE(Nav().SamplePosition({0, 0, 0}, {1, 1, 1}, &hit));
    // Destroying the agent's object leaves the system clean.
    world->Destroy(agent.Object());
    Step(1, kDt);
    EXPECT_EQ(Nav().RegisteredAgentCount(), 0);
}

} // namespace
