// The 2D pass: the in-play HUD (health bar with its shadow, giant counter,
// gun picture and bullets, crosshair, joystick, two mode buttons, coins, a
// Chinese label), drawn by the real UI renderer over an empty scene into an
// offscreen target, at the landscape 1280 x 720 and the portrait 540 x 960.
// Each iteration is one world frame and a GPU finish. Counters: ui_ms (the UI
// pass alone, as the render system measures it), frame_ms, ui_share.
//
// Goal: the UI takes a small part of the 11 ms a 90-frames-per-second frame
// has under Mesa's software rasteriser with 2 threads (LP_NUM_THREADS=2, set
// unless the environment says otherwise). Without a display an Xvfb of its
// own is started for the run.

#include "platform/animation/AnimationSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/GuiSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"

#include "bench/BenchDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

bool MakeContext(std::string& error) {
    return bench_display::MakeContext("ui bench", error);
}

SceneObject& Element(World& world, const char* name, SceneObject& parent, Vec2 anchor, Vec2 position,
                     Vec2 size) {
    SceneObject& o = world.CreateObject(name, &parent);
    RectTransform& r = o.AddComponent<RectTransform>(position, size);
    r.anchorMin = r.anchorMax = r.pivot = anchor;
    return o;
}

Image& Picture(World& world, const char* name, SceneObject& parent, Vec2 anchor, Vec2 position, Vec2 size,
               const char* sprite) {
    return Element(world, name, parent, anchor, position, size).AddComponent<Image>(sprite);
}

Text& Label(World& world, const char* name, SceneObject& parent, Vec2 anchor, Vec2 position, Vec2 size,
            const char* text, float fontSize) {
    Text& t = Element(world, name, parent, anchor, position, size).AddComponent<Text>(text);
    t.fontSize = fontSize;
    return t;
}

/// The in-play HUD as the game lays it out (portrait reference 1080 x 1920).
void BuildHud(World& world) {
    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    const Vec2 top{0.5f, 1.0f}, bottomLeft{0.0f, 0.0f}, bottomRight{1.0f, 0.0f}, centre{0.5f, 0.5f};
    Picture(world, "HealthFrame", canvas, top, {0, -60}, {800, 70}, "bar_frame");
    Image& shadow = Picture(world, "HealthShadow", canvas, top, {0, -60}, {780, 54}, "bar_fill");
    shadow.type = Image::Type::Filled;
    shadow.color = {1, 0.9f, 0.6f, 1};
    shadow.SetFillAmount(0.8f);
    Image& bar = Picture(world, "HealthBar", canvas, top, {0, -60}, {780, 54}, "bar_fill");
    bar.type = Image::Type::Filled;
    bar.color = {0.9f, 0.2f, 0.15f, 1};
    bar.SetFillAmount(0.6f);
    Picture(world, "House", canvas, top, {-440, -60}, {90, 90}, "icon_house");
    Picture(world, "GiantIcon", canvas, top, {-80, -170}, {90, 90}, "icon_giant");
    Label(world, "TitanNum", canvas, top, {60, -170}, {200, 90}, "2/3", 64);
    Picture(world, "Coin", canvas, {1, 1}, {-260, -170}, {80, 80}, "icon_coin");
    Label(world, "Coins", canvas, {1, 1}, {-120, -170}, {200, 80}, "1250", 56);
    Picture(world, "Collimator", canvas, centre, {0, 300}, {160, 160}, "crosshair");
    Picture(world, "JoystickBase", canvas, bottomLeft, {120, 120}, {360, 360}, "joystick_base");
    Picture(world, "JoystickHandle", canvas, bottomLeft, {240, 240}, {140, 140}, "joystick_handle");
    Picture(world, "CutBtnTure", canvas, bottomRight, {-420, 80}, {180, 180}, "btn_blue");
    Picture(world, "MoveIcon", canvas, bottomRight, {-390, 110}, {120, 120}, "icon_move");
    Picture(world, "CutBtnFalse", canvas, bottomRight, {-200, 80}, {180, 180}, "btn_red");
    Picture(world, "LensIcon", canvas, bottomRight, {-170, 110}, {120, 120}, "icon_lens");
    Picture(world, "GunPlate", canvas, bottomRight, {-420, 300}, {400, 220}, "panel_dark");
    Picture(world, "GunImage", canvas, bottomRight, {-400, 320}, {360, 180}, "gun1_white");
    Label(world, "GunBullets", canvas, bottomRight, {-300, 260}, {200, 60}, "24", 52);
    Label(world, "Hint", canvas, centre, {0, -300}, {900, 80}, "瞄准巨人，保护城镇", 48);
}

void BM_Hud(benchmark::State& state) {
    static bool contextMade = false;
    static std::string contextError;
    if (!contextMade && contextError.empty() && !MakeContext(contextError) && contextError.empty())
        contextError = "no GL context";
    if (!contextError.empty()) {
        state.SkipWithError(contextError.c_str());
        return;
    }
    contextMade = true;
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const bool withUi = state.range(2) != 0;
    Paths::SetAssetsDir(GIANTS_SOURCE_ASSETS);
    World world;
    InputSystem& input = InputSystem::Install(world);
    UISystem::Install(world);
    AnimationSystem::Install(world);
    RenderSystem& render = RenderSystem::Install(world);
    GuiSystem& gui = GuiSystem::Install(world);
    std::string error;
    if (!render.Init(error) || !gui.Init(world, FontAtlas::kDefaultFontFile, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    input.SetScreenSize({static_cast<float>(width), static_cast<float>(height)});
    Screen::SetSize(width, height);
    render.SetTargetSize(width, height);
    if (withUi) BuildHud(world);
    for (int i = 0; i < 5; ++i) // fonts baked, textures made
        world.Frame(1.0f / 60.0f);
    render.FinishGpu();

    double uiSeconds = 0.0, frameSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.Frame(1.0f / 60.0f);
        render.FinishGpu();
        frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        uiSeconds += render.LastStats().uiSeconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ui_ms"] = uiSeconds / n * 1000.0;
    state.counters["frame_ms"] = frameSeconds / n * 1000.0;
    state.counters["ui_share"] = frameSeconds > 0 ? uiSeconds / frameSeconds : 0.0;
    gui.Shutdown(world);
    render.Shutdown();
}
BENCHMARK(BM_Hud)
    ->Args({1280, 720, 1})
    ->Args({540, 960, 1})
    ->Args({1280, 720, 0})
    ->ArgNames({"w", "h", "hud"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "2", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
