// Buildings: stages collapsing by health, one stage per blow, the explosion
// and the removal of a fallen building.

#include "CombatFixture.h"

#include "game/combat/Build.h"
#include "platform/core/Log.h"

#include <string>
#include <vector>

using namespace giants;

namespace {

using platform::SceneObject;

// The explosion template's probe: notes, when a copy is made, whether the
// watched stage piece was still showing.
struct ExplosionProbe : platform::Component {
    GIANTS_COMPONENT(ExplosionProbe)
public:
    // Static because the copies are made inside the code under test, which hands the test no
    // reference to them. Statics outlive a test, so the BuildTest constructor clears all three.
    static inline platform::ObjectRef watched;
    static inline std::vector<bool> pieceShownAtBlast;
    static inline int made = 0;

protected:
    // Every copy is counted, but the visibility is recorded only while a watched piece exists. A
    // test that sets no `watched` therefore gets counts and an empty list.
    void OnCreated() override {
        ++made;
        if (SceneObject* piece = watched.Get()) pieceShownAtBlast.push_back(piece->ActiveSelf());
    }
};

// Adds an explosion template carrying the probe to the combat fixture. Tests strike a building
// through CrucialInjury, then read the effect from its fields, its pieces, the probe's statics,
// the level total and the log.
class BuildTest : public combat_testing::CombatTest {
protected:
    BuildTest() {
        ExplosionProbe::watched.Reset();
        ExplosionProbe::pieceShownAtBlast.clear();
        // Tests expect 0 until the first stage falls, so the probe on the template itself must not
        // count, only its copies.
        ExplosionProbe::made = 0;
        SceneObject& blast = world->CreateTemplate("explosion");
        blast.AddComponent<ExplosionProbe>();
        manager->Prefab_Explode = platform::ObjectRef(blast);
    }

    /// A building of 100 health at (10, 0, 0) with stage pieces stacked at heights 0, 3, 6 ...
    Build& MakeBuilding(std::vector<float> thresholds, float maxHealth = 100.0f) {
        SceneObject& root = world->CreateObject("House");
        root.SetPosition({10.0f, 0.0f, 0.0f});
        auto& b = root.AddComponent<Build>();
        // Set before the first frame, because Init copies it into Health.
        b.maxHealth = maxHealth;
        for (size_t i = 0; i < thresholds.size(); ++i) {
            SceneObject& piece = world->CreateObject("Stage" + std::to_string(i), &root);
            piece.SetLocalPosition({0.0f, 3.0f * static_cast<float>(i), 0.0f});
            b.State.push_back({thresholds[i], platform::ObjectRef(piece)});
        }
        // Registered with the level so that the building's health enters totalBuildHealth.
        level->builds.emplace_back(&b);
        Step(); // its first frame: Init
        return b;
    }

    // Looks at each piece's own active flag, not its parents'. A stage whose piece is gone counts
    // as not shown.
    int Shown(const Build& b) const {
        int n = 0;
        for (const BuildStage& s : b.State)
            n += s.Obj && s.Obj->ActiveSelf() ? 1 : 0;
        return n;
    }

    // Only root objects are searched, so an explosion parented to the building would be missed and
    // the caller's count would fail. Callers take the result to be in order of creation.
    std::vector<SceneObject*> Explosions() const {
        std::vector<SceneObject*> out;
        for (SceneObject* o : world->RootObjects())
            if (o->Name() == "explosion(Clone)") out.push_back(o);
        return out;
    }
};

TEST_F(BuildTest, StartsWithFullHealthAndNoStageDown) {
    Build& b = MakeBuilding({75, 50, 25});
    EXPECT_EQ(b.Health, 100.0f);
    EXPECT_EQ(b._stage, 0);
    // Spoils both values after the first frame, so the second Init has to restore them and cannot
    // pass on what was already there.
    b.Health = 3.0f;
    b._stage = 2;
    b.Init();
    EXPECT_EQ(b.Health, 100.0f);
    EXPECT_EQ(b._stage, 0);
}

struct BlowCase;
// Declared before the type is complete so that GoogleTest finds it wherever it prints a parameter.
// Without it, failures would show the raw bytes of the struct instead of the label.
void PrintTo(const BlowCase& c, std::ostream* os);
// The three vectors run in parallel: health[i] and stage[i] are the state after blows[i], so each
// needs an entry for every blow.
struct BlowCase {
    const char* label;
    std::vector<float> blows;
    // After each blow:
    std::vector<float> health;
    std::vector<int> stage;
};

void PrintTo(const BlowCase& c, std::ostream* os) {
    *os << c.label;
}

class BuildBlowTest : public BuildTest, public ::testing::WithParamInterface<BlowCase> {};

// _stage counts the fallen stages and is also the index of the next one to test. Pieces hidden and
// explosions made must match it after every blow, and the level total equals this building's
// health because it is the only one registered.
TEST_P(BuildBlowTest, OneStageAtMostPerBlow) {
    const BlowCase& c = GetParam();
    Build& b = MakeBuilding({75, 50, 25});
    for (size_t i = 0; i < c.blows.size(); ++i) {
        b.CrucialInjury(c.blows[i]);
        EXPECT_FLOAT_EQ(b.Health, c.health[i]) << "blow " << i;
        EXPECT_EQ(b._stage, c.stage[i]) << "blow " << i;
        EXPECT_EQ(Shown(b), 3 - c.stage[i]) << "blow " << i;
        EXPECT_EQ(ExplosionProbe::made, c.stage[i]) << "blow " << i;
        EXPECT_FLOAT_EQ(level->totalBuildHealth, c.health[i]) << "the level total follows each blow";
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, BuildBlowTest,
                         ::testing::Values(
                             // 30 fells stage 0 (70); 60 fells stage 1 only (10); 1 fells stage 2 (9).
                             BlowCase{"ThirtySixtyOne", {30, 60, 1}, {70, 10, 9}, {1, 2, 3}},
                             // Landing exactly on a threshold collapses it (the test is <=).
                             BlowCase{"ExactlyOnThresholds", {25, 25, 25}, {75, 50, 25}, {1, 2, 3}},
                             // Above every threshold nothing falls.
                             BlowCase{"Scratches", {10, 10}, {90, 80}, {0, 0}},
                             // One huge blow fells one stage; the rest catch up one per blow, and stay at 3.
                             BlowCase{"Overkill", {200, 1, 1, 1}, {-100, -101, -102, -103}, {1, 2, 3, 3}}),
                         [](const auto& info) { return std::string(info.param.label); });

// A blow of 30 leaves 70, below the 75 of stage 0. The probe must find the piece already hidden;
// one-blow mode has the opposite order.
TEST_F(BuildTest, HealthModeHidesThePieceBeforeTheExplosion) {
    Build& b = MakeBuilding({75, 50, 25});
    ExplosionProbe::watched = b.State[0].Obj;
    b.CrucialInjury(30);
    ASSERT_EQ(ExplosionProbe::pieceShownAtBlast.size(), 1u);
    EXPECT_FALSE(ExplosionProbe::pieceShownAtBlast[0]);
}

TEST_F(BuildTest, TheExplosionStandsWhereThePieceStoodAtTheRoot) {
    Build& b = MakeBuilding({75, 50, 25});
    // Turning the building makes a copied rotation visible: the explosion must keep the identity
    // rotation. A turn about the vertical axis leaves stage 1 at (10, 3, 0).
    b.Object().SetEulerAngles({0.0f, 90.0f, 0.0f});
    // Health falls to 40, which is under both 75 and 50, yet stage 1 has to wait for the next
    // blow.
    b.CrucialInjury(60); // stage 0 only
    b.CrucialInjury(1);  // stage 1 at local height 3
    const auto blasts = Explosions();
    ASSERT_EQ(blasts.size(), 2u);
    const SceneObject& second = *blasts[1];
    EXPECT_EQ(second.Parent(), nullptr);
    EXPECT_NEAR(second.Position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(second.Position().y, 3.0f, 1e-4f);
    EXPECT_NEAR(second.Position().z, 0.0f, 1e-4f);
    EXPECT_NEAR(platform::AngleBetween(second.Rotation(), platform::IdentityQuat()), 0.0f, 1e-3f);
    EXPECT_TRUE(second.ActiveInHierarchy());
}

TEST_F(BuildTest, FallingBelowZeroLogsOnceAndCountsTheNegativeHealth) {
    Build& b = MakeBuilding({75, 50, 25});
    Build& other = MakeBuilding({});
    b.Health = 5.0f;
    // All stages are marked as fallen, so the blow can only affect health and the end of the
    // building.
    b._stage = 3;
    b.CrucialInjury(10);
    EXPECT_FLOAT_EQ(b.Health, -5.0f);
    EXPECT_EQ(log->Count("拆掉"), 1);
    // The total is a plain sum in which negative health counts: -5 + 100 = 95.
    EXPECT_FLOAT_EQ(level->totalBuildHealth, -5.0f + other.Health);

    platform::Ref<Build> ref(&b);
    platform::RunFor(*world, 1.9);
    EXPECT_TRUE(ref) << "removed 2 s after the blow, not before";
    b.CrucialInjury(1); // blows after the end are accepted and repeat the line
    EXPECT_EQ(log->Count("拆掉"), 2);
    // Now 2.1 s after the first blow but only 0.2 s after the second, so the later blow does not
    // postpone the removal.
    platform::RunFor(*world, 0.2);
    EXPECT_FALSE(ref);
}

TEST_F(BuildTest, ABuildingWithoutStagesOnlyLosesHealth) {
    Build& b = MakeBuilding({});
    b.CrucialInjury(40);
    EXPECT_FLOAT_EQ(b.Health, 60.0f);
    EXPECT_EQ(b._stage, 0);
    EXPECT_EQ(ExplosionProbe::made, 0);
}

TEST_F(BuildTest, OneBlowModeFellsAStagePerBlowAndKeepsTheHealth) {
    manager->BuildIsOneBlow = true;
    Build& b = MakeBuilding({75, 50, 25});
    // A marker value set after the building is registered. Recomputing the total would replace it
    // with 100.
    level->totalBuildHealth = 12345.0f;
    platform::Ref<Build> ref(&b);
    for (int blow = 1; blow <= 3; ++blow) {
        // Blow n fells stage n - 1, so the probe watches the piece about to go.
        ExplosionProbe::watched = b.State[static_cast<size_t>(blow - 1)].Obj;
        b.CrucialInjury(30);
        EXPECT_EQ(b._stage, blow);
        EXPECT_EQ(Shown(b), 3 - blow);
        EXPECT_EQ(ExplosionProbe::made, blow);
        EXPECT_EQ(b.Health, 100.0f);
        // The line appears with the blow that fells the last stage, and the removal checked below
        // follows that same blow.
        EXPECT_EQ(log->Count("拆掉"), blow == 3 ? 1 : 0) << "blow " << blow;
    }
    EXPECT_EQ(ExplosionProbe::pieceShownAtBlast, (std::vector<bool>{true, true, true}))
        << "the explosion comes before the hiding";
    EXPECT_EQ(level->totalBuildHealth, 12345.0f) << "the level total is not recomputed in this mode";
    platform::RunFor(*world, 2.1);
    EXPECT_FALSE(ref);
}

// With no stages, the condition that all are down holds from the start, so one blow of any size
// ends the building.
TEST_F(BuildTest, OneBlowModeRemovesAStagelessBuildingAtTheFirstBlow) {
    manager->BuildIsOneBlow = true;
    Build& b = MakeBuilding({});
    platform::Ref<Build> ref(&b);
    b.CrucialInjury(1);
    EXPECT_EQ(log->Count("拆掉"), 1);
    platform::RunFor(*world, 2.1);
    EXPECT_FALSE(ref);
}

TEST_F(BuildTest, WithoutAnExplosionTemplateTheStageStillFalls) {
    // The explosion is optional: with the reference empty, the stage must still be counted and its
    // piece hidden.
    manager->Prefab_Explode.Reset();
    Build& b = MakeBuilding({75});
    b.CrucialInjury(30);
    EXPECT_EQ(b._stage, 1);
    EXPECT_EQ(Shown(b), 0);
}

} // namespace
