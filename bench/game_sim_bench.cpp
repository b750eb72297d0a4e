// The game played headless, and the heap use of a shooting frame.
//
//   BM_AutoplayLevel0    the game from level 0 played by the autoplay at the
//                        game's own 1/60 s frames, pressing start, then next
//                        after a victory or restart after a failure, for 300
//                        game seconds per iteration. "sim_s_per_wall_s" counts the whole run,
//                        level builds (navigation mesh included) and all;
//                        "play_sim_s_per_wall_s" only the frames of play.
//                        Goal: at least 300 simulated seconds per wall second
//                        on one core.
//   BM_ShootingFrame     one frame of a player firing one shot per physics
//                        step at a giant 100 units away, so 50 bullets are in
//                        flight and hit effects come and go through the pool.
//                        "allocs_per_frame" counts operator new calls in the
//                        steady state; goal: 0.

#include "app/giants/Autoplay.h"
#include "bench/GameBench.h"
#include "game/combat/GameManager.h"
#include "game/combat/Giants.h"
#include "game/combat/LevelItem.h"
#include "game/combat/Player.h"
#include "game/combat/WeaponGun.h"
#include "game/content/ContentRegistry.h"
#include "game/progress/GameData.h"
#include "game/progress/WeaponInfoList.h"
#include "game/scene/GameContent.h"
#include "game/scene/GameScene.h"
#include "game/ui/GamePanel.h"
#include "game/ui/UIManager.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

#include "bench/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

using namespace giants;

using namespace platform;

namespace {

using game_bench::kFrame;

/// A private data directory and settings store for one benchmark.
using game_bench::Press;
using game_bench::PressWhenShown;
using game_bench::Sandbox;

bool Playing() {
    const GameManager* gm = GameManager::instance.Get();
    const UIManager* ui = UIManager::instance.Get();
    return gm && ui && gm->GameIsPlay && !ui->LevelEnded();
}

void BM_AutoplayLevel0(benchmark::State& state) {
    Sandbox sandbox("sim");
    Log::ClearSinks();
    Random::Seed(1);
    Screen::SetSize(1080, 1920);
    World world;
    InputSystem::Install(world);
    UISystem::Install(world);
    AnimationSystem::Install(world);
    world.RegisterScene("Game", BuildGameScene);
    InstallAutoplay(world, AutoplayOptions{false, false});
    Settings().SetInt("LevelId", 0);
    world.LoadScene("Game");
    double simulated = 0.0, playSimulated = 0.0, playWall = 0.0;
    for (auto _ : state) {
        const double until = world.Time().time + 300.0;
        while (world.Time().time < until) {
            if (!Playing()) {
                const UIManager* ui = UIManager::instance.Get();
                if (ui && ui->LevelEnded()) {
                    while (UIManager::instance && !UIManager::instance->FinishShown())
                        world.Frame(kFrame);
                    const bool won = UIManager::instance && UIManager::instance->EndedInVictory();
                    PressWhenShown(world, won ? "next" : "restart");
                    for (int i = 0; i < 5; ++i)
                        world.Frame(kFrame);
                }
                PressWhenShown(world, "start");
                continue;
            }
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = world.Time().time;
            world.Frame(kFrame);
            playWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            playSimulated += world.Time().time - c0;
        }
        simulated += 300.0;
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["play_sim_s_per_wall_s"] = playWall > 0 ? playSimulated / playWall : 0.0;
}
BENCHMARK(BM_AutoplayLevel0)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

/// A player firing at a far giant, built like the scene does but without the level.
struct Range {
    explicit Range(World& world) {
        RegisterGameContent();
        InputSystem::Install(world);
        AnimationSystem::Install(world);
        SceneObject& holder = world.CreateTemplate("Scene");
        auto& manager = holder.AddComponent<GameManager>();
        auto& data = holder.AddComponent<GameData>();
        level = &holder.AddComponent<LevelItem>();
        GameManager::instance = Ref<GameManager>(manager);
        GameData::data = Ref<GameData>(data);
        data.WeaponInfoList = &WeaponInfoList::Catalogue();
        manager.levelItem = Ref<LevelItem>(level);
        manager.bulletParent = &world.CreateObject("Shots");
        manager.GameIsPlay = true;

        auto& ui = world.CreateObject("UI").AddComponent<UIManager>();
        UIManager::instance = Ref<UIManager>(ui);
        auto& panel = world.CreateObject("HUD").AddComponent<GamePanel>();
        ui.gameUI = Ref<GamePanel>(panel);

        SceneObject& cam = world.CreateObject("Main Camera");
        cam.SetPosition({0, 2, -5});
        cam.AddComponent<Camera>().SetMain(true);

        SceneObject& giantObject = world.CreateObject("Giant");
        giantObject.SetTag("Giants");
        giantObject.SetLayer(9);
        giantObject.SetPosition({0, -2, 100});
        auto& box = giantObject.AddComponent<BoxCollider>();
        box.center = {0, 4, 0};
        box.size = {20, 20, 2};
        giant = &giantObject.AddComponent<Giants>();
        giant->SetEnabled(false);
        giant->totalHealth = giant->maxHealth = 1e30f;
        giant->numbers = 1 << 30;

        SceneObject& body = world.CreateObject("Player");
        body.AddComponent<CharacterController>().center = {0, 1, 0};
        auto& rb = body.AddComponent<Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
        SceneObject& holderGun = world.CreateObject("Gun", &body);
        holderGun.SetLocalPosition({0.3f, 1.2f, 0.6f}); // the muzzle clear of the body, as in the template
        player = &body.AddComponent<Player>();
        player->_cameraPoint = &world.CreateObject("CameraRig");
        player->GunParent = &holderGun;
        player->levelItem = Ref<LevelItem>(level);
        player->EffectHitGiants = ContentTemplate(world, "impact_giant");
        manager._player = Ref<Player>(player);
    }
    LevelItem* level = nullptr;
    Giants* giant = nullptr;
    Player* player = nullptr;
};

void BM_ShootingFrame(benchmark::State& state) {
    Sandbox sandbox("sim");
    Log::ClearSinks();
    Random::Seed(1);
    World world;
    Range range(world);
    StepFrames(world, 1, 0.02f);
    range.player->SwitchingGun(0);
    range.player->BulletsNum = 1 << 30;
    range.player->SetControlMode(2);
    range.player->gun->AttackTime = 0.0f; // one shot per physics step
    InputSystem::Install(world).Queue(InputEvent::Down({10, 10}));
    StepFrames(world, 300, 0.02f); // warm up: bullets, effects and every list at their steady size
    const long long allocs0 = AllocationCount();
    const int shots0 = range.player->ShotsFired();
    long long frames = 0;
    for (auto _ : state) {
        world.Frame(0.02f);
        ++frames;
    }
    const long long allocs = AllocationCount() - allocs0;
    int inFlight = 0;
    for (const SceneObject* o : world.Objects())
        if (o->Name() == "Bullet" && o->ActiveInHierarchy()) ++inFlight;
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
    state.counters["bullets_in_flight"] = inFlight;
    state.counters["shots_per_frame"] =
        frames ? static_cast<double>(range.player->ShotsFired() - shots0) / static_cast<double>(frames) : 0.0;
    GameManager::instance.Reset();
    GameData::data.Reset();
    UIManager::instance.Reset();
}
BENCHMARK(BM_ShootingFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
