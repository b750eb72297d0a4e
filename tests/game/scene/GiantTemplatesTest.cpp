// The giant, building, explosion and hit-effect templates and the giant's
// animator read without an error line and come out as the game needs them.

#include "game/combat/Build.h"
#include "game/combat/ExplosionEffect.h"
#include "game/combat/Giants.h"
#include "game/combat/Point.h"
#include "game/combat/UniversalScript.h"
#include "game/content/ContentRegistry.h"
#include "game/scene/GameContent.h"
#include "tests/support/TestWorld.h"

#include "platform/core/World.h"
#include "platform/navigation/NavGeometry.h"

#include <string>

using namespace giants;

namespace {

using platform::SceneObject;

// Registration happens in the constructor, so it is done before a test body asks for its first
// template.
class GiantTemplatesTest : public testing_support::WorldTest {
protected:
    GiantTemplatesTest() { RegisterGameContent(); }

    // Joins the text of the error-level lines logged so far, one per row, so a failed comparison
    // with "" prints the lines themselves. The log accumulates: call this after the lookups it
    // should judge. Lines of other levels are not counted.
    std::string Errors() const {
        std::string out;
        for (const auto& line : log->Lines())
            if (line.level == platform::LogLevel::Error) out += line.text + "\n";
        return out;
    }
};

// One template's name with the values it must carry. The name also becomes the test's suffix, so
// it may hold only letters, digits and underscores and must be unique in the list.
struct GiantCase {
    const char* name;
    float speed, attack, attackTime, health;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GiantCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const GiantCase& c, std::ostream* os) {
    *os << c.name;
}

class GiantTemplateCase : public GiantTemplatesTest, public ::testing::WithParamInterface<GiantCase> {};

TEST_P(GiantTemplateCase, ReadsAsALiveGiant) {
    const GiantCase& c = GetParam();
    SceneObject* t = ContentTemplate(*world, c.name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(t->Layer(), 9);
    EXPECT_EQ(t->Tag(), "Giants");
    Giants* g = t->GetComponent<Giants>();
    ASSERT_NE(g, nullptr);
    // These four comparisons are exact, with no tolerance. That works because the expected values
    // are small whole numbers, which a float holds exactly.
    EXPECT_EQ(g->speed, c.speed);
    EXPECT_EQ(g->Attack, c.attack);
    EXPECT_EQ(g->AttackTime, c.attackTime);
    EXPECT_EQ(g->totalHealth, c.health);
    EXPECT_TRUE(g->meshMater);
    EXPECT_TRUE(g->WhiteMaterial);
    EXPECT_TRUE(g->GHealth);
    EXPECT_TRUE(g->GhealthBar);
    EXPECT_TRUE(g->GhealthShadow);
    EXPECT_TRUE(g->SighSymbol);
    EXPECT_TRUE(g->EffectSmoke);
    // The truth checks above would pass even if both references led to one object, so the bar and
    // its shadow are also compared with each other.
    EXPECT_FALSE(g->GhealthBar.SameTarget(g->GhealthShadow));
    // An assertion and not an expectation, because element 0 is read next.
    ASSERT_EQ(g->crucialPoints.size(), 1u);
    EXPECT_TRUE(g->crucialPoints[0].point && g->crucialPoints[0].point->GetComponent<Point>());
    EXPECT_NE(t->GetComponent<platform::NavMeshAgent>(), nullptr);
    EXPECT_NE(t->GetComponent<platform::Animator>(), nullptr);
    for (const char* part : {"Body", "Body/Head", "Body/ArmL", "Body/ArmR", "LegL", "LegR", "Shadow"})
        EXPECT_NE(t->Find(part), nullptr) << part;

    // A copy's references point into the copy.
    SceneObject& copy = world->Instantiate(*t);
    // A non-null check would not do here: references still pointing into the template would pass
    // it. Ancestry under the copy shows that they were moved over.
    Giants* live = copy.GetComponent<Giants>();
    EXPECT_TRUE(live->GHealth->IsChildOf(copy));
    EXPECT_TRUE(live->meshMater->Object().IsChildOf(copy));
}

INSTANTIATE_TEST_SUITE_P(Kinds, GiantTemplateCase,
                         ::testing::Values(GiantCase{"giant", 3.0f, 10.0f, 5.0f, 100.0f},
                                           GiantCase{"giant_fast", 5.0f, 6.0f, 3.0f, 70.0f},
                                           GiantCase{"giant_brute", 2.0f, 20.0f, 7.0f, 160.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GiantTemplatesTest, BuildingsHaveStackedStagesThatFallTopFirst) {
    for (const char* name : {"building_house", "building_tall", "building_tower"}) {
        SceneObject* t = ContentTemplate(*world, name);
        ASSERT_NE(t, nullptr) << name;
        Build* b = t->GetComponent<Build>();
        ASSERT_NE(b, nullptr) << name;
        EXPECT_NE(t->GetComponent<platform::NavGeometry>(), nullptr) << name;
        ASSERT_GE(b->State.size(), 3u) << name;
        ASSERT_LE(b->State.size(), 4u) << name;
        // The seeds let the first stage go through the same checks as the rest: 1e9 lies above a
        // real height, and maxHealth forces the first threshold below full health, so an undamaged
        // building keeps its top piece. With maxHealth 100, thresholds 70, 40, 10 would pass and
        // 70, 70, 10 would fail.
        float previousHeight = 1e9f, previousThreshold = b->maxHealth;
        for (const BuildStage& s : b->State) {
            ASSERT_TRUE(s.Obj) << name;
            EXPECT_EQ(s.Obj->Layer(), 11) << name;
            EXPECT_EQ(s.Obj->Tag(), "Build") << name;
            EXPECT_LT(s.Obj->LocalPosition().y, previousHeight) << name << ": the top piece falls first";
            EXPECT_LT(s.Health, previousThreshold) << name;
            previousHeight = s.Obj->LocalPosition().y;
            previousThreshold = s.Health;
        }
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(GiantTemplatesTest, TheExplosionThrowsDebrisAndEndsItself) {
    SceneObject* t = ContentTemplate(*world, "explosion");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Errors(), "");
    auto* e = t->GetComponent<ExplosionEffect>();
    ASSERT_NE(e, nullptr);
    EXPECT_GE(e->Cube.size(), 4u);
    auto* u = t->GetComponent<UniversalScript>();
    ASSERT_NE(u, nullptr);
    // Neither pooled nor hidden at its end, the explosion has to disappear altogether, which the
    // last expectation checks on a live copy.
    EXPECT_FALSE(u->isObjPool);
    EXPECT_FALSE(u->isHideObj);
    EXPECT_GT(u->time, 0.0f);

    // The blast removes itself during the test, so it is held by an ObjectRef, which can be tested
    // afterwards; a plain reference would dangle.
    platform::ObjectRef blast(world->Instantiate(*t, {0, 5, 0}, platform::IdentityQuat()));
    platform::ObjectRef piece(blast->Find("Debris0"));
    const platform::Vec3 start = piece->Position();
    platform::RunFor(*world, 0.2);
    EXPECT_GT(platform::Distance(piece->Position(), start), 0.5f) << "the debris flies";
    // The time is read from the template's component, not the copy's. With the 0.2 s already run,
    // the clock ends 0.2 s past the effect's lifetime.
    platform::RunFor(*world, u->time);
    EXPECT_FALSE(blast) << "the explosion ends itself";
}

TEST_F(GiantTemplatesTest, HitEffectsGoBackToThePool) {
    for (const char* name : {"effect_hit_giant", "effect_hit_wall"}) {
        SceneObject* t = ContentTemplate(*world, name);
        ASSERT_NE(t, nullptr) << name;
        auto* u = t->GetComponent<UniversalScript>();
        ASSERT_NE(u, nullptr) << name;
        EXPECT_TRUE(u->isObjPool) << name;
        EXPECT_GT(u->time, 0.0f) << name;
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(GiantTemplatesTest, TheGiantAnimatorTakesEveryTriggerInto7States) {
    auto controller = ContentAnimator("giant");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Errors(), "");
    // A missing name gives a negative index, so 0 counts as found.
    for (const char* trigger : {"Move", "Idle", "Attack1", "Attack2", "Trample", "Hit1", "Hit2", "Die"})
        EXPECT_GE(controller->FindParameter(trigger), 0) << trigger;
    for (const char* state : {"Idle", "Walk", "Attack1", "Attack2", "Trample", "Hit", "Die"}) {
        const int i = controller->FindState(state);
        ASSERT_GE(i, 0) << state;
        EXPECT_EQ(controller->States()[static_cast<size_t>(i)].clip, state);
    }

    struct Hop {
        const char* trigger;
        const char* state;
    };
    SceneObject& o = world->CreateObject("Giant");
    auto& a = o.AddComponent<platform::Animator>(controller);
    Step();
    // The hops form one chain: each starts in the state the last one left, so their order matters.
    // Both hit triggers end in the single Hit state, and Die comes last because nothing leads out
    // of it.
    for (const Hop& s : {Hop{"Move", "Walk"}, Hop{"Hit1", "Hit"}, Hop{"Idle", "Idle"},
                         Hop{"Attack1", "Attack1"}, Hop{"Attack2", "Attack2"}, Hop{"Move", "Walk"},
                         Hop{"Trample", "Trample"}, Hop{"Hit2", "Hit"}, Hop{"Die", "Die"}}) {
        a.SetTrigger(s.trigger);
        Step();
        EXPECT_EQ(a.CurrentStateName(), s.state) << s.trigger;
        // A trigger left set could cause a further transition in a later step and spoil the next
        // hop.
        EXPECT_FALSE(a.IsTriggerSet(s.trigger)) << s.trigger << " is consumed";
    }
    a.SetTrigger("Hit1");
    a.SetTrigger("Move");
    Step(5);
    EXPECT_EQ(a.CurrentStateName(), "Die") << "a dead giant stays dead";
}

} // namespace
