/*
 * Loads the game scene, starts play and checks the HUD by reading the live scene objects rather
 * than a rendered picture. Presses on named controls travel through the game to the player's
 * control mode and back out as the crosshair being shown or hidden. Other tests call the panel's
 * setters directly, resize the screen, or feed timed touch events. Each test runs on a fresh
 * fixture whose SetUp has already left the start control behind, so Hud() is used without further
 * preparation.
 */
#include "tests/game/scene/GameSceneFixture.h"

#include "game/combat/ControlMode.h"
#include "game/ui/GamePanel.h"
#include "game/ui/PressFeedback.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace giants;

using namespace platform;

namespace {

class ScreensTest : public GameSceneTest {
protected:
    void SetUp() override {
        LoadGame();
        Press("start");
        Step(); // the HUD's first frame
    }
    GamePanel& Hud() { return *UI().gameUI; }
    // The result is in the same pixels as the size given to SetScreenSize, with y growing upwards:
    // a large y means near the top.
    static Vec2 Centre(const ObjectRef& o) { return o->GetComponent<RectTransform>()->ScreenRect().Center(); }
};

TEST_F(ScreensTest, TheHudStartsInMoveModeAndTheModeControlsSwitch) {
    ASSERT_TRUE(Manager()._player);
    EXPECT_EQ(Manager()._player->CMode, ControlMode::Move);
    EXPECT_FALSE(Hud().Collimator->ActiveSelf());
    Press("mode-lens");
    EXPECT_EQ(Manager()._player->CMode, ControlMode::Lens);
    EXPECT_TRUE(Hud().Collimator->ActiveInHierarchy()) << "the crosshair shows in Lens mode";
    Press("mode-move");
    EXPECT_EQ(Manager()._player->CMode, ControlMode::Move);
    EXPECT_FALSE(Hud().Collimator->ActiveSelf());
}

TEST_F(ScreensTest, CounterAndGunTexts) {
    struct Case {
        int num, max;
        const char* text;
    };
    for (const Case c : {Case{3, 3, "3/3"}, Case{0, 0, "0/0"}, Case{12, 40, "12/40"}}) {
        Hud().SetTitan(c.num, c.max);
        EXPECT_EQ(Hud().TitanNum->text, c.text);
    }
    // These three calls build on each other. Gun 1 leaves "gun1_big" in the image, and the later
    // call for gun 9 is checked against that leftover sprite, so reordering them breaks the last
    // check.
    Hud().SetGunInfo(1, 50);
    EXPECT_TRUE(Hud().GunImage->Object().ActiveSelf());
    EXPECT_EQ(Hud().GunImage->sprite, "gun1_big");
    EXPECT_EQ(Hud().GunBullets->text, "50");
    EXPECT_EQ(Hud().GunPictureIndex(), 1);
    Hud().SetGunInfo(1, 0);
    EXPECT_FALSE(Hud().GunImage->Object().ActiveSelf()) << "no bullets: the picture hides";
    EXPECT_EQ(Hud().GunBullets->text, "0") << "but the count still reads 0";
    // A gun id without a picture keeps the last one and says so.
    Hud().SetGunInfo(9, 5);
    EXPECT_EQ(Hud().GunImage->sprite, "gun1_big");
    EXPECT_TRUE(log->Contains("HUD: no gun picture for gun 9", LogLevel::Error));
}

TEST_F(ScreensTest, TheCrosshairPlaysItsFiringPulse) {
    Press("mode-lens");
    Hud().Attack();
    EXPECT_TRUE(Hud().AttackAni->IsPlaying("CollimatorAttack"));
}

TEST_F(ScreensTest, TheLayoutKeepsItsCornersInALandscapeWindow) {
    auto& input = InputSystem::Install(*world);
    struct Case {
        Vec2 screen;
    };
    // The second size is half the first in the same shape; the third swaps width and height.
    // Limits are fractions of the screen: at 1920 wide and 1080 high the counter must lie right of
    // x = 1344 and above y = 918.
    for (const Case c : {Case{{1080.0f, 1920.0f}}, Case{{540.0f, 960.0f}}, Case{{1920.0f, 1080.0f}}}) {
        SCOPED_TRACE(c.screen.x);
        // No frame is run after this, so the rectangles read below must already follow the new
        // size.
        input.SetScreenSize(c.screen);
        // Thumbs at the bottom: the mode controls to the right, the counter at the top right.
        const Vec2 lens = Centre(Hud().CutBtnFalse);
        EXPECT_GT(lens.x, c.screen.x * 0.75f);
        EXPECT_LT(lens.y, c.screen.y * 0.5f);
        const Vec2 counter = Centre(ObjectRef(Hud().TitanNum->Object()));
        EXPECT_GT(counter.x, c.screen.x * 0.7f);
        EXPECT_GT(counter.y, c.screen.y * 0.85f);
        const Vec2 bar = Centre(ObjectRef(Hud().HealthBar->Object()));
        EXPECT_GT(bar.y, c.screen.y * 0.85f);
        // The crosshair sits at the upper middle.
        const Vec2 cross = Centre(Hud().Collimator);
        EXPECT_NEAR(cross.x, c.screen.x * 0.5f, 1.0f);
        EXPECT_GT(cross.y, c.screen.y * 0.5f);
    }
}

TEST_F(ScreensTest, TextsAreLargeEnough) {
    for (Text* t : world->FindObjectsOfType<Text>())
        EXPECT_GE(t->fontSize, 28.0f) << t->Object().Name();
}

TEST_F(ScreensTest, AHeldControlIsTintedAndRestoredOnRelease) {
    ObjectRef lens = Hud().CutBtnFalse;
    auto* image = lens->GetComponent<Image>();
    ASSERT_NE(lens->GetComponent<PressFeedback>(), nullptr);
    const Vec4 rest = image->color;
    auto script = std::make_shared<ScriptedInput>();
    // Events are timed from this frame. Step(2) covers the press at +1 and one held frame; Step(3)
    // then covers the release at +4 and one frame after it.
    const auto frame = world->Time().frameCount;
    const Vec2 at = Centre(lens);
    script->At(frame + 1, InputEvent::Down(at));
    script->At(frame + 4, InputEvent::Up(at));
    InputSystem::Install(*world).AddSource(script);
    Step(2);
    EXPECT_LT(image->color.x, rest.x) << "tinted while held";
    Step(3);
    EXPECT_EQ(image->color, rest);
    EXPECT_EQ(Manager()._player->CMode, ControlMode::Lens) << "and the press went through";
}

} // namespace
