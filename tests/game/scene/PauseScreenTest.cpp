// The pause screen (screens/pause.json): the desktop controls' pause shows it
// over every other screen while the game clock stands, and play going on
// hides it; a scene built while the world stands paused shows it at once.

#include "tests/game/scene/GameSceneFixture.h"

#include "game/combat/GiiantsBase.h"
#include "game/ui/PauseUI.h"
#include "platform/app/DesktopControls.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Text.h"

using namespace giants;
using namespace platform;

namespace {

class PauseScreenTest : public GameSceneTest {
protected:
    PauseScreenTest() : controls(*world) {}

    /// The pause screen under the canvas (hidden or not).
    PauseUI* Pause() {
        SceneObject* canvas = world->Find("Canvas");
        if (!canvas) return nullptr;
        for (SceneObject* child : canvas->Children())
            if (PauseUI* p = child->GetComponent<PauseUI>()) return p;
        return nullptr;
    }
    /// The position of the first giant of the level.
    Vec3 GiantPosition() { return Level().giants.at(0)->Position(); }

    DesktopControls controls;
};

TEST_F(PauseScreenTest, ShowsWhilePausedWithTheClockStoppedAndHidesOnResume) {
    LoadGame();
    Press("start");
    Step();
    PauseUI* pause = Pause();
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->Shown()) << "hidden until the game is paused";
    EXPECT_EQ(pause->Object().Parent()->Children().back(), &pause->Object()) << "last on the canvas: on top";
    Run(1.0); // the giants are under way

    controls.SetPaused(true);
    EXPECT_TRUE(pause->Shown()) << "shown at once, before any game time passes";
    const double clock = world->Time().time;
    const Vec3 giant = GiantPosition();
    Step(30);
    EXPECT_TRUE(pause->Shown());
    EXPECT_EQ(world->Time().time, clock) << "the game clock stands while the screen shows";
    EXPECT_EQ(GiantPosition(), giant);
    EXPECT_FALSE(Tappable("mode-lens")) << "the pause screen lies over the HUD";
    const Text* title = pause->Object().GetComponentsInChildren<Text>(true).at(0);
    EXPECT_EQ(title->text, "PAUSED");

    controls.SetPaused(false);
    EXPECT_FALSE(pause->Shown());
    EXPECT_TRUE(Tappable("mode-lens"));
    Step(30);
    EXPECT_GT(world->Time().time, clock);
}

TEST_F(PauseScreenTest, CoversTheStartScreenToo) {
    LoadGame();
    ASSERT_TRUE(Tappable("start"));
    controls.SetPaused(true);
    Step();
    EXPECT_TRUE(Pause()->Shown());
    EXPECT_FALSE(Tappable("start"));
    controls.SetPaused(false);
    Step();
    EXPECT_TRUE(Tappable("start"));
}

TEST_F(PauseScreenTest, ASceneBuiltWhileThePauseLastsShowsItAtOnce) {
    controls.SetPaused(true);
    LoadGame();
    ASSERT_NE(Pause(), nullptr);
    EXPECT_TRUE(Pause()->Shown());
    controls.SetPaused(false);
    EXPECT_FALSE(Pause()->Shown());
}

} // namespace
