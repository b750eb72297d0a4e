// Media seams: what the main thread pays to log an analytics event (the disk
// write happens on the writer thread), to keep many sounding voices, and to
// gather what a camera draws.

#include "platform/audio/AudioSource.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/DesktopAppEvents.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace platform;

namespace {

// Main-thread cost of one event with two parameters; the file grows in a temporary folder.
void BM_AppEventLogOnMainThread(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("giants-bench-" + std::to_string(::getpid()));
    Paths::SetDataDir(dir);
    {
        DesktopAppEvents events;
        const EventParams params{{"level", std::string("12")}, {"coins", 350LL}};
        for (auto _ : state)
            events.LogEvent("_finishLevel", std::nullopt, params);
        events.Flush(); // after the timed loop
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppEventLogOnMainThread);

// One frame of the silent audio system with N looping sources sounding.
void BM_AudioFrameWithVoices(benchmark::State& state) {
    World world;
    auto& audio = world.AddSystem<AudioSystem>(AudioSystem::Mode::Silent);
    auto clip = std::make_shared<AudioClip>("loop", 22050, 1, std::vector<std::int16_t>(22050));
    for (int i = 0; i < state.range(0); ++i) {
        auto& s = world.CreateObject("S").AddComponent<AudioSource>();
        s.SetClip(clip);
        s.SetLoop(true);
        s.Play();
    }
    if (audio.VoiceCount() != state.range(0)) state.SkipWithError("voices did not start");
    for (auto _ : state)
        world.Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AudioFrameWithVoices)->Arg(32)->Arg(256);

// Gathering and sorting the draw list of N renderers, a fifth of them see-through.
void BM_DrawListCollect(benchmark::State& state) {
    World world;
    Camera& cam = world.CreateObject("Camera").AddComponent<Camera>();
    auto stone = Material::Make("Stone");
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& o = world.CreateObject("R");
        o.SetPosition(Vec3(static_cast<float>(i % 50), 0.0f, static_cast<float>(i / 50 + 1)));
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(MeshRef::Box());
        r.SetMaterial(stone);
        if (i % 5 == 0) r.GetMaterial().SetColor(Color::White().WithAlpha(0.5f));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawList::Collect(world, cam));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawListCollect)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
