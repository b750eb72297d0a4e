// Frames of a scene like level 0 in play, drawn by the real renderer at
// 1280 x 720 (and the window's default 540 x 960) into an offscreen target: ground and walls, 5 buildings of
// 4 stages (one of them see-through), 6 walking giants with blob shadows and health bars, the running player
// with its gun, a few bullets with trails and some debris. Each frame is the world's frame (component steps,
// animation, rendering) and a GPU finish, so the GPU's share is counted too.
//
// Goal, under Mesa's software rasteriser with 2 threads (LP_NUM_THREADS=2,
// which this program sets unless the environment says otherwise): at least
// 90 frames per second. Counters: fps, render_ms (Render and the finish),
// frame_ms, render_share (rendering / whole frame), draw_calls. The same
// frame with nothing but the sky shows the fixed cost of a frame at this size.
// Without a display an Xvfb of its own is started for the run.

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/Image.h"

#include "bench/BenchDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// --- A GL context (and an Xvfb when there is no display) ---------------------

bool MakeContext(std::string& error) {
    return bench_display::MakeContext("render bench", error);
}

// --- The scene -----------------------------------------------------------------

/// Walks its object round a circle (a giant on its way, the player running).
class Circler final : public Component {
    GIANTS_COMPONENT(Circler)
public:
    Circler(Vec3 centre = {}, float radius = 1.0f, float speed = 0.3f, float phase = 0.0f)
        : centre_(centre), radius_(radius), speed_(speed), phase_(phase) {}

protected:
    void OnFrame() override {
        phase_ += speed_ * GetWorld().Time().DeltaTime();
        const Vec3 p = centre_ + Vec3(std::cos(phase_), 0.0f, std::sin(phase_)) * radius_;
        const Vec3 ahead = centre_ + Vec3(std::cos(phase_ + 0.1f), 0.0f, std::sin(phase_ + 0.1f)) * radius_;
        Object().SetPosition(p);
        Object().LookAt(ahead);
    }

private:
    Vec3 centre_;
    float radius_, speed_, phase_;
};

/// Flies a bullet from its start along its forward axis and starts again every second.
class Flyer final : public Component {
    GIANTS_COMPONENT(Flyer)
public:
    explicit Flyer(Vec3 start = {}) : start_(start) {}

protected:
    void OnFrame() override {
        t_ += GetWorld().Time().DeltaTime();
        if (t_ > 1.0f) t_ = 0.0f;
        Object().SetPosition(start_ + Object().Forward() * (t_ * 40.0f));
    }

private:
    Vec3 start_;
    float t_ = 0.0f;
};

MeshRenderer& AddMesh(World& world, const std::string& name, SceneObject* parent, MeshRef mesh,
                      const Vec3& at, const Vec3& scale, const Color& color, int layer = 0) {
    SceneObject& o = world.CreateObject(name, parent);
    o.SetLocalPosition(at);
    o.SetLocalScale(scale);
    o.SetLayer(layer);
    auto& r = o.AddComponent<MeshRenderer>();
    r.SetMesh(std::move(mesh));
    r.SetMaterial(Material::Make(name, color));
    return r;
}

std::shared_ptr<AnimatorController> Controller(const char* clip, float length) {
    auto c = std::make_shared<AnimatorController>(clip);
    c->AddState(clip, clip, length);
    return c;
}

void AddCharacter(World& world, SceneObject& root, float height, const Color& skin, bool giant) {
    const float s = height / 1.8f;
    root.AddComponent<Animator>(giant ? Controller("Walk", 1.2f) : Controller("ShootRun", 0.7f));
    auto part = [&](const char* name, SceneObject* parent, const Vec3& joint, const Vec3& offset,
                    const Vec3& size, const Color& color) {
        SceneObject& p = world.CreateObject(name, parent);
        p.SetLocalPosition(joint * s);
        SceneObject& mesh = world.CreateObject(std::string(name) + "Mesh", &p);
        mesh.SetLocalPosition(offset * s);
        mesh.SetLocalScale(size * s);
        auto& r = mesh.AddComponent<SkinnedMeshRenderer>();
        r.SetMesh(MeshRef::Capsule());
        r.SetMaterial(Material::Make(name, color));
        return &p;
    };
    SceneObject* body = part("Body", &root, {0, 0.9f, 0}, {0, 0.3f, 0}, {0.45f, 0.3f, 0.3f}, skin);
    part("Head", body, {0, 0.6f, 0}, {0, 0.15f, 0}, {0.28f, 0.14f, 0.28f}, skin);
    part("ArmL", body, {-0.3f, 0.55f, 0}, {0, -0.3f, 0}, {0.12f, 0.3f, 0.12f}, skin);
    part("ArmR", body, {0.3f, 0.55f, 0}, {0, -0.3f, 0}, {0.12f, 0.3f, 0.12f}, skin);
    part("LegL", &root, {-0.12f, 0.9f, 0}, {0, -0.45f, 0}, {0.16f, 0.45f, 0.16f}, skin);
    part("LegR", &root, {0.12f, 0.9f, 0}, {0, -0.45f, 0}, {0.16f, 0.45f, 0.16f}, skin);
    SceneObject& shadow = world.CreateObject("Shadow", &root);
    shadow.SetLocalScale({0.9f * s, 1, 0.9f * s});
    shadow.SetLocalPosition({0, 0.02f, 0});
    shadow.AddComponent<MeshRenderer>().SetMesh(MeshRef::Named("Blob"));
    if (giant) {
        SceneObject& holder = world.CreateObject("GHealth", &root);
        holder.SetLocalPosition({0, height + 1.0f, 0});
        for (const char* name : {"GhealthShadow", "GhealthBar"}) {
            SceneObject& bar = world.CreateObject(name, &holder);
            bar.SetLocalScale({2.5f, 0.3f, 1});
            auto& image = bar.AddComponent<Image>();
            image.type = Image::Type::Filled;
            image.color = name[7] == 'B' ? Vec4(0.9f, 0.2f, 0.15f, 1) : Vec4(1, 0.85f, 0.3f, 1);
            image.SetFillAmount(name[7] == 'B' ? 0.6f : 0.8f);
        }
    } else {
        SceneObject& gun = world.CreateObject("Gun", &root);
        gun.SetLocalPosition({0.25f, 1.2f, 0.4f});
        AddMesh(world, "GunMesh", &gun, MeshRef::Box(), {}, {0.1f, 0.15f, 0.6f}, {0.2f, 0.2f, 0.22f, 1});
    }
}

/// The level: about 60 x 100 units, as the first level's template lays it out.
void BuildLevel(World& world) {
    AddMesh(world, "Ground", nullptr, MeshRef::Plane(), {0, 0, 0}, {12, 1, 16}, {0.86f, 0.76f, 0.55f, 1});
    const Color wall{0.55f, 0.62f, 0.72f, 1};
    AddMesh(world, "WallN", nullptr, MeshRef::Box(), {0, 1.5f, 60}, {90, 3, 1}, wall, 11);
    AddMesh(world, "WallS", nullptr, MeshRef::Box(), {0, 1.5f, -60}, {90, 3, 1}, wall, 11);
    AddMesh(world, "WallE", nullptr, MeshRef::Box(), {45, 1.5f, 0}, {1, 3, 120}, wall, 11);
    AddMesh(world, "WallW", nullptr, MeshRef::Box(), {-45, 1.5f, 0}, {1, 3, 120}, wall, 11);
    const Color roofs[] = {
        {0.78f, 0.25f, 0.2f, 1}, {0.95f, 0.9f, 0.78f, 1}, {0.3f, 0.5f, 0.75f, 1}, {0.9f, 0.65f, 0.25f, 1}};
    const Vec3 sites[] = {{-20, 0, 30}, {0, 0, 38}, {20, 0, 30}, {-28, 0, 5}, {28, 0, 5}};
    for (int b = 0; b < 5; ++b) {
        SceneObject& building = world.CreateObject("Build");
        building.SetPosition(sites[b]);
        for (int s = 0; s < 4; ++s) {
            Color c = roofs[(b + s) % 4];
            if (b == 1) c.a = 0.5f; // the one the camera sees through
            AddMesh(world, "Stage" + std::to_string(s), &building, MeshRef::Box(), {0, 1.5f + 3.0f * s, 0},
                    {8.0f - s, 3, 8.0f - s}, c, b == 1 ? 0 : 11);
        }
    }
    for (int g = 0; g < 6; ++g) {
        SceneObject& giant = world.CreateObject("Giants");
        const float height = 6.0f + static_cast<float>(g % 3) * 2.0f;
        AddCharacter(world, giant, height,
                     g % 2 ? Color{0.42f, 0.5f, 0.25f, 1} : Color{0.5f, 0.38f, 0.25f, 1}, true);
        giant.AddComponent<Circler>(Vec3(0, 0, 15), 10.0f + 3.0f * static_cast<float>(g), 0.15f,
                                    static_cast<float>(g));
    }
    SceneObject& player = world.CreateObject("Player");
    AddCharacter(world, player, 1.8f, {0.25f, 0.45f, 0.8f, 1}, false);
    player.AddComponent<Circler>(Vec3(0, 0, -20), 3.0f, 0.6f);
    for (int i = 0; i < 4; ++i) {
        SceneObject& bullet = world.CreateObject("Bullet");
        const Vec3 start(-3.0f + 2.0f * static_cast<float>(i), 1.5f, -20.0f);
        bullet.SetPosition(start);
        bullet.LookAt(start + Vec3(0.1f * static_cast<float>(i), 0.1f, 1));
        AddMesh(world, "BulletMesh", &bullet, MeshRef::Sphere(), {}, {0.15f, 0.15f, 0.15f},
                {1, 0.9f, 0.4f, 1});
        world.CreateObject("TailTran", &bullet);
        bullet.AddComponent<Flyer>(start);
    }
    for (int i = 0; i < 12; ++i)
        AddMesh(world, "Debris", nullptr, MeshRef::Box(),
                {-22.0f + 0.7f * static_cast<float>(i), 0.3f, 24.0f}, {0.5f, 0.5f, 0.5f},
                {0.78f, 0.25f, 0.2f, 1});
    SceneObject& camera = world.CreateObject("Main Camera");
    camera.SetPosition({0, 9, -34});
    camera.LookAt({0, 4, 0});
    auto& c = camera.AddComponent<Camera>();
    c.SetMain(true);
    c.SetFieldOfView(60);
}

void BM_RenderLevelFrame(benchmark::State& state) {
    World world;
    Paths::SetAssetsDir(GIANTS_SOURCE_ASSETS);
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    Screen::SetSize(width, height);
    AnimationSystem::Install(world);
    RenderSystem& render = RenderSystem::Install(world);
    std::string error;
    if (!render.Init(error)) {
        state.SkipWithError(("renderer: " + error).c_str());
        return;
    }
    render.SetTargetSize(width, height);
    if (state.range(0) == 1) {
        BuildLevel(world);
    } else {
        world.CreateObject("Main Camera").AddComponent<Camera>().SetMain(true);
    }
    for (int i = 0; i < 10; ++i)
        world.Frame(1.0f / 60.0f); // warm up: shaders, buffers, first frames
    render.FinishGpu();
    using Clock = std::chrono::steady_clock;
    double renderSeconds = 0.0, frameSeconds = 0.0;
    int calls = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        world.Frame(1.0f / 60.0f);
        const auto beforeFinish = Clock::now();
        render.FinishGpu();
        const auto end = Clock::now();
        renderSeconds +=
            render.LastStats().seconds + std::chrono::duration<double>(end - beforeFinish).count();
        frameSeconds += std::chrono::duration<double>(end - start).count();
        calls = render.LastStats().drawCalls;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = frames / frameSeconds;
    state.counters["frame_ms"] = 1000.0 * frameSeconds / frames;
    state.counters["render_ms"] = 1000.0 * renderSeconds / frames;
    state.counters["render_share"] = renderSeconds / frameSeconds;
    state.counters["draw_calls"] = calls;
    render.Shutdown();
}
// Arguments: 1 the level, 0 nothing but the sky (the fixed cost of a frame at
// that size); then the target's width and height (the goal's 1280 x 720, and
// the window's default 540 x 960 portrait).
BENCHMARK(BM_RenderLevelFrame)
    ->ArgNames({"level", "w", "h"})
    ->Args({1, 1280, 720})
    ->Args({0, 1280, 720})
    ->Args({1, 540, 960})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "2", 0); // the goal's machine: the software rasteriser on 2 cores
    std::string error;
    if (!MakeContext(error)) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
