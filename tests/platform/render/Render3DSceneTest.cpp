// The scene renderer under a real GL context (Xvfb + Mesa): pixel probes of
// what a person would check by eye, never whole-image comparisons.

#include "tests/platform/render/Render3DTestContext.h"

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using namespace platform;
using testing_support::Rgb;

class Render3DSceneTest : public testing_support::SceneRenderTest {
protected:
    /// A box renderer of `color` at `position` with `scale`, on `layer`.
    MeshRenderer& Box(const std::string& name, const Vec3& position, const Vec3& scale, const Color& color,
                      int layer = 0, SceneObject* parent = nullptr) {
        SceneObject& o = world->CreateObject(name, parent);
        o.SetPosition(position);
        o.SetLocalScale(scale);
        o.SetLayer(layer);
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(MeshRef::Box());
        r.SetMaterial(Material::Make(name + "Mat", color));
        return r;
    }
    static bool Near(const Rgb& a, const Rgb& b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
};

// A building stage between the camera and the player hides the player while
// solid; made see-through (layer 0, alpha 0.5) it shows a blend of both, and
// restored (layer 11, alpha 1) it hides the player again.
TEST_F(Render3DSceneTest, SeeThroughBuildingBlendsTheColourBehindIt) {
    Camera& camera = MakeCamera({0, 2, -10}, {0, 2, 0});
    Box("Player", {0, 2, 4}, {2, 2, 2}, Color::Red());
    MeshRenderer& stage = Box("Stage", {0, 2, 0}, {4, 4, 1}, Color::Blue(), 11);
    Draw();
    const Rgb solid = PixelAt(camera, {0, 2, 0});
    EXPECT_LT(solid.r, 40) << solid;
    EXPECT_GT(solid.b, 120) << solid;

    stage.Object().SetLayer(0);
    stage.GetMaterial().SetColor(Color::Blue().WithAlpha(0.5f));
    Draw();
    const Rgb seeThrough = PixelAt(camera, {0, 2, 0});
    EXPECT_GT(seeThrough.r, 60) << "the red player shows through: " << seeThrough;
    EXPECT_GT(seeThrough.b, 60) << "the blue stage still tints it: " << seeThrough;
    // Beside the player only the stage and the sky behind it mix: no red.
    const Rgb besidePlayer = PixelAt(camera, {1.7f, 3.7f, 0});
    EXPECT_LT(besidePlayer.r, seeThrough.r) << besidePlayer;

    stage.Object().SetLayer(11);
    stage.GetMaterial().SetColor(Color::Blue());
    Draw();
    EXPECT_TRUE(Near(PixelAt(camera, {0, 2, 0}), solid, 3)) << PixelAt(camera, {0, 2, 0});
}

// A dead giant's body gets the white material: it draws white where it was green.
TEST_F(Render3DSceneTest, DeadGiantsWhiteMaterialDrawsWhite) {
    Camera& camera = MakeCamera({0, 3, -8}, {0, 3, 0});
    SceneObject& giant = world->CreateObject("Giant");
    giant.SetLocalScale({2, 2, 2});
    giant.SetPosition({0, 2, 0});
    auto& body = giant.AddComponent<SkinnedMeshRenderer>();
    body.SetMesh(MeshRef::Capsule());
    body.SetMaterial(Material::Make("GiantSkin", {0.25f, 0.55f, 0.2f, 1}));
    Draw();
    const Rgb alive = PixelAt(camera, {0, 3, -1});
    EXPECT_GT(alive.g, alive.r + 30) << alive;
    EXPECT_GT(alive.g, alive.b + 30) << alive;

    body.SetMaterial(Material::Make("WhiteMaterial", Color::White()));
    Draw();
    const Rgb dead = PixelAt(camera, {0, 3, -1});
    EXPECT_GT(dead.r, 185) << dead;
    EXPECT_GT(dead.g, 185) << dead;
    EXPECT_GT(dead.b, 175) << dead;
    EXPECT_LT(std::abs(dead.r - dead.b), 30) << "white, not tinted: " << dead;
}

// Layers: a camera draws only the layers in its culling mask.
TEST_F(Render3DSceneTest, CameraCullsLayersOutsideItsMask) {
    Camera& camera = MakeCamera({0, 0, -6}, {0, 0, 0});
    Box("OnFive", {-1.5f, 0, 0}, {1, 1, 1}, Color::Red(), 5);
    Box("OnZero", {1.5f, 0, 0}, {1, 1, 1}, Color::Green(), 0);
    struct Case {
        std::uint32_t mask;
        bool five, zero;
    };
    for (const Case c : {Case{0xffffffffu, true, true}, Case{~(1u << 5), false, true},
                         Case{1u << 5, true, false}, Case{0u, false, false}}) {
        camera.SetCullingMask(c.mask);
        Draw();
        const Rgb five = PixelAt(camera, {-1.5f, 0, -0.5f});
        const Rgb zero = PixelAt(camera, {1.5f, 0, -0.5f});
        EXPECT_EQ(five.r > 150 && five.g < 60, c.five) << "mask " << c.mask << ": " << five;
        EXPECT_EQ(zero.g > 150 && zero.r < 60, c.zero) << "mask " << c.mask << ": " << zero;
    }
}

/// A giant of the content's shape: parts with their origins at the joints, meshes hung below them.
struct TestGiant {
    SceneObject* root = nullptr;
    Animator* animator = nullptr;
    SceneObject* armR = nullptr;
};

TestGiant MakeGiant(World& world, const Vec3& at, const std::shared_ptr<AnimatorController>& controller) {
    TestGiant g;
    g.root = &world.CreateObject("Giant");
    g.root->SetPosition(at);
    g.animator = &g.root->AddComponent<Animator>(controller);
    auto part = [&](const char* name, SceneObject* parent, const Vec3& joint, const Vec3& meshOffset,
                    const Vec3& meshScale, const Color& color) {
        SceneObject& p = world.CreateObject(name, parent);
        p.SetLocalPosition(joint);
        SceneObject& mesh = world.CreateObject(std::string(name) + "Mesh", &p);
        mesh.SetLocalPosition(meshOffset);
        mesh.SetLocalScale(meshScale);
        auto& r = mesh.AddComponent<MeshRenderer>();
        r.SetMesh(MeshRef::Box());
        r.SetMaterial(Material::Make(std::string(name) + "Mat", color));
        return &p;
    };
    const Color skin{0.35f, 0.5f, 0.25f, 1};
    SceneObject* body = part("Body", g.root, {0, 3, 0}, {0, 1.2f, 0}, {2, 2.4f, 1.2f}, skin);
    part("Head", body, {0, 2.4f, 0}, {0, 0.5f, 0}, {1, 1, 1}, skin);
    part("ArmL", body, {-1.3f, 2.2f, 0}, {0, -1.1f, 0}, {0.5f, 2.2f, 0.5f}, skin);
    g.armR = part("ArmR", body, {1.3f, 2.2f, 0}, {0, -1.1f, 0}, {0.5f, 2.2f, 0.5f}, Color::Red());
    part("LegL", g.root, {-0.6f, 3, 0}, {0, -1.5f, 0}, {0.7f, 3, 0.7f}, skin);
    part("LegR", g.root, {0.6f, 3, 0}, {0, -1.5f, 0}, {0.7f, 3, 0.7f}, skin);
    return g;
}

std::shared_ptr<AnimatorController> GiantController() {
    auto c = std::make_shared<AnimatorController>("Giant");
    c->AddState("Idle", "Idle", 2.0f);
    c->AddState("Attack2", "Attack2", 1.5f);
    c->AddState("Hit", "Hit", 0.5f);
    c->AddState("Die", "Die", 1.5f);
    return c;
}

// Posing: at the start of the heavy blow the red right arm hangs at the side;
// at 0.45 of the clip it is raised overhead, so the pixel above the shoulder
// turns from sky to arm and the pixel beside the hip loses the arm.
TEST_F(Render3DSceneTest, PosedArmMovesBetweenTwoClipTimes) {
    Camera& camera = MakeCamera({0, 5, -16}, {0, 5, 0});
    TestGiant g = MakeGiant(*world, {0, 0, 0}, GiantController());
    g.animator->SetSpeed(0.0f);
    g.animator->Play("Attack2", 0.0f);
    Draw();
    const Vec3 besideHip{1.3f, 4.2f, 0}, overShoulder{1.3f, 6.8f, 0};
    Rgb hip = PixelAt(camera, besideHip), above = PixelAt(camera, overShoulder);
    EXPECT_TRUE(hip.r > 150 && hip.g < 60) << "arm hangs down: " << hip;
    EXPECT_FALSE(above.r > 150 && above.g < 60) << "nothing overhead yet: " << above;

    g.animator->Play("Attack2", 0.45f);
    Draw();
    hip = PixelAt(camera, besideHip);
    above = PixelAt(camera, overShoulder);
    EXPECT_FALSE(hip.r > 150 && hip.g < 60) << "the arm left the hip: " << hip;
    EXPECT_TRUE(above.r > 150 && above.g < 60) << "the arm is overhead: " << above;
    // Rendering only reads the scene: the arm's own transform is untouched.
    EXPECT_EQ(g.armR->LocalRotation(), Quat(1, 0, 0, 0));
}

// A giant that just entered "Hit" is drawn brighter for a moment, then as before.
TEST_F(Render3DSceneTest, HitGiantFlashesBriefly) {
    Camera& camera = MakeCamera({0, 5, -16}, {0, 5, 0});
    TestGiant g = MakeGiant(*world, {0, 0, 0}, GiantController());
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, {0.85f, 0.75f, 0.55f, 1});
    SceneObject& shadow = world->CreateObject("Shadow", g.root);
    shadow.SetLocalPosition({4, 0.01f, -2}); // beside the giant, where the camera sees it
    shadow.SetLocalScale({3, 1, 3});
    shadow.AddComponent<MeshRenderer>().SetMesh(MeshRef::Named("Blob"));
    Draw();
    const Vec3 chest{0, 5, -0.6f};
    const Rgb normal = PixelAt(camera, chest);
    const Rgb shadowNormal = PixelAt(camera, {4, 0, -2});
    g.animator->Play("Hit");
    Draw(0.0f);
    const Rgb flash = PixelAt(camera, chest);
    EXPECT_GT(flash.r + flash.g + flash.b, normal.r + normal.g + normal.b + 60) << normal << " vs " << flash;
    EXPECT_EQ(PixelAt(camera, {4, 0, -2}), shadowNormal) << "the shadow does not flash";
    g.animator->Play("Idle");
    Draw(0.0f);
    EXPECT_LT(std::abs(PixelAt(camera, chest).g - normal.g), 25) << PixelAt(camera, chest);
}

// A blob shadow darkens the ground under its object, most at its centre, not at all past its rim.
TEST_F(Render3DSceneTest, BlobShadowIsASoftDarkDisc) {
    Camera& camera = MakeCamera({0, 8, -6}, {0, 0, 0});
    Box("Ground", {0, -0.5f, 0}, {30, 1, 30}, {0.85f, 0.75f, 0.55f, 1});
    SceneObject& shadow = world->CreateObject("Shadow");
    shadow.SetPosition({0, 0.0f, 0});
    shadow.SetLocalScale({3, 1, 3});
    shadow.AddComponent<MeshRenderer>().SetMesh(MeshRef::Named("Blob"));
    Draw();
    const Rgb centre = PixelAt(camera, {0, 0, 0});
    const Rgb halfway = PixelAt(camera, {0.9f, 0, 0});
    const Rgb outside = PixelAt(camera, {2.5f, 0, 0});
    EXPECT_LT(centre.r + 60, outside.r) << centre << " vs " << outside;
    EXPECT_LT(centre.r, halfway.r) << centre << " vs " << halfway;
    EXPECT_LT(halfway.r, outside.r) << halfway << " vs " << outside;
    EXPECT_EQ(log->Count("no mesh named"), 0);

    // A shadow (or any mesh) flattened to nothing in y is still drawn.
    shadow.SetLocalScale({3, 0, 3});
    Draw();
    EXPECT_LT(PixelAt(camera, {0, 0, 0}).r + 60, outside.r) << PixelAt(camera, {0, 0, 0});
    MeshRenderer& flat = Box("FlatBox", {4, 0.01f, 0}, {2, 0, 2}, Color::Red());
    Draw();
    const Rgb flatBox = PixelAt(camera, {4, 0.01f, 0});
    EXPECT_TRUE(flatBox.r > 120 && flatBox.g < 60) << "a box of no height shows its top: " << flatBox;
    (void)flat;
}

// A missing or broken shader stops Init with one message naming the file; nothing is drawn.
TEST_F(Render3DSceneTest, MissingOrBrokenShaderIsOneClearError) {
    render->Shutdown();
    testing_support::TempDir assets;
    std::filesystem::create_directories(assets.Path() / "shaders");
    Paths::SetAssetsDir(assets.Path());
    std::string error;
    EXPECT_FALSE(render->Init(error));
    EXPECT_NE(error.find("cannot read shader"), std::string::npos) << error;
    EXPECT_NE(error.find("mesh.vert"), std::string::npos) << error;

    for (const char* name : {"mesh.vert", "mesh.frag", "blob.frag", "image.frag", "sky.vert", "sky.frag"})
        std::filesystem::copy_file(std::filesystem::path(GIANTS_SOURCE_ASSETS) / "shaders" / name,
                                   assets.Path() / "shaders" / name);
    { std::ofstream(assets.Path() / "shaders" / "sky.frag") << "void main() { this is not glsl; }\n"; }
    error.clear();
    EXPECT_FALSE(render->Init(error));
    EXPECT_NE(error.find("shader sky.frag does not compile"), std::string::npos) << error;
    EXPECT_FALSE(render->Ready());
    // No scene, but the UI is still drawn, over a plain dark target.
    int uiCalls = 0;
    render->SetUiPass([&](World&, int, int) { ++uiCalls; });
    MakeCamera({0, 0, -5}, {0, 0, 0});
    Box("Ahead", {0, 0, 0}, {1, 1, 1}, Color::Red());
    Draw();
    EXPECT_EQ(uiCalls, 1);
    const Rgb centre = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(centre.r < 40 && centre.g < 40 && centre.b < 40) << centre;
    Paths::SetAssetsDir(GIANTS_SOURCE_ASSETS);
}

// A health bar (an image with no canvas above it) is a quad in the world, filled from the viewer's left.
TEST_F(Render3DSceneTest, WorldSpaceImageFillsFromTheViewersLeft) {
    Camera& camera = MakeCamera({0, 0, -6}, {0, 0, 0});
    SceneObject& holder = world->CreateObject("GHealth");
    holder.LookAt(camera.Object().Position()); // the game turns the holder to the camera
    SceneObject& shadowBar = world->CreateObject("GhealthShadow", &holder);
    shadowBar.SetLocalScale({4, 0.6f, 1});
    auto& back = shadowBar.AddComponent<Image>();
    back.color = {1, 1, 0, 1};
    back.type = Image::Type::Filled;
    back.SetFillAmount(0.75f);
    SceneObject& bar = world->CreateObject("GhealthBar", &holder);
    bar.SetLocalScale({4, 0.6f, 1});
    auto& front = bar.AddComponent<Image>();
    front.color = {1, 0, 0, 1};
    front.type = Image::Type::Filled;
    front.SetFillAmount(0.5f);
    Draw();
    // Camera at -Z looking +Z: world -X is on the viewer's left.
    const Rgb left = PixelAt(camera, {-1.5f, 0, 0});
    const Rgb middleRight = PixelAt(camera, {0.5f, 0, 0});
    const Rgb farRight = PixelAt(camera, {1.7f, 0, 0});
    EXPECT_TRUE(left.r > 200 && left.g < 80) << "the bar, later sibling, on top: " << left;
    EXPECT_TRUE(middleRight.r > 200 && middleRight.g > 200 && middleRight.b < 80)
        << "the lagging bar shows past it: " << middleRight;
    EXPECT_FALSE(farRight.r > 200 && farRight.g > 200 && farRight.b < 80)
        << "past three quarters nothing: " << farRight;

    // An unknown sprite leaves the plain colour, with the sprite library's one warning.
    front.sprite = "no_such_picture";
    Draw();
    Draw();
    const Rgb plain = PixelAt(camera, {-1.5f, 0, 0});
    EXPECT_TRUE(plain.r > 200 && plain.g < 80) << plain;
    EXPECT_EQ(log->Count("no_such_picture"), 1);

    // The same image under a canvas belongs to the UI, not the world.
    SceneObject& canvas = world->CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    holder.SetParent(&canvas, true);
    Draw();
    const Rgb gone = PixelAt(camera, {-1.5f, 0, 0});
    EXPECT_FALSE(gone.r > 200 && gone.g < 80) << gone;
}

// With nothing in view the sky is a gradient: bluer overhead than at the horizon; fog
// pulls far meshes towards the horizon colour.
TEST_F(Render3DSceneTest, SkyGradientAndDistanceFog) {
    Camera& camera = MakeCamera({0, 1, 0}, {0, 1, 10});
    camera.SetFieldOfView(90);
    Draw();
    const Rgb top = Pixel(kWidth / 2, kHeight - 2);
    const Rgb horizon = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(top.b - top.r, horizon.b - horizon.r + 40) << top << " vs " << horizon;
    EXPECT_GT(horizon.r, horizon.b) << "a warm horizon: " << horizon;

    Box("Near", {2, 1, 8}, {1, 1, 1}, {0.1f, 0.1f, 0.6f, 1});
    Box("Far", {-60, 1, 240}, {30, 30, 30}, {0.1f, 0.1f, 0.6f, 1});
    Draw();
    const Rgb nearBox = PixelAt(camera, {2, 1, 7.5f});
    const Rgb farBox = PixelAt(camera, {-60, 1, 225});
    EXPECT_GT(farBox.r, nearBox.r + 60) << nearBox << " vs " << farBox;
}

// The UI pass runs after the scene with the target's size, camera or not.
TEST_F(Render3DSceneTest, UiPassRunsAfterTheSceneWithTheTargetSize) {
    int calls = 0, w = 0, h = 0;
    render->SetUiPass([&](World&, int width, int height) {
        ++calls;
        w = width;
        h = height;
    });
    Draw();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_EQ(render->LastStats().cameras, 0);
    MakeCamera({0, 0, -5}, {0, 0, 0});
    Draw();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(render->LastStats().cameras, 1);
    render->SetUiPass({});
    Draw();
    EXPECT_EQ(calls, 2);
}

// Meshes wholly outside the view are left out before drawing; one that reaches into
// the view from outside (a big ground plane, a box beside the edge) is drawn.
TEST_F(Render3DSceneTest, MeshesOutsideTheViewAreLeftOut) {
    Camera& camera = MakeCamera({0, 0, -10}, {0, 0, 0});
    Box("Ahead", {0, 0, 0}, {1, 1, 1}, Color::Red());
    Box("Behind", {0, 0, -20}, {1, 1, 1}, Color::Red());
    Box("FarLeft", {-60, 0, 0}, {1, 1, 1}, Color::Red());
    Box("BeyondFar", {0, 0, 2000}, {1, 1, 1}, Color::Red());
    Draw();
    EXPECT_EQ(render->LastStats().culled, 3);
    const int calls = render->LastStats().drawCalls;

    // Its centre is out of view but its side reaches in.
    const float edge = 10.0f * std::tan(glm::radians(camera.FieldOfView() * 0.5f)) * camera.Aspect();
    Box("Wide", {-edge - 2.0f, 0, 0}, {6, 1, 1}, Color::Green());
    SceneObject& ground = world->CreateObject("Ground");
    ground.SetPosition({0, -3, 60});
    ground.SetLocalScale({10, 1, 10});
    ground.AddComponent<MeshRenderer>().SetMesh(MeshRef::Plane());
    Draw();
    EXPECT_EQ(render->LastStats().culled, 3);
    EXPECT_EQ(render->LastStats().drawCalls, calls + 2);
    const Rgb side = Pixel(1, kHeight / 2);
    EXPECT_TRUE(side.g > 120 && side.r < 60) << side;
}

// A mesh name nobody knows is skipped with one warning line, however often it is drawn.
TEST_F(Render3DSceneTest, UnknownNamedMeshWarnsOnce) {
    MakeCamera({0, 0, -5}, {0, 0, 0});
    for (int i = 0; i < 3; ++i)
        world->CreateObject("Thing").AddComponent<MeshRenderer>().SetMesh(MeshRef::Named("Teapot"));
    Draw();
    Draw();
    EXPECT_EQ(log->Count("no mesh named \"Teapot\""), 1);
}

// An offscreen size beyond what the GPU holds draws nothing, says so once, and a
// usable size afterwards draws again.
TEST_F(Render3DSceneTest, OversizedTargetIsOneErrorAndNothingDrawn) {
    int uiCalls = 0;
    render->SetUiPass([&](World&, int, int) { ++uiCalls; });
    render->SetTargetSize(1 << 20, 16);
    Step(3);
    EXPECT_EQ(log->Count("exceeds the GPU's limit"), 1);
    EXPECT_EQ(uiCalls, 0);
    std::vector<std::uint8_t> out;
    int w = 0, h = 0;
    EXPECT_FALSE(render->ReadPixels(out, w, h));
    render->SetTargetSize(kWidth, kHeight);
    Draw();
    EXPECT_EQ(uiCalls, 1);
    EXPECT_EQ(width, kWidth);
    // A new size is read back only once it was drawn.
    render->SetTargetSize(kWidth / 2, kHeight / 2);
    EXPECT_FALSE(render->ReadPixels(out, w, h));
    Draw();
    EXPECT_EQ(width, kWidth / 2);
}

// After Shutdown nothing is drawn or read, and a second Init works again.
TEST_F(Render3DSceneTest, ShutdownStopsDrawingAndInitRestarts) {
    MakeCamera({0, 0, -5}, {0, 0, 0});
    render->Shutdown();
    EXPECT_FALSE(render->Ready());
    Step();
    std::vector<std::uint8_t> out;
    int w = 1, h = 1;
    EXPECT_FALSE(render->ReadPixels(out, w, h));
    EXPECT_EQ(w, 0);
    std::string error;
    ASSERT_TRUE(render->Init(error)) << error;
    Draw();
    EXPECT_EQ(width, kWidth);
    EXPECT_NE(render->RendererName(), "?");
}

} // namespace
