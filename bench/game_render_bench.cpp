// Level 0 in play, drawn by the real renderer and headless, in one run.
//
//   BM_PlayLevel0/rendered:1   the game from level 0 played by the autoplay
//                              for 15 game seconds (the level is won at about 17 s) at 1/60 s frames, drawn
//                              at 1280 x 720 (scene and HUD) into the renderer's offscreen target, each frame
//                              finished on the GPU. Goal, under Mesa's software rasteriser with 2 threads
//                              (LP_NUM_THREADS=2, set here unless the environment says otherwise): at least
//                              90 frames per second. "render_share" is the rendering's part of the frame.
//   BM_PlayLevel0/rendered:0   the same play without drawing (the headless
//                              frame is the same frame). Goal: at least 20
//                              times the rendered frames per second.
// Both start from the same seed and the same stored progress, so they play
// the same frames; the rendered run's figures are compared with the headless
// one's in "headless_speedup" (printed on the headless row).
// Without a display an Xvfb of its own is started for the run.

#include "app/giants/Autoplay.h"
#include "bench/BenchDisplay.h"
#include "bench/GameBench.h"
#include "game/combat/GameManager.h"
#include "game/scene/GameScene.h"
#include "game/ui/UIManager.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/GuiSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace giants;

using namespace platform;

namespace {

using game_bench::kFrame;
constexpr int kWidth = 1280, kHeight = 720;
double gRenderedFps = 0.0; // the rendered row's figure, for the headless row's comparison

using game_bench::Press;
using game_bench::Sandbox;

void BM_PlayLevel0(benchmark::State& state) {
    const bool rendered = state.range(0) != 0;
    std::string error;
    if (rendered && !bench_display::MakeContext("game render bench", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Sandbox sandbox("render");
    Log::ClearSinks();
    Random::Seed(1);
    Paths::SetAssetsDir(GIANTS_SOURCE_ASSETS);
    World world;
    InputSystem& input = InputSystem::Install(world);
    UISystem::Install(world);
    AnimationSystem::Install(world);
    // The same screen for both: the canvas and the aiming ray see one size.
    input.SetScreenSize({static_cast<float>(kWidth), static_cast<float>(kHeight)});
    Screen::SetSize(kWidth, kHeight);
    RenderSystem* render = nullptr;
    GuiSystem* gui = nullptr;
    if (rendered) {
        render = &RenderSystem::Install(world);
        gui = &GuiSystem::Install(world);
        if (!render->Init(error) || !gui->Init(world, FontAtlas::kDefaultFontFile, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        render->SetTargetSize(kWidth, kHeight);
    }
    world.RegisterScene("Game", BuildGameScene);
    InstallAutoplay(world, AutoplayOptions{false, false});
    SettingsStore::Current().SetInt("LevelId", 0);
    world.LoadScene("Game");
    for (int i = 0; i < 2000 && !Press(world, "start"); ++i)
        world.Frame(kFrame);

    double wall = 0.0, renderSeconds = 0.0;
    long frames = 0, playing = 0;
    for (auto _ : state) {
        const double until = world.Time().time + 15.0;
        while (world.Time().time < until) {
            const auto t0 = std::chrono::steady_clock::now();
            world.Frame(kFrame);
            if (render) render->FinishGpu();
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (render) renderSeconds += render->LastStats().seconds;
            ++frames;
            const GameManager* gm = GameManager::instance.Get();
            if (gm && gm->GameIsPlay) ++playing;
        }
    }
    const double fps = wall > 0 ? static_cast<double>(frames) / wall : 0.0;
    state.counters["fps"] = fps;
    state.counters["play_frames"] = static_cast<double>(playing);
    state.counters["frame_ms"] = frames ? wall / static_cast<double>(frames) * 1000.0 : 0.0;
    if (rendered) {
        state.counters["render_share"] = wall > 0 ? renderSeconds / wall : 0.0;
        gRenderedFps = fps;
        gui->Shutdown(world);
        render->Shutdown();
    } else if (gRenderedFps > 0) {
        state.counters["headless_speedup"] = fps / gRenderedFps;
    }
}
BENCHMARK(BM_PlayLevel0)->Arg(1)->Arg(0)->ArgName("rendered")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "2", 0); // the goal's machine: the software rasteriser on 2 cores
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
