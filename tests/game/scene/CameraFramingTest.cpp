// The shipped camera rig and level templates as a player meets them, at a
// 540x960 portrait and a 1280x720 landscape screen: aiming puts the
// crosshair's ray on the aimed giant at every distance a level has; the
// boundary walls never pull the camera in; the first stand is in view at the
// start; and no building stands between the player's side of a level and the
// places where its giants strike the town.

#include "tests/game/scene/GameSceneFixture.h"

#include "game/combat/Build.h"
#include "game/combat/Giants.h"
#include "game/combat/GunBar.h"
#include "game/ui/GamePanel.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <string>

using namespace giants;

using namespace platform;

namespace {

struct ScreenSize {
    const char* label;
    int width, height;
};
constexpr ScreenSize kScreens[] = {{"540x960", 540, 960}, {"1280x720", 1280, 720}};

class CameraFramingTest : public GameSceneTest {
protected:
    ~CameraFramingTest() override { Screen::SetSize(savedWidth_, savedHeight_); }

    /// Level template `id` in play at that screen size, the HUD's first frames run.
    void Play(int id, const ScreenSize& screen) {
        Screen::SetSize(screen.width, screen.height);
        InputSystem::Install(*world).SetScreenSize(
            Vec2(static_cast<float>(screen.width), static_cast<float>(screen.height)));
        Store().SetInt("LevelId", id);
        LoadGame();
        Press("start");
        Step(2);
    }
    Player& ThePlayer() { return *Manager()._player; }
    Camera& MainCamera() {
        Camera* c = Camera::Main(*world);
        EXPECT_NE(c, nullptr);
        return *c;
    }
    /// Where the crosshair's ray first meets a giant, a building or a wall.
    RaycastHit CrosshairHit() {
        const SceneObject* cross = UI().gameUI->Collimator.Get();
        const RectTransform* rect = cross ? cross->GetComponent<RectTransform>() : nullptr;
        EXPECT_NE(rect, nullptr);
        RaycastHit hit;
        if (!rect) return hit;
        const Vec2 screen = rect->GetCanvas()->ScreenSize();
        Physics::Raycast(MainCamera().ViewportPointToRay(rect->ScreenRect().Center() / screen), &hit, 500.0f,
                         LayerBit(9) | LayerBit(11));
        return hit;
    }

private:
    int savedWidth_ = Screen::Width();
    int savedHeight_ = Screen::Height();
};

TEST_F(CameraFramingTest, TheCrosshairsRayMeetsTheAimedGiantNearAndFar) {
    for (const ScreenSize& screen : kScreens) {
        SCOPED_TRACE(screen.label);
        Play(0, screen);
        Press("mode-lens");
        Giants* giant =
            Level().giants.empty() ? nullptr : dynamic_cast<Giants*>(Level().giants.front().Get());
        ASSERT_NE(giant, nullptr);
        SceneObject* pivot = ThePlayer()._cameraPoint.Get();
        ASSERT_NE(pivot, nullptr);
        const Vec3 at = ThePlayer().Object().Position();
        for (const float distance : {12.0f, 25.0f, 45.0f, 70.0f}) {
            SCOPED_TRACE(distance);
            giant->Object().SetPosition(at + Vec3(0.0f, 0.0f, distance));
            // Where Lens mode turns the camera point: at the target, 3 above its feet.
            pivot->SetPosition(at + kUp * 2.0f);
            pivot->LookAt(giant->Object().Position() + kUp * 3.0f);
            Step();
            const RaycastHit hit = CrosshairHit();
            ASSERT_TRUE(hit.object.Get()) << "the ray meets nothing";
            EXPECT_TRUE(hit.object->CompareTag("Giants")) << hit.object->Name();
        }
    }
}

TEST_F(CameraFramingTest, TheBoundaryWallsNeverPullTheCameraIn) {
    Play(0, kScreens[0]);
    Camera& camera = MainCamera();
    const Vec3 authored = camera.Object().LocalPosition();
    SceneObject* pivot = ThePlayer()._cameraPoint.Get();
    ASSERT_NE(pivot, nullptr);
    // The player against each wall, looking away from it: the camera behind
    // the player is over the wall.
    struct Case {
        const char* wall;
        Vec3 at;
        float yaw;
    };
    for (const Case c :
         {Case{"south", {0, 0, -56}, 0}, Case{"north", {0, 0, 56}, 180}, Case{"west", {-56, 0, 0}, 90},
          Case{"east", {56, 0, 0}, 270}, Case{"a corner", {-56, 0, -56}, 45}}) {
        SCOPED_TRACE(c.wall);
        ThePlayer().Object().SetPosition(c.at);
        pivot->SetPosition(c.at + kUp * 2.0f);
        pivot->SetRotation(EulerToQuat({27.0f, c.yaw, 0.0f}));
        Run(1.0);
        EXPECT_LT(Distance(camera.Object().LocalPosition(), authored), 0.05f)
            << "the camera stays where the rig puts it";
    }
}

TEST_F(CameraFramingTest, EveryLevelOpensWithAStandInViewAndNoBuildingBeforeTheGiants) {
    const int templates = 5;
    for (const ScreenSize& screen : kScreens) {
        for (int id = 0; id < templates; ++id) {
            SCOPED_TRACE(std::string(screen.label) + " level template " + std::to_string(id));
            Play(id, screen);
            ASSERT_EQ(Manager().levelId, id);
            Camera& camera = MainCamera();
            const Vec3 start = ThePlayer().Object().Position();
            // The nearest stand is on the screen, above the thumb controls.
            const GunBar* nearest = nullptr;
            for (const auto& bar : Level().gunBars)
                if (bar && (!nearest || Distance(bar->Object().Position(), start) <
                                            Distance(nearest->Object().Position(), start)))
                    nearest = bar.Get();
            ASSERT_NE(nearest, nullptr);
            const Vec3 v = camera.WorldToViewportPoint(nearest->Object().Position() + kUp);
            EXPECT_GT(v.z, 0.0f);
            EXPECT_GT(v.x, 0.05f);
            EXPECT_LT(v.x, 0.95f);
            EXPECT_GT(v.y, 0.3f);
            EXPECT_LT(v.y, 0.9f);
            // Each giant strikes a building from 25 units short of it, on its way
            // from where it starts: from the player's side no building stands
            // in the way of that place (the giants' middle height).
            if (screen.width != kScreens[0].width) continue; // the layout is the same at every size
            for (const auto& g : Level().giants)
                for (const auto& b : Level().builds) {
                    ASSERT_TRUE(g && b);
                    const Vec3 from = g->Object().Position(), to = b->Object().Position();
                    const Vec3 way = Normalized(Vec3(from.x - to.x, 0.0f, from.z - to.z));
                    const Vec3 strike = to + way * Giants::kReach + kUp * 4.0f;
                    for (const Vec3 eye : {start + kUp * 4.0f, Vec3(0.0f, 4.0f, -18.0f)}) {
                        const Vec3 d = strike - eye;
                        RaycastHit hit;
                        const bool blocked =
                            Physics::Raycast(Ray{eye, Normalized(d)}, &hit, glm::length(d), LayerBit(11)) &&
                            hit.object.Get() && hit.object->CompareTag("Build");
                        EXPECT_FALSE(blocked) << g->Object().Name() << " striking " << b->Object().Name()
                                              << " is behind " << (blocked ? hit.object->Name() : "");
                    }
                }
        }
    }
}

} // namespace
