// A giant's health: the stage scaling, whole-body damage, stagger and its
// recovery, turning on the player, the bar and its lagging bar, death, and
// the weak points.

#include "GiantFixture.h"

#include "game/combat/Point.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace giants;

namespace {

/// The weak-point marker's stand-in: the instance must carry the prefab's component.
class Marker : public platform::Component {
    GIANTS_COMPONENT(Marker)
};

using platform::SceneObject;

// A power of two, so sums of frames are exact in binary: 0.25 s is 16 frames and 0.5 s is 32, with
// no drift in the timing checks.
constexpr float kFrame = 1.0f / 64.0f;

class GiantHealthTest : public combat_testing::GiantTest {
protected:
    /// A started giant of template health 100 (400 at stage 1), out of play so its routine stays put.
    Giants& Started(int stage = 1) {
        // Play is stopped and the stage set before the giant exists, because its start step runs
        // in the frame below. That frame also resets the state and the hit counter, so a test that
        // needs other values must set them after this call.
        manager->GameIsPlay = false;
        data->Stage = stage;
        Giants& g = MakeGiant({0.0f, 0.0f, 0.0f});
        world->Frame(kFrame);
        return g;
    }
};

struct StageCase {
    int stage;
    float health;
};

// Expected health is the template's 100 times 4 times a stage factor of 1, 1.5 or 2, so stage 2
// gives 600.
class GiantStageTest : public GiantHealthTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(GiantStageTest, HealthScalesWithTheStage) {
    Giants& g = Started(GetParam().stage);
    EXPECT_EQ(g.totalHealth, GetParam().health);
    EXPECT_EQ(g.maxHealth, GetParam().health);
}

INSTANTIATE_TEST_SUITE_P(Stages, GiantStageTest,
                         ::testing::Values(StageCase{1, 400.0f}, StageCase{2, 600.0f}, StageCase{3, 800.0f}),
                         [](const auto& info) { return "Stage" + std::to_string(info.param.stage); });

TEST_F(GiantHealthTest, TheStartStepSetsUpTheGiant) {
    manager->GameIsPlay = false;
    Giants& g = MakeGiant({0.0f, 0.0f, 0.0f});
    // Deliberately wrong values: only a start step that really overwrites them can give the Idle
    // and 2 expected below.
    g.gState = GiantsState::Pursue;
    g.numbers = 7;
    world->Frame(kFrame);
    const auto parts = PartsOf(g);
    EXPECT_EQ(g.gState, GiantsState::Idle);
    EXPECT_EQ(g.numbers, 2);
    EXPECT_EQ(parts.ani, g.GetComponent<platform::Animator>());
    EXPECT_FALSE(parts.holder->ActiveSelf());
    EXPECT_FALSE(parts.sign->ActiveSelf());
    EXPECT_EQ(g.RoutineCount(), 1);
}

// No frame runs between the shots, so all that is checked here happens inside CrucialInjury
// itself. 39 shots take 390 of 400 and leave 10, a bar of 10 / 400 = 0.025.
TEST_F(GiantHealthTest, FortyShotsOfTenKillAStageOneGiant) {
    Giants& g = Started();
    manager->AddCoin = 0;
    for (int shot = 0; shot < 39; ++shot)
        g.CrucialInjury(10.0f);
    EXPECT_FLOAT_EQ(g.totalHealth, 10.0f);
    EXPECT_FLOAT_EQ(g.GBarFillAmount, 0.025f);
    EXPECT_FLOAT_EQ(PartsOf(g).bar->FillAmount(), 0.025f);
    EXPECT_NE(g.gState, GiantsState::Die);
    EXPECT_EQ(level->giants.size(), 1u);

    g.CrucialInjury(10.0f);
    EXPECT_EQ(g.gState, GiantsState::Die);
    EXPECT_EQ(manager->AddCoin, 50);
    EXPECT_TRUE(level->giants.empty()) << "it leaves the level's list";
    EXPECT_EQ(log->Count("游戏胜利"), 1)
        << "the counter was refreshed and, with no giant left, the level won";
    EXPECT_EQ(PartsOf(g).body->SharedMaterial(), g.WhiteMaterial);
    // The trigger is still pending because no frame has let the animator consume it.
    EXPECT_TRUE(PartsOf(g).ani->IsTriggerSet("Die"));
}

TEST_F(GiantHealthTest, DeathIsFinal) {
    Giants& g = Started();
    // A second living giant keeps the level's list from emptying, so this death must not log the
    // win.
    Giants& other = MakeGiant({50.0f, 0.0f, 0.0f});
    world->Frame(kFrame);
    g.CrucialInjury(1000.0f);
    // Health is not clamped: 400 - 1000 = -600. A later hit that still counted would therefore
    // show as -610.
    EXPECT_FLOAT_EQ(g.totalHealth, -600.0f);
    g.CrucialInjury(10.0f);
    g.CrucialInjury(10.0f);
    EXPECT_FLOAT_EQ(g.totalHealth, -600.0f) << "damage to a dead giant is ignored";
    EXPECT_EQ(manager->AddCoin, 50);
    ASSERT_EQ(level->giants.size(), 1u);
    EXPECT_EQ(level->giants[0].Get(), &other);
    EXPECT_EQ(log->Count("游戏胜利"), 0);

    // The Ref tells when the giant is gone; g itself must not be touched after the second run. The
    // runs end at 4.9 s and 5.1 s, either side of the 5 s delay.
    platform::Ref<Giants> ref(&g);
    platform::RunFor(*world, 4.9, kFrame);
    EXPECT_TRUE(ref);
    platform::RunFor(*world, 0.2, kFrame);
    EXPECT_FALSE(ref) << "destroyed 5 s after death";
}

// The counter starts at 2 and each of the first two hits takes one off. The hit that finds it at 0
// turns the giant, so the order is 2, 1, 0, turn.
TEST_F(GiantHealthTest, TheThirdHitTurnsTheGiantOnThePlayer) {
    Player& player = MakePlayer({0.0f, 0.0f, 30.0f});
    Giants& g = Started();
    g.CrucialInjury(1.0f);
    EXPECT_EQ(g.numbers, 1);
    EXPECT_EQ(g.gState, GiantsState::Idle);
    g.CrucialInjury(1.0f);
    EXPECT_EQ(g.numbers, 0);
    EXPECT_EQ(g.gState, GiantsState::Idle);
    EXPECT_FALSE(g.SighSymbol->ActiveSelf());
    g.CrucialInjury(1.0f);
    EXPECT_EQ(g.gState, GiantsState::ReadyPursue);
    EXPECT_EQ(g.targetPlayer.Get(), &player);
    EXPECT_TRUE(g.SighSymbol->ActiveSelf());

    g.gState = GiantsState::Pursue;
    // The target is cleared so that a hit which wrongly picked the player again would be seen.
    g.targetPlayer.Reset();
    g.CrucialInjury(1.0f);
    EXPECT_EQ(g.gState, GiantsState::Pursue) << "hits during the chase change no state";
    EXPECT_FALSE(g.targetPlayer);
    EXPECT_EQ(g.numbers, 0);
}

TEST_F(GiantHealthTest, TheAlertSignGoesAtDeath) {
    MakePlayer({0.0f, 0.0f, 30.0f});
    // Killed by a hit that turns it (the third) and killed after it turned: no sign over the body either way.
    for (const int hitsBefore : {2, 3}) {
        // Each round needs a new giant, since death is final, and a frame of its own to run the
        // start step. After two hits the counter is 0, so the killing blow is also the one that
        // would raise the sign.
        Giants& g = MakeGiant({0.0f, 0.0f, 10.0f * static_cast<float>(hitsBefore)});
        world->Frame(kFrame);
        for (int i = 0; i < hitsBefore; ++i)
            g.CrucialInjury(1.0f);
        EXPECT_EQ(g.SighSymbol->ActiveSelf(), hitsBefore == 3);
        g.CrucialInjury(10000.0f);
        EXPECT_EQ(g.gState, GiantsState::Die);
        EXPECT_FALSE(g.SighSymbol->ActiveSelf()) << "after " << hitsBefore << " hits";
        g.CrucialInjury(1.0f);
        EXPECT_FALSE(g.SighSymbol->ActiveSelf()) << "a hit on the body shows nothing";
    }
}

struct StaggerCase {
    const char* label;
    GiantsState state;
    const char* pending; // a hit trigger already set, or null
    bool staggers;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// StaggerCase. Failure messages then show the label instead of raw bytes.
void PrintTo(const StaggerCase& c, std::ostream* os) {
    *os << c.label;
}

class GiantStaggerTest : public GiantHealthTest, public ::testing::WithParamInterface<StaggerCase> {};

TEST_P(GiantStaggerTest, AHitStaggersUnlessStrikingOrAlreadyHit) {
    const StaggerCase& c = GetParam();
    Giants& g = Started();
    // The giant was built without an agent and has already started, so the reference is filled in
    // by hand. The speed of 3 lets a stagger, which sets it to 0, be told from no change.
    auto& agent = g.Object().AddComponent<platform::NavMeshAgent>();
    g.agent = platform::Ref<platform::NavMeshAgent>(agent);
    agent.SetSpeed(3.0f);
    platform::Animator& ani = *PartsOf(g).ani;
    // Set after the start step, which would put the state back to Idle. No frame follows before
    // the hit, so a pending trigger is still there when CrucialInjury looks.
    g.gState = c.state;
    if (c.pending) ani.SetTrigger(c.pending);

    g.CrucialInjury(25.0f);
    EXPECT_FLOAT_EQ(g.totalHealth, 375.0f) << "the damage always counts";
    const bool hit1 = ani.IsTriggerSet("Hit1"), hit2 = ani.IsTriggerSet("Hit2");
    if (c.staggers) {
        EXPECT_TRUE(hit1 != hit2) << "one of Hit1 and Hit2";
        EXPECT_EQ(agent.Speed(), 0.0f);
        EXPECT_EQ(ani.Speed(), 0.5f);
    } else {
        // The null check comes first because a std::string must not be built from a null pointer.
        // Only the trigger that was pending may be set, so the hit added none.
        EXPECT_EQ(hit1, c.pending && std::string(c.pending) == "Hit1");
        EXPECT_EQ(hit2, c.pending && std::string(c.pending) == "Hit2");
        EXPECT_EQ(agent.Speed(), 3.0f);
        EXPECT_EQ(ani.Speed(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GiantStaggerTest,
                         ::testing::Values(StaggerCase{"Walking", GiantsState::Move, nullptr, true},
                                           StaggerCase{"Idle", GiantsState::Idle, nullptr, true},
                                           StaggerCase{"Chasing", GiantsState::Pursue, nullptr, true},
                                           StaggerCase{"Hit1Pending", GiantsState::Move, "Hit1", false},
                                           StaggerCase{"Hit2Pending", GiantsState::Move, "Hit2", false},
                                           StaggerCase{"Striking", GiantsState::Attack, nullptr, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(GiantHealthTest, HitTriggersAreDrawnFromTheSeededSource) {
    std::vector<std::string> seen;
    for (int round = 0; round < 2; ++round) {
        // Seeded before the giant is made, so draws during its set-up would also start from the
        // same point in both rounds.
        platform::Random::Seed(77);
        std::string picks;
        Giants& g = Started();
        platform::Animator& ani = *PartsOf(g).ani;
        for (int i = 0; i < 12; ++i) {
            g.CrucialInjury(1.0f);
            picks += ani.IsTriggerSet("Hit1") ? "1" : "2";
            // Both triggers are cleared because a pending one blocks the next stagger; without
            // this the first pick would simply repeat.
            ani.ResetTrigger("Hit1");
            ani.ResetTrigger("Hit2");
        }
        seen.push_back(picks);
    }
    EXPECT_EQ(seen[0], seen[1]);
    // Both picks must occur, or a constant choice would pass the comparison above.
    EXPECT_NE(seen[0].find('1'), std::string::npos);
    EXPECT_NE(seen[0].find('2'), std::string::npos);
}

// The speed climbs from 0.5 at 1 per second, which gives 0.75 after 0.25 s. The extra frame at the
// end would carry it to about 1.016, so the exact 1 also proves the cap.
TEST_F(GiantHealthTest, TheAnimationRecoversFromAStaggerInHalfASecond) {
    Giants& g = Started();
    g.CrucialInjury(1.0f);
    platform::Animator& ani = *PartsOf(g).ani;
    ASSERT_EQ(ani.Speed(), 0.5f);
    platform::RunFor(*world, 0.25, kFrame);
    EXPECT_NEAR(ani.Speed(), 0.75f, 1e-4f);
    platform::RunFor(*world, 0.25 + kFrame, kFrame);
    EXPECT_EQ(ani.Speed(), 1.0f);
}

TEST_F(GiantHealthTest, TheBarShowsFromTheFirstHit) {
    Giants& g = Started();
    const auto parts = PartsOf(g);
    platform::RunFor(*world, 1.0, kFrame);
    EXPECT_FALSE(parts.holder->ActiveSelf()) << "hidden while unhurt";
    g.CrucialInjury(100.0f);
    EXPECT_TRUE(parts.holder->ActiveSelf());
    EXPECT_FLOAT_EQ(parts.bar->FillAmount(), 0.75f);
    // This is the delay in seconds before the lagging bar starts to move. It is still whole
    // because no frame has run since the hit.
    EXPECT_EQ(g.gTime, 0.5f);
}

TEST_F(GiantHealthTest, TheLaggingBarHoldsHalfASecondThenDrainsOneBarPerSecond) {
    Giants& g = Started();
    const auto parts = PartsOf(g);
    const double hit = world->Time().time;
    g.CrucialInjury(100.0f); // bar 0.75
    platform::RunFor(*world, 0.25, kFrame);
    g.CrucialInjury(100.0f); // bar 0.5; the delay is not renewed
    // About 0.25 s of the first hit's delay is left; a renewed delay would read 0.5.
    EXPECT_LT(g.gTime, 0.3f);

    // The frame in which the delay runs out already drains one frame's worth.
    for (double at : {0.3, 0.48, 0.5, 0.6, 0.8, 0.95, 1.1, 3.0}) {
        // Each run aims at a time measured from the first hit, so rounding to whole frames does
        // not add up over the loop.
        platform::RunFor(*world, hit + at - world->Time().time, kFrame);
        const double t = world->Time().time - hit;
        // The small tolerance keeps clock rounding from missing the 0.5 s mark. At t = 0.75 the
        // drain is 0.25 plus one frame, about 0.266, which leaves the lagging bar at about 0.734.
        const double drained = t + 1e-9 >= 0.5 ? t - 0.5 + kFrame : 0.0;
        // The drain stops at the front bar, which two hits of 100 out of 400 have put at 0.5.
        const double expected = std::max(0.5, 1.0 - drained);
        EXPECT_NEAR(parts.lag->FillAmount(), expected, 1e-3) << "at " << t << " s";
    }
    EXPECT_TRUE(parts.holder->ActiveSelf()) << "a living giant keeps its bar";
}

TEST_F(GiantHealthTest, OverkillStaysInTheHealthAndTheHolderHidesAfterTheDelay) {
    Giants& g = Started();
    const auto parts = PartsOf(g);
    g.totalHealth = 5.0f;
    g.CrucialInjury(20.0f);
    EXPECT_FLOAT_EQ(g.totalHealth, -15.0f);
    EXPECT_FLOAT_EQ(g.GBarFillAmount, -15.0f / 400.0f);
    EXPECT_FLOAT_EQ(parts.bar->FillAmount(), -15.0f / 400.0f) << "the image keeps what was set";
    EXPECT_EQ(parts.bar->DrawFillAmount(), 0.0f) << "and draws it clamped";
    // The checks at 0.45 s and 0.55 s bracket the 0.5 s delay. The whole test ends about 1.55 s
    // after death, before the giant is destroyed at 5 s, so the pointers in parts stay valid.
    platform::RunFor(*world, 0.45, kFrame);
    EXPECT_TRUE(parts.holder->ActiveSelf());
    platform::RunFor(*world, 0.1, kFrame);
    EXPECT_FALSE(parts.holder->ActiveSelf());
    platform::RunFor(*world, 1.0, kFrame);
    EXPECT_FALSE(parts.holder->ActiveSelf()) << "it stays hidden at the end of every frame";
}

TEST_F(GiantHealthTest, ShowSmokeEffectIsAnAnimationEventTarget) {
    Giants& g = Started();
    EXPECT_FALSE(g.EffectSmoke->ActiveSelf());
    // Called by name, as an animation event does, so renaming the method would break the clip's
    // event.
    EXPECT_TRUE(g.CallOperation("ShowSmokeEffect"));
    EXPECT_TRUE(g.EffectSmoke->ActiveSelf());
}

// --- Weak points ---------------------------------------------------------

class GiantWeakPointTest : public GiantHealthTest {
protected:
    // The template must be in place before SetIndicator, which gives each point its own copy. The
    // Marker component is what identifies the copy.
    GiantWeakPointTest() {
        SceneObject& marker = world->CreateTemplate("indicator");
        marker.AddComponent<Marker>();
        manager->Prefab_Indicator = platform::ObjectRef(marker);
    }

    /// A started giant with weak points 1 (health 40) and 2 (health 60), each on its own object.
    Giants& WithPoints(int stage = 1) {
        // The points are added after the start step, so the giant still has its whole-body health
        // until they are used. They begin inactive at scale 2, which lets SetIndicator's changes
        // show: the last field, 1.5, makes the scale 3.
        Giants& g = Started(stage);
        for (int n : {1, 2}) {
            SceneObject& o = world->CreateObject("Weak" + std::to_string(n), &g.Object());
            o.SetLocalScale({2.0f, 2.0f, 2.0f});
            o.SetActive(false);
            points.push_back(&o.AddComponent<Point>());
            g.crucialPoints.push_back({n, platform::ObjectRef(o), n == 1 ? 40.0f : 60.0f, 1.5f});
            // points[i], g.point[i] and g.crucialPoints[i] describe the same point, whose number
            // is i + 1. The tests rely on this order.
            g.point.emplace_back(points.back());
        }
        return g;
    }

    std::vector<Point*> points;
};

TEST_F(GiantWeakPointTest, SetIndicatorArmsEveryPoint) {
    Giants& g = WithPoints(3);
    g.SetIndicator();
    for (size_t i = 0; i < 2; ++i) {
        Point& p = *points[i];
        EXPECT_TRUE(p.isChoose);
        EXPECT_EQ(p.cPointNum, static_cast<int>(i) + 1);
        EXPECT_EQ(p.giants.Get(), &g);
        EXPECT_TRUE(p.Object().ActiveSelf());
        EXPECT_FLOAT_EQ(p.Object().LocalScale().x, 3.0f);
        ASSERT_TRUE(p.IndicatorObj);
        EXPECT_EQ(p.IndicatorObj->Parent(), &p.Object());
        EXPECT_NE(p.IndicatorObj->GetComponent<Marker>(), nullptr);
    }
    // Stage 3 doubles a point's health (no factor 4 here).
    EXPECT_FLOAT_EQ(g.crucialPoints[0].health, 80.0f);
    EXPECT_FLOAT_EQ(g.crucialPoints[1].health, 120.0f);
}

TEST_F(GiantWeakPointTest, ADestroyedPointPaysOnceAndTheirSumIsTheHealth) {
    Giants& g = WithPoints();
    g.SetIndicator();
    manager->AddCoin = 0;
    // Kept apart from the point so the marker's end can be seen after the point is lost.
    platform::ObjectRef marker = points[0]->IndicatorObj;

    g.CrucialInjury(1, 15.0f, points[0]);
    EXPECT_FLOAT_EQ(g.crucialPoints[0].health, 25.0f);
    // A point hit replaces the whole-body total of 400 with the sum of the points: 25 + 60 = 85.
    EXPECT_FLOAT_EQ(g.totalHealth, 85.0f);
    EXPECT_TRUE(points[0]->isChoose);

    g.CrucialInjury(1, 30.0f, points[0]);
    EXPECT_EQ(g.crucialPoints[0].health, 0.0f) << "clamped at 0";
    EXPECT_FALSE(points[0]->isChoose);
    EXPECT_FALSE(points[0]->Object().ActiveSelf());
    EXPECT_EQ(manager->AddCoin, 30);
    EXPECT_EQ(log->Count("要害消失"), 1);
    EXPECT_FLOAT_EQ(g.totalHealth, 60.0f);
    // The marker's destruction is only checked after a frame has passed.
    Step();
    EXPECT_FALSE(marker) << "its marker is destroyed";

    g.CrucialInjury(1, 5.0f, points[0]);
    EXPECT_EQ(manager->AddCoin, 30) << "a point already gone pays nothing more";
    EXPECT_EQ(log->Count("要害消失"), 1);
    // The number selects the entry to damage, not the pointer: point 2 is passed here, yet its 60
    // stays whole.
    g.CrucialInjury(9, 50.0f, points[1]);
    EXPECT_FLOAT_EQ(g.totalHealth, 60.0f) << "no point numbered 9";
}

// This death differs from a whole-body one: it pays no 50 coins, leaves the giant in the level's
// list and logs an error-level message. It shares the white material and the removal after 5 s.
TEST_F(GiantWeakPointTest, LosingEveryPointKillsWithoutCoinsAndKeepsTheGiantListed) {
    Giants& g = WithPoints();
    g.SetIndicator();
    manager->AddCoin = 0;
    g.CrucialInjury(1, 100.0f, points[0]);
    g.CrucialInjury(2, 100.0f, points[1]);
    EXPECT_EQ(g.gState, GiantsState::Die);
    EXPECT_EQ(g.totalHealth, 0.0f);
    EXPECT_EQ(manager->AddCoin, 60) << "the two points' rewards, none for the death";
    EXPECT_EQ(log->Count("巨人死亡"), 1);
    EXPECT_TRUE(log->Contains("巨人死亡", platform::LogLevel::Error));
    EXPECT_EQ(level->giants.size(), 1u);
    EXPECT_EQ(PartsOf(g).body->SharedMaterial(), g.WhiteMaterial);
    // Summing again still gives 0, so this checks that a dead giant does not go through its death
    // twice.
    g.SetTotalHealth();
    EXPECT_EQ(log->Count("巨人死亡"), 1) << "it dies once";

    platform::Ref<Giants> ref(&g);
    platform::RunFor(*world, 5.1, kFrame);
    EXPECT_FALSE(ref);
}

} // namespace
