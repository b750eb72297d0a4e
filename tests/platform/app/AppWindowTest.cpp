// The desktop window for real (an Xvfb of the test's own when there is no
// display): SDL events through the window to the controls and the game, and
// a resize that the HUD follows, read back from the window's framebuffer.

#include "platform/app/AppWindow.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/app/SdlWindow.h"
#include "platform/app/WindowPlacement.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Screen.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"
#include "tests/support/TestWorld.h"
#include "tests/support/XvfbDisplay.h"

#include <SDL.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <thread>

using namespace platform;

namespace {

// Opening and closing a real window loads and unloads Mesa's driver, which
// leaves its own blocks (and libdbus's) behind on every close; under ASan these
// tests still stop at memory errors, but the leak check of what this thread
// allocates is off while a window is open. The UI tests, which keep their
// context for the process, check the renderer's own allocations.
class AppWindowTest : public testing_support::WorldTest {
protected:
    AppWindowTest() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~AppWindowTest() override {
        window.reset();
        SettingsStore::SetCurrent(nullptr); // a test's own store goes with it
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    void SetUp() override {
        if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
        Paths::SetAssetsDir(GIANTS_SOURCE_ASSETS);
        input = &InputSystem::Install(*world);
        UISystem::Install(*world);
        AnimationSystem::Install(*world);
        controls = std::make_unique<DesktopControls>(*world);
        window = std::make_unique<AppWindow>(*world, *controls);
        AppWindow::Options options;
        options.title = "app window test";
        std::string error;
        ASSERT_TRUE(window->Open(options, error)) << error;
        ASSERT_TRUE(window->Drawing());
    }
    void TearDown() override {
        window.reset();
    }

    /// One frame of the app loop; the picture is read before it is shown.
    void Frame() {
        ASSERT_TRUE(window->Pump(*input, {}));
        window->BeginFrame(*input);
        world->Frame(1.0f / 60.0f);
        ASSERT_TRUE(window->ReadPixels(pixels, width, height));
        window->Present();
    }
    void Push(Uint32 type, SDL_Keycode key) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    bool RedAt(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const size_t i =
            (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return pixels[i] > 200 && pixels[i + 1] < 60 && pixels[i + 2] < 60;
    }

    InputSystem* input = nullptr;
    std::unique_ptr<DesktopControls> controls;
    std::unique_ptr<AppWindow> window;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};

// A corner-anchored HUD element stays in its corner when the window is made landscape.
TEST_F(AppWindowTest, AResizeKeepsTheHudAnchored) {
    SceneObject& canvas = world->CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& bar = world->CreateObject("HealthBar", &canvas);
    RectTransform& r = bar.AddComponent<RectTransform>(Vec2(-20, -20), Vec2(300, 60));
    r.anchorMin = r.anchorMax = r.pivot = Vec2(1.0f);
    bar.AddComponent<Image>().color = {1, 0, 0, 1};
    Frame();
    ASSERT_EQ(width, 540);
    ASSERT_EQ(height, 960);
    EXPECT_TRUE(RedAt(540 - 15, 960 - 15));
    EXPECT_FALSE(RedAt(30, 960 - 15));

    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 1280, 720);
    for (int i = 0; i < 100 && input->ScreenSize() != Vec2(1280, 720); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Frame();
    }
    ASSERT_EQ(input->ScreenSize(), Vec2(1280, 720)) << "the window took its new size";
    Frame();
    ASSERT_EQ(width, 1280);
    EXPECT_EQ(Screen::Width(), 1280);
    const float scale = 720.0f / 1920.0f;
    EXPECT_TRUE(RedAt(1280 - 10, 720 - 10)) << "still in the top-right corner";
    EXPECT_TRUE(RedAt(static_cast<int>(1280 - (20 + 290) * scale), static_cast<int>(720 - 30 * scale)));
    EXPECT_FALSE(RedAt(static_cast<int>(1280 - (20 + 310) * scale), static_cast<int>(720 - 30 * scale)));
}

// Escape from the keyboard pauses and resumes; F11 goes fullscreen and back.
TEST_F(AppWindowTest, EscapeAndF11ComeThroughTheWindow) {
    Push(SDL_KEYDOWN, SDLK_ESCAPE);
    Push(SDL_KEYUP, SDLK_ESCAPE);
    Frame();
    EXPECT_TRUE(window->Controls().Paused());
    EXPECT_EQ(world->Time().timeScale, 0.0f);
    EXPECT_FALSE(input->KeyDown(Key::Escape));
    Push(SDL_KEYDOWN, SDLK_ESCAPE);
    Frame();
    EXPECT_FALSE(window->Controls().Paused());
    EXPECT_EQ(world->Time().timeScale, 1.0f);

    Push(SDL_KEYDOWN, SDLK_F11);
    Frame();
    EXPECT_TRUE(window->Fullscreen());
    Push(SDL_KEYUP, SDLK_F11);
    Push(SDL_KEYDOWN, SDLK_F11);
    Frame();
    EXPECT_FALSE(window->Fullscreen());
}

// W held on the keyboard presses the visible joystick and deflects it upwards.
TEST_F(AppWindowTest, WFromTheKeyboardDeflectsTheJoystick) {
    SceneObject& canvas = world->CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& zone = world->CreateObject("Joystick", &canvas);
    RectTransform& zr = zone.AddComponent<RectTransform>(Vec2(0.0f), Vec2(540, 960));
    zr.anchorMin = zr.anchorMax = zr.pivot = Vec2(0.0f);
    Joystick& stick = zone.AddComponent<Joystick>();
    SceneObject& bg = world->CreateObject("Background", &zone);
    bg.AddComponent<RectTransform>(Vec2(0.0f), Vec2(300, 300));
    SceneObject& handle = world->CreateObject("Handle", &bg);
    handle.AddComponent<RectTransform>(Vec2(0.0f), Vec2(120, 120));
    stick.background = bg.GetComponent<RectTransform>();
    stick.handle = handle.GetComponent<RectTransform>();
    Push(SDL_KEYDOWN, SDLK_w);
    Frame();
    Frame();
    EXPECT_TRUE(stick.IsPressed());
    EXPECT_NEAR(stick.Vertical(), 1.0f, 0.02f);
    EXPECT_TRUE(input->KeyHeld(Key::W)) << "the key reaches the game too";
    Push(SDL_KEYUP, SDLK_w);
    Frame();
    Frame();
    EXPECT_FALSE(stick.IsPressed());
}

// With a placement key the window opens as large as its shape fits the display,
// a move and resize the user made is stored once it settles, and the next
// window opens there.
TEST_F(AppWindowTest, TheWindowOpensAsLargeAsTheDisplayHoldsAndWhereItWasLeft) {
    window.reset();
    SettingsStore::SetCurrent(std::make_unique<SettingsStore>(dataDir.Path() / "settings.sqlite"));
    AppWindow::Options options;
    options.title = "app window test";
    options.placementKey = "WindowPlacement";
    auto open = [&] {
        window = std::make_unique<AppWindow>(*world, *controls);
        std::string error;
        ASSERT_TRUE(window->Open(options, error)) << error;
    };
    auto rect = [] {
        WindowRect r;
        SDL_Window* w = SDL_GL_GetCurrentWindow();
        SDL_GetWindowPosition(w, &r.x, &r.y);
        SDL_GetWindowSize(w, &r.width, &r.height);
        return r;
    };
    open();
    const std::vector<WindowRect> areas = SdlWindow::UsableAreas();
    ASSERT_FALSE(areas.empty());
    const WindowRect first = WindowPlacement::FitShape(areas[0], 540, 960);
    EXPECT_EQ(rect().width, first.width);
    EXPECT_EQ(rect().height, first.height);

    const WindowRect moved{areas[0].x + 40, areas[0].y + 30, 600, 800};
    SDL_SetWindowPosition(SDL_GL_GetCurrentWindow(), moved.x, moved.y);
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), moved.width, moved.height);
    const auto start = std::chrono::steady_clock::now();
    // The window's events only (no drawing): a loaded machine still gets there in time.
    while (Settings().GetString("WindowPlacement") != WindowPlacement::Format(moved) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(window->Pump(*input, {}));
    }
    EXPECT_EQ(Settings().GetString("WindowPlacement"), WindowPlacement::Format(moved))
        << "stored once settled";
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "not while moving";

    window.reset();
    open();
    EXPECT_EQ(rect(), moved) << "the next run opens where the window was left";
}

} // namespace
