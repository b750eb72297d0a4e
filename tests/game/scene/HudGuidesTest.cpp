// The HUD's guides on the shipped HUD and level: the marker to the nearest
// standing gun stand while no gun is carried, the warning of a pursuing giant
// that closes in, and the first-run hints.

#include "tests/game/scene/GameSceneFixture.h"

#include "game/combat/CombatEvents.h"
#include "game/combat/Giants.h"
#include "game/combat/GiantsState.h"
#include "game/combat/GunBar.h"
#include "game/scene/FlowReport.h"
#include "game/ui/EdgeMarker.h"
#include "game/ui/FirstRunHints.h"
#include "game/ui/PursuitWarning.h"
#include "game/ui/StandMarker.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"

#include <string>

using namespace giants;

using namespace platform;

namespace {

class HudGuidesTest : public GameSceneTest {
protected:
    void Play() {
        LoadGame();
        Press("start");
        Step(2); // the HUD's first frames
    }
    Player& ThePlayer() { return *Manager()._player; }
    StandMarker& Stands() {
        StandMarker* m = UI().gameUI->Object().GetComponentInChildren<StandMarker>(true);
        EXPECT_NE(m, nullptr);
        return *m;
    }
    PursuitWarning& Warning() {
        PursuitWarning* w = UI().gameUI->Object().GetComponentInChildren<PursuitWarning>(true);
        EXPECT_NE(w, nullptr);
        return *w;
    }
    FirstRunHints& Hints() {
        FirstRunHints* h = UI().gameUI->Object().GetComponentInChildren<FirstRunHints>(true);
        EXPECT_NE(h, nullptr);
        return *h;
    }
    /// The level's stands: the first put at `offset` from the player, the others at `farther`.
    GunBar& PlaceStands(const Vec3& offset, const Vec3& farther) {
        const Vec3 at = ThePlayer().Object().Position();
        GunBar* first = nullptr;
        for (const auto& ref : Level().gunBars) {
            GunBar* bar = ref.Get();
            if (!bar) continue;
            bar->Object().SetPosition(at + (first ? farther : offset));
            if (!first) first = bar;
        }
        EXPECT_NE(first, nullptr);
        return *first;
    }
};

TEST_F(HudGuidesTest, TheStandMarkerPointsAtTheNearestStandAroundThePlayer) {
    Play();
    ASSERT_GE(Level().gunBars.size(), 2u);
    // The camera looks along the player's start yaw; directions in canvas axes (y up).
    const Camera* camera = Camera::Main(*world);
    ASSERT_NE(camera, nullptr);
    const Vec3 forward = Normalized(Vec3(camera->Object().Forward().x, 0.0f, camera->Object().Forward().z));
    const Vec3 right(forward.z, 0.0f, -forward.x);
    struct Case {
        const char* where;
        Vec3 offset;
        bool onEdge;
        Vec2 towards; ///< the marker's arrow points this way (roughly)
    };
    const Case cases[] = {
        {"ahead", forward * 14.0f, false, {0.0f, -1.0f}},
        {"right", right * 14.0f, true, {1.0f, 0.0f}},
        {"left", right * -14.0f, true, {-1.0f, 0.0f}},
        {"behind", forward * -14.0f, true, {0.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // The nearest stand is the one at the offset; the others stand twice as far the other way.
        GunBar& nearest = PlaceStands(c.offset, -c.offset * 2.0f);
        Step();
        EXPECT_EQ(Stands().Target(), &nearest);
        EdgeMarker* marker = Stands().Marker.Get();
        ASSERT_NE(marker, nullptr);
        ASSERT_TRUE(marker->Shown());
        EXPECT_EQ(marker->Current().onEdge, c.onEdge);
        EXPECT_GT(glm::dot(marker->Current().direction, c.towards), 0.7f)
            << marker->Current().direction.x << " " << marker->Current().direction.y;
        EXPECT_EQ(marker->Arrow->sprite, EdgeMarker::ArrowPicture(marker->Current().direction));
        if (!c.onEdge) {
            // In view it stands over the stand's place on the screen.
            const Vec3 v =
                camera->WorldToViewportPoint(nearest.Object().Position() + kUp * Stands().aimHeight);
            const auto* rect = marker->Object().GetComponent<RectTransform>();
            const Vec2 size = rect->ParentRect().size;
            EXPECT_NEAR(rect->anchoredPosition.x, v.x * size.x, 1.0f);
            EXPECT_GT(rect->anchoredPosition.y, v.y * size.y);
        }
        EXPECT_EQ(FlowReportJson()["hud"]["standMarker"], true);
    }
    // A carried gun needs no stand: the marker goes, and comes back with the gun gone.
    ThePlayer().SwitchingGun(0);
    Step();
    EXPECT_FALSE(Stands().Marker->Shown());
    EXPECT_EQ(Stands().Target(), nullptr);
    EXPECT_EQ(FlowReportJson()["hud"]["standMarker"], false);
    ThePlayer().SwitchingGun(-1);
    Step();
    EXPECT_TRUE(Stands().Marker->Shown());
    // A stand taken (its object gone) is no longer pointed at; with none left the marker hides.
    for (const auto& ref : Level().gunBars)
        ref->Object().SetActive(false);
    Step();
    EXPECT_FALSE(Stands().Marker->Shown());
}

TEST_F(HudGuidesTest, EdgePlacementKeepsToTheFrame) {
    const Vec2 size(1080.0f, 1920.0f);
    const Vec4 insets(100.0f, 600.0f, 100.0f, 400.0f);
    struct Case {
        const char* label;
        Vec3 viewport;
        bool onEdge;
        Vec2 position;
    };
    const Case cases[] = {
        {"in view", {0.5f, 0.5f, 10.0f}, false, {540.0f, 960.0f + 120.0f}},
        {"far right", {3.0f, 0.66f, 10.0f}, true, {980.0f, 1093.8f}},
        {"far left", {-2.0f, 0.66f, 10.0f}, true, {100.0f, 1093.8f}},
        {"above", {0.5f, 4.0f, 10.0f}, true, {540.0f, 1520.0f}},
        {"straight behind", {0.5f, 0.55f, -10.0f}, true, {540.0f, 600.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const EdgeMarker::Placement p = EdgeMarker::Place(c.viewport, size, insets, 100.0f);
        EXPECT_EQ(p.onEdge, c.onEdge);
        EXPECT_NEAR(p.position.x, c.position.x, 1.0f);
        EXPECT_NEAR(p.position.y, c.position.y, 1.0f);
        EXPECT_NEAR(glm::length(p.direction), 1.0f, 1e-4f);
    }
    // Behind and to the right is shown low on the right: turn right to see it.
    const EdgeMarker::Placement behindRight = EdgeMarker::Place({0.2f, 0.5f, -10.0f}, size, insets, 100.0f);
    EXPECT_GT(behindRight.direction.x, 0.0f);
    EXPECT_LT(behindRight.direction.y, 0.0f);
    struct Arrow {
        Vec2 direction;
        const char* picture;
    };
    for (const Arrow a :
         {Arrow{{1, 0}, "arrow_0"}, Arrow{{1, 1}, "arrow_45"}, Arrow{{0, 1}, "arrow_90"},
          Arrow{{-1, 0.1f}, "arrow_180"}, Arrow{{0, -1}, "arrow_270"}, Arrow{{0.9f, -1}, "arrow_315"}})
        EXPECT_EQ(EdgeMarker::ArrowPicture(a.direction), a.picture);
}

TEST_F(HudGuidesTest, APursuerIsAnnouncedFromTheChosenDistanceAndNotBefore) {
    Play();
    ASSERT_FALSE(Level().giants.empty());
    const float warn = Warning().warnDistance;
    EXPECT_GE(warn, 2.0f * Giants::kTrampleReach) << "time to turn or run";
    GiiantsBase& giant = *Level().giants.front();
    const Vec3 at = ThePlayer().Object().Position();
    const Camera* camera = Camera::Main(*world);
    ASSERT_NE(camera, nullptr);
    const Vec3 right = Normalized(Vec3(camera->Object().Forward().z, 0.0f, -camera->Object().Forward().x));
    const auto placeAt = [&](float distance) {
        giant.Object().SetPosition(at + right * distance);
        Step();
    };
    // Not pursuing: no warning however near.
    placeAt(warn - 5.0f);
    EXPECT_EQ(Warning().Target(), nullptr);
    EXPECT_FALSE(Warning().Banner->ActiveSelf());
    giant.gState = GiantsState::Pursue;
    for (const float d : {warn + 30.0f, warn + 0.5f}) {
        placeAt(d);
        EXPECT_EQ(Warning().Target(), nullptr) << d;
        EXPECT_FALSE(Warning().Banner->ActiveSelf()) << d;
        EXPECT_FALSE(Warning().Marker->Shown()) << d;
    }
    placeAt(warn - 0.5f);
    EXPECT_EQ(Warning().Target(), &giant);
    EXPECT_TRUE(Warning().Banner->ActiveInHierarchy());
    ASSERT_TRUE(Warning().Marker->Shown());
    EXPECT_GT(Warning().Marker->Current().direction.x, 0.7f) << "it comes from the right";
    EXPECT_EQ(FlowReportJson()["hud"]["giantWarning"], true);
    // Closer still it stays announced; dead, it is not.
    placeAt(Giants::kTrampleReach + 1.0f);
    EXPECT_EQ(Warning().Target(), &giant);
    giant.totalHealth = -1.0f;
    Step();
    EXPECT_EQ(Warning().Target(), nullptr);
    EXPECT_FALSE(Warning().Banner->ActiveSelf());
    EXPECT_FALSE(Warning().Marker->Shown());
}

TEST_F(HudGuidesTest, TheFirstRunHintsShowOnTheFirstRunOnly) {
    Play();
    FirstRunHints& hints = Hints();
    ASSERT_TRUE(hints.Plate);
    EXPECT_EQ(hints.Current(), FirstRunHints::Step::Stand);
    EXPECT_TRUE(hints.Plate->ActiveInHierarchy());
    EXPECT_EQ(hints.Title->text, "WALK TO A GUN STAND");
    EXPECT_EQ(FlowReportJson()["hud"]["hint"], "WALK TO A GUN STAND");
    EXPECT_EQ(Store().GetInt(FirstRunHints::kKey, 0), 0) << "not remembered before the level ends";

    EventTable& events = world->Events();
    events.Send(GunPickedUp{0});
    EXPECT_EQ(hints.Current(), FirstRunHints::Step::Fire);
    EXPECT_EQ(hints.Title->text, "HOLD TO FIRE");
    for (int i = 0; i < FirstRunHints::kFireShots; ++i)
        events.Send(ShotFired{});
    EXPECT_EQ(hints.Current(), FirstRunHints::Step::Modes);
    Run(FirstRunHints::kModesSeconds + 0.1);
    EXPECT_FALSE(hints.Plate->ActiveSelf()) << "the lesson has its time";
    events.Send(ControlModeRequested{true}); // the gun ran dry
    EXPECT_EQ(hints.Current(), FirstRunHints::Step::Reload);
    EXPECT_TRUE(hints.Plate->ActiveInHierarchy());

    Level().Finish(false);
    EXPECT_EQ(Store().GetInt(FirstRunHints::kKey, 0), 1);
    EXPECT_FALSE(hints.Plate->ActiveSelf());

    // A restart, and a later run, show none.
    Play();
    EXPECT_EQ(Hints().Current(), FirstRunHints::Step::Off);
    EXPECT_FALSE(Hints().Plate->ActiveSelf());
    EXPECT_TRUE(FlowReportJson()["hud"]["hint"].is_null());
}

TEST_F(HudGuidesTest, NoHintsBeyondTheFirstLevel) {
    Store().SetInt("FirstJoinGame", 1);
    Store().SetInt("GameLevel", 2);
    Play();
    EXPECT_EQ(Hints().Current(), FirstRunHints::Step::Off);
    EXPECT_FALSE(Hints().Plate->ActiveSelf());
    Level().Finish(true);
    EXPECT_EQ(Store().GetInt(FirstRunHints::kKey, 0), 0) << "nothing was shown, so nothing is remembered";
}

} // namespace
