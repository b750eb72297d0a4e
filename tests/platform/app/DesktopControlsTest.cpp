// The desktop controls without a window: Escape pause, the key stick driving
// the on-screen joystick as a held pointer, the mouse taking over; and the
// frame time summary of --stats.

#include "platform/app/DesktopControls.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/app/FrameStats.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"
#include "tests/support/TestWorld.h"

#include <cmath>
#include <vector>

using namespace platform;

namespace {

/// Writes down every GamePaused the world sends.
class PauseListener : public Component {
    GIANTS_COMPONENT(PauseListener)
public:
    std::vector<bool> heard;
    void OnGamePaused(const GamePaused& e) {
        // The time scale has changed by the time the game hears it.
        heard.push_back(e.paused);
        scaleHeard.push_back(GetWorld().Time().timeScale);
    }
    std::vector<float> scaleHeard;

protected:
    void OnCreated() override { GetWorld().Events().Listen<&PauseListener::OnGamePaused>(*this); }
};

/// A 540 x 960 window over the portrait canvas (half a pixel per unit), a
/// joystick zone over the lower-left quarter and a button at the top.
class DesktopControlsTest : public testing_support::WorldTest {
protected:
    DesktopControlsTest() : input(InputSystem::Install(*world)), controls(*world) {
        UISystem::Install(*world);
        AnimationSystem::Install(*world);
        input.SetScreenSize({540, 960});
        SceneObject& canvas = world->CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        SceneObject& zone = world->CreateObject("Joystick", &canvas);
        RectTransform& zr = zone.AddComponent<RectTransform>(Vec2(0.0f), Vec2(540, 960));
        zr.anchorMin = zr.anchorMax = zr.pivot = Vec2(0.0f);
        stick = &zone.AddComponent<Joystick>();
        SceneObject& bg = world->CreateObject("Background", &zone);
        bg.AddComponent<RectTransform>(Vec2(0.0f), Vec2(300, 300));
        SceneObject& handle = world->CreateObject("Handle", &bg);
        handle.AddComponent<RectTransform>(Vec2(0.0f), Vec2(120, 120));
        stick->background = bg.GetComponent<RectTransform>();
        stick->handle = handle.GetComponent<RectTransform>();
        stick->radius = 100.0f;
        bg.SetActive(false);
        SceneObject& b = world->CreateObject("Fire", &canvas);
        b.AddComponent<RectTransform>(Vec2(0, 700), Vec2(300, 200));
        b.AddComponent<Image>();
        button = &b.AddComponent<Button>();
        Step();
    }

    /// One window event through the controls, as SdlWindow delivers it.
    void Send(const InputEvent& e) {
        if (controls.Filter(e, input)) input.Queue(e);
    }
    void Key(Key k, bool down) { Send(down ? InputEvent::Pressed(k) : InputEvent::Released(k)); }
    /// The controls' turn before a frame, then the frame.
    void Frame() {
        controls.BeforeFrame(input);
        Step();
    }

    InputSystem& input;
    DesktopControls controls;
    Joystick* stick = nullptr;
    Button* button = nullptr;
};

// Each key group deflects the stick fully in its direction; diagonals keep unit length.
TEST_F(DesktopControlsTest, KeysDeflectTheJoystickByTheirDirection) {
    struct Case {
        const char* name;
        std::vector<platform::Key> keys;
        Vec2 direction;
    };
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {"W", {Key::W}, {0, 1}},
        {"S", {Key::S}, {0, -1}},
        {"A", {Key::A}, {-1, 0}},
        {"D", {Key::D}, {1, 0}},
        {"Up", {Key::Up}, {0, 1}},
        {"Left", {Key::Left}, {-1, 0}},
        {"W and D", {Key::W, Key::D}, {d, d}},
        {"Down and Left", {Key::Down, Key::Left}, {-d, -d}},
        {"A and D cancel", {Key::A, Key::D, Key::W}, {0, 1}},
    };
    for (const Case& c : cases) {
        for (platform::Key k : c.keys)
            Key(k, true);
        Frame();
        EXPECT_TRUE(stick->IsPressed()) << c.name;
        EXPECT_TRUE(input.PointerHeld()) << c.name << ": the game sees a held pointer";
        EXPECT_NEAR(stick->Direction().x, c.direction.x, 0.02f) << c.name;
        EXPECT_NEAR(stick->Direction().y, c.direction.y, 0.02f) << c.name;
        for (platform::Key k : c.keys)
            Key(k, false);
        Frame();
        EXPECT_FALSE(stick->IsPressed()) << c.name << ": released when every key is up";
        EXPECT_EQ(stick->Deflection(), Vec2(0.0f)) << c.name;
        EXPECT_TRUE(input.PointerUp()) << c.name;
    }
}

// Changing keys while held drags the same press; the press starts at the zone's centre.
TEST_F(DesktopControlsTest, ChangingKeysDragsTheSamePress) {
    Key(Key::W, true);
    Frame();
    EXPECT_TRUE(input.PointerDown());
    Key(Key::W, false);
    Key(Key::D, true);
    Frame();
    EXPECT_FALSE(input.PointerDown()) << "no second press";
    EXPECT_TRUE(input.PointerHeld());
    EXPECT_NEAR(stick->Horizontal(), 1.0f, 0.02f);
    EXPECT_NEAR(stick->Vertical(), 0.0f, 0.02f);
    // Centre of the zone (135, 240) plus the radius of 100 units = 50 pixels.
    EXPECT_NEAR(input.PointerPosition().x, 135 + 50, 0.5f);
    EXPECT_NEAR(input.PointerPosition().y, 240, 0.5f);
}

// A mouse press while the keys hold the stick takes the pointer; the keys take it back after.
TEST_F(DesktopControlsTest, TheMouseTakesThePointerFromTheKeys) {
    Key(Key::A, true);
    Frame();
    ASSERT_TRUE(stick->IsPressed());
    const Vec2 fire{270, 830}; // the button's centre in pixels
    Send(InputEvent::Down(fire));
    Frame();
    EXPECT_FALSE(stick->IsPressed()) << "the stick was let go for the mouse";
    Send(InputEvent::Up(fire));
    Frame();
    EXPECT_EQ(button->ClickCount(), 1) << "the mouse click reached the button";
    Frame();
    EXPECT_TRUE(stick->IsPressed()) << "A is still held: the stick is taken again";
    EXPECT_NEAR(stick->Horizontal(), -1.0f, 0.02f);
}

// Mouse motion while the keys hold the stick would drag it away; it is dropped.
TEST_F(DesktopControlsTest, MouseMotionDoesNotDragTheKeyStick) {
    Key(Key::W, true);
    Frame();
    Send(InputEvent::Move({500, 900}));
    Frame();
    EXPECT_NEAR(stick->Vertical(), 1.0f, 0.02f);
    EXPECT_NEAR(stick->Horizontal(), 0.0f, 0.02f);
}

// No visible joystick (a menu screen): the keys press nothing.
TEST_F(DesktopControlsTest, NoJoystickNoPress) {
    stick->Object().SetActive(false);
    Step();
    Key(Key::W, true);
    Frame();
    EXPECT_FALSE(input.PointerHeld());
    EXPECT_FALSE(controls.StickActive());
}

// The joystick hidden under held keys (the level ends) lets the pointer go; it is pressed again when it
// shows.
TEST_F(DesktopControlsTest, AHiddenJoystickLetsThePointerGo) {
    Key(Key::S, true);
    Frame();
    ASSERT_TRUE(stick->IsPressed());
    stick->Object().SetActive(false);
    Frame();
    EXPECT_FALSE(controls.StickActive());
    EXPECT_FALSE(input.PointerHeld());
    stick->Object().SetActive(true);
    Frame();
    EXPECT_TRUE(stick->IsPressed());
    EXPECT_NEAR(stick->Vertical(), -1.0f, 0.02f);
}

// Escape pauses (time scale 0, the game told) and resumes to the time scale before.
TEST_F(DesktopControlsTest, EscapePausesAndResumes) {
    PauseListener& listener = world->CreateObject("Listener").AddComponent<PauseListener>();
    world->SetTimeScale(0.5f);
    Key(Key::Escape, true);
    Frame();
    EXPECT_TRUE(controls.Paused());
    EXPECT_EQ(world->Time().timeScale, 0.0f);
    EXPECT_FALSE(input.KeyDown(Key::Escape)) << "Escape never reaches the game";
    const double clock = world->Time().time;
    Frame();
    EXPECT_EQ(world->Time().time, clock) << "the game clock stands";
    Key(Key::Escape, false);
    Key(Key::Escape, true);
    Frame();
    EXPECT_FALSE(controls.Paused());
    EXPECT_EQ(world->Time().timeScale, 0.5f);
    EXPECT_EQ(listener.heard, (std::vector<bool>{true, false}));
    EXPECT_EQ(listener.scaleHeard, (std::vector<float>{0.0f, 0.5f}));
    // Told on changes only: a second pause while paused is not news.
    controls.SetPaused(true);
    controls.SetPaused(true);
    controls.ScriptedKey(Key::Escape);
    EXPECT_EQ(listener.heard, (std::vector<bool>{true, false, true, false}));
}

// While paused, presses do not reach what lies under the plate, nor do keys move the stick.
TEST_F(DesktopControlsTest, PausedDropsPressesAndTheKeyStick) {
    controls.SetPaused(true);
    const Vec2 fire{270, 830};
    Send(InputEvent::Down(fire));
    Send(InputEvent::Up(fire));
    Frame();
    EXPECT_EQ(button->ClickCount(), 0);
    Key(Key::D, true);
    Frame();
    EXPECT_FALSE(stick->IsPressed());
    controls.SetPaused(false);
    Frame();
    EXPECT_TRUE(stick->IsPressed()) << "D still held after the pause";
}

TEST(FrameStatsTest, QuantilesByNearestRank) {
    EXPECT_EQ(FrameStats::Quantile({}, 0.5), 0.0);
    EXPECT_EQ(FrameStats::Quantile({3.0}, 0.99), 3.0);
    EXPECT_EQ(FrameStats::Quantile({5, 1, 4, 2, 3}, 0.5), 3.0);
    std::vector<double> hundred;
    for (int i = 1; i <= 100; ++i)
        hundred.push_back(i);
    EXPECT_EQ(FrameStats::Quantile(hundred, 0.99), 99.0);
    EXPECT_EQ(FrameStats::Quantile(hundred, 1.0), 100.0);
    EXPECT_EQ(FrameStats::Quantile(hundred, 0.0), 1.0);
}

TEST(FrameStatsTest, SummaryHasEveryPartAndCountsPresentAsRendering) {
    FrameStats stats;
    FramePhases p;
    p.logic = 0.001;
    p.physics = 0.002;
    p.navigation = 0.0005;
    p.rendering = 0.003;
    stats.Add(p, 0.001);
    const std::string text = stats.Summary();
    EXPECT_NE(text.find("over 1 frames"), std::string::npos) << text;
    for (const char* part : {"logic", "physics", "navigation", "rendering", "total"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_NE(text.find("4.000"), std::string::npos) << "rendering 3 ms + 1 ms present:\n" << text;
    EXPECT_NE(text.find("7.500"), std::string::npos) << "total:\n" << text;
}

} // namespace
