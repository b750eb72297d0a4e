// The renderer's scene reading without GL: built-in meshes, procedural poses,
// world-space image order and bullet trails.

#include "tests/support/TestWorld.h"

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PoseSolver.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/render/ProceduralPose.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/TrailTracker.h"
#include "platform/render/WorldImageList.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace platform;

bool Close(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    return glm::length(a - b) < eps;
}
bool IsIdentity(const Mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::abs(m[c][r] - (c == r ? 1.0f : 0.0f)) > 1e-5f) return false;
    return true;
}

// --- Built-in meshes ------------------------------------------------------------

// Every shape has the size MeshRef promises, and each face's normal points away
// from the shape's inside along the triangle's winding.
TEST(ScenePrimitiveMeshTest, SizesAndOutwardFaces) {
    struct Case {
        const char* name;
        PrimitiveMesh mesh;
        Vec3 lo, hi;
        bool closed;
    };
    const Case cases[] = {
        {"Box", PrimitiveMesh::Box(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"Sphere", PrimitiveMesh::Sphere(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"Capsule", PrimitiveMesh::Capsule(), {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true},
        {"Plane", PrimitiveMesh::Plane(), {-5, 0, -5}, {5, 0, 5}, false},
        {"Blob", PrimitiveMesh::Blob(), {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, false},
        {"Quad", PrimitiveMesh::Quad(), {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bounds = c.mesh.Bounds();
        EXPECT_TRUE(Close(bounds[0], c.lo, 0.02f)) << bounds[0].x << " " << bounds[0].y << " " << bounds[0].z;
        EXPECT_TRUE(Close(bounds[1], c.hi, 0.02f)) << bounds[1].x << " " << bounds[1].y << " " << bounds[1].z;
        ASSERT_EQ(c.mesh.indices.size() % 3, 0u);
        ASSERT_FALSE(c.mesh.indices.empty());
        for (size_t i = 0; i < c.mesh.indices.size(); i += 3) {
            const MeshVertex& a = c.mesh.vertices[c.mesh.indices[i]];
            const MeshVertex& b = c.mesh.vertices[c.mesh.indices[i + 1]];
            const MeshVertex& d = c.mesh.vertices[c.mesh.indices[i + 2]];
            const Vec3 winding = glm::cross(b.position - a.position, d.position - a.position);
            ASSERT_GT(glm::dot(winding, a.normal), 0.0f)
                << "triangle " << i / 3 << " winds against its normal";
            EXPECT_NEAR(glm::length(a.normal), 1.0f, 1e-4f);
            if (c.closed) {
                // The capsule's inside is its axis segment; the others' is the origin.
                const Vec3 centre = (a.position + b.position + d.position) / 3.0f;
                const Vec3 inside(0.0f, std::clamp(centre.y, -0.5f, 0.5f) * (c.name[0] == 'C' ? 1.0f : 0.0f),
                                  0.0f);
                ASSERT_GT(glm::dot(a.normal, centre - inside), 0.0f)
                    << "triangle " << i / 3 << " faces inwards";
            }
        }
    }
    const auto quad = PrimitiveMesh::Quad();
    EXPECT_EQ(quad.vertices[0].normal, Vec3(0, 0, -1)) << "a world image faces -Z";
}

// --- Procedural poses ---------------------------------------------------------------

// Unknown clips and unknown part names are the rest pose; one-shot clips hold their
// last pose past 1 while loops repeat; a NaN time is harmless.
TEST(SceneProceduralPoseTest, RestPoseLoopsAndOneShots) {
    EXPECT_TRUE(IsIdentity(ProceduralPose::LocalPose("Dance", "ArmR", 0.3f)));
    EXPECT_TRUE(IsIdentity(ProceduralPose::LocalPose("Walk", "Tail", 0.3f)));
    EXPECT_TRUE(IsIdentity(ProceduralPose::LocalPose("", "ArmR", 0.3f)));
    EXPECT_FALSE(IsIdentity(ProceduralPose::LocalPose("Walk", "LegL", 0.25f)));

    const Mat4 loop = ProceduralPose::LocalPose("Run", "LegL", 0.3f);
    const Mat4 nextLoop = ProceduralPose::LocalPose("Run", "LegL", 2.3f);
    EXPECT_TRUE(IsIdentity(glm::inverse(loop) * nextLoop)) << "a loop repeats each unit";
    const Mat4 end = ProceduralPose::LocalPose("Attack1", "ArmR", 1.0f);
    EXPECT_TRUE(IsIdentity(glm::inverse(end) * ProceduralPose::LocalPose("Attack1", "ArmR", 3.7f)));

    for (const char* clip : {"Idle", "Walk", "Run", "Attack1", "Attack2", "Trample", "Hit", "Die",
                             "ShootIdle", "ShootRun", "ShootLeft", "ShootRight", "ShootBack"}) {
        const Mat4 m = ProceduralPose::LocalPose(clip, "ArmR", std::numeric_limits<float>::quiet_NaN());
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                ASSERT_TRUE(std::isfinite(m[c][r])) << clip;
    }
}

// What each clip does to the limbs a player would look at: the hand of a hanging
// arm (0, -1, 0 below the shoulder) and the foot of a leg.
TEST(SceneProceduralPoseTest, ClipsMoveTheRightLimbs) {
    const Vec4 hand(0, -1, 0, 1);
    auto at = [&](const char* clip, const char* part, float t) {
        return Vec3(ProceduralPose::LocalPose(clip, part, t) * hand);
    };
    // Heavy blow: both hands overhead at the wind-up, then down in front.
    EXPECT_GT(at("Attack2", "ArmL", 0.45f).y, 0.9f);
    EXPECT_GT(at("Attack2", "ArmR", 0.45f).y, 0.9f);
    EXPECT_GT(at("Attack2", "ArmR", 0.7f).z, 0.2f);
    // Light blow: one arm only.
    EXPECT_GT(at("Attack1", "ArmR", 0.4f).y, 0.8f);
    EXPECT_LT(at("Attack1", "ArmL", 0.4f).y, 0.0f);
    // Trample: the right foot rises in front, then stamps down again.
    EXPECT_GT(at("Trample", "LegR", 0.45f).z, 0.7f);
    EXPECT_LT(at("Trample", "LegR", 0.8f).y, -0.99f);
    // Walking: the legs swing in opposition.
    EXPECT_GT(at("Walk", "LegL", 0.25f).z * at("Walk", "LegR", 0.25f).z, -1.0f);
    EXPECT_LT(at("Walk", "LegL", 0.25f).z * at("Walk", "LegR", 0.25f).z, 0.0f);
    // Aiming: the hands held out level in front, running or strafing.
    for (const char* clip : {"ShootIdle", "ShootRun", "ShootLeft", "ShootRight", "ShootBack"}) {
        EXPECT_GT(at(clip, "ArmR", 0.3f).z, 0.95f) << clip;
        EXPECT_GT(at(clip, "ArmL", 0.3f).z, 0.95f) << clip;
    }
    // Strafing: the legs reach out sideways, to the side of the clip.
    EXPECT_LT(at("ShootLeft", "LegL", 0.25f).x, -0.2f);
    EXPECT_GT(at("ShootRight", "LegL", 0.25f).x, 0.2f);
    // Dying: falls backwards all the way and stays down; the giant fades after.
    EXPECT_EQ(ProceduralPose::FallDegrees("Walk", 0.5f), 0.0f);
    EXPECT_GT(ProceduralPose::FallDegrees("Die", 1.0f), 80.0f);
    EXPECT_EQ(ProceduralPose::FallDegrees("Die", 5.0f), ProceduralPose::FallDegrees("Die", 1.0f));
    EXPECT_EQ(ProceduralPose::DeathAlpha(0.5f), 1.0f);
    EXPECT_GT(ProceduralPose::DeathAlpha(3.5f), 0.0f);
    EXPECT_LT(ProceduralPose::DeathAlpha(3.5f), 1.0f);
    EXPECT_EQ(ProceduralPose::DeathAlpha(4.8f), 0.0f);
}

/// A character: root with an Animator, a Body with an ArmR below it and a hand
/// object below the arm; a LegL beside the body; a Shadow that is no part.
class ScenePoseSolverTest : public testing_support::WorldTest {
protected:
    ScenePoseSolverTest() {
        AnimationSystem::Install(*world);
        controller = std::make_shared<AnimatorController>("Giant");
        controller->AddState("Idle", "Idle", 2.0f);
        controller->AddState("Attack2", "Attack2", 1.0f);
        controller->AddState("Hit", "Hit", 0.5f);
        controller->AddState("Die", "Die", 1.0f);
        root = &world->CreateObject("Giant");
        root->SetPosition({10, 0, 5});
        animator = &root->AddComponent<Animator>(controller);
        body = &world->CreateObject("Body", root);
        body->SetLocalPosition({0, 3, 0});
        arm = &world->CreateObject("ArmR", body);
        arm->SetLocalPosition({1, 2, 0});
        hand = &world->CreateObject("Hand", arm);
        hand->SetLocalPosition({0, -2, 0});
        leg = &world->CreateObject("LegL", root);
        leg->SetLocalPosition({-0.5f, 3, 0});
        shadow = &world->CreateObject("Shadow", root);
    }
    void Pose(const char* state, float t) {
        animator->SetSpeed(0.0f);
        animator->Play(state, t);
        Step();
        poses.Build(*world);
    }
    Vec3 Where(const SceneObject& o) const { return Vec3(poses.WorldMatrix(o)[3]); }

    std::shared_ptr<AnimatorController> controller;
    SceneObject *root, *body, *arm, *hand, *leg, *shadow;
    Animator* animator;
    PoseSolver poses;
};

// The arm's pose carries its children along; the scene's own transforms stay untouched.
TEST_F(ScenePoseSolverTest, PartsCarryTheirChildrenAndTheSceneIsOnlyRead) {
    Pose("Attack2", 0.0f);
    EXPECT_TRUE(Close(Where(*hand), hand->Position()));
    Pose("Attack2", 0.45f);
    EXPECT_TRUE(poses.IsPosed(*arm));
    EXPECT_FALSE(poses.IsPosed(*hand));
    EXPECT_GT(Where(*hand).y, arm->Position().y + 1.5f) << "the hand went overhead";
    EXPECT_TRUE(Close(Where(*shadow), shadow->Position())) << "no part: not posed";
    EXPECT_TRUE(Close(hand->Position(), Vec3(11, 3, 5))) << "the scene object did not move";
    EXPECT_EQ(arm->LocalRotation(), Quat(1, 0, 0, 0));
}

// Dying tips the outer parts backwards about the feet (body and leg alike, once
// each: the arm under the body falls with it, not twice), and the shadow stays.
TEST_F(ScenePoseSolverTest, DieFallsBackwardsAboutTheFeet) {
    root->SetEulerAngles({0, 90, 0}); // facing +X: backwards is -X
    Pose("Die", 1.0f);
    const Vec3 feet = root->Position();
    const Vec3 bodyNow = Where(*body);
    EXPECT_GT(bodyNow.y, 0.2f) << "the body lies on the ground, not in it";
    EXPECT_LT(bodyNow.y, 0.8f) << "the body lies on the ground";
    EXPECT_LT(bodyNow.x, feet.x - 2.5f) << "fallen backwards";
    EXPECT_NEAR(glm::length(Vec3(bodyNow.x, 0, bodyNow.z) - Vec3(feet.x, 0, feet.z)), 3.0f, 0.2f)
        << "turned about the feet";
    EXPECT_LT(Where(*leg).y, 0.8f);
    const Vec3 lift(
        0, Where(*body).y - 3.0f * std::cos(glm::radians(ProceduralPose::FallDegrees("Die", 1.0f))), 0);
    EXPECT_NEAR(glm::length(Where(*arm) - lift - feet), glm::length(arm->Position() - feet), 0.01f)
        << "the shoulder turned once, with the body";
    EXPECT_NEAR(glm::length(Where(*hand) - Where(*arm)), 2.0f, 0.01f) << "the arm keeps its length";
    EXPECT_TRUE(Close(Where(*shadow), shadow->Position()));
}

// The look: a giant that just entered "Hit" flashes for a tenth of a second; a dead
// giant fades late in its death; a character without giant clips never fades.
TEST_F(ScenePoseSolverTest, HitFlashAndDeathFade) {
    animator->Play("Hit");
    Step();
    poses.Build(*world);
    EXPECT_TRUE(poses.LookOf(*hand).flash);
    EXPECT_FALSE(poses.LookOf(world->CreateObject("Elsewhere")).flash);
    Step(12);
    poses.Build(*world);
    EXPECT_FALSE(poses.LookOf(*hand).flash);

    // Slowed to half speed by the hit, the flash still lasts about a tenth of a second.
    animator->SetSpeed(0.5f);
    animator->Play("Hit");
    Step();
    poses.Build(*world);
    EXPECT_TRUE(poses.LookOf(*hand).flash);
    Step(5);
    poses.Build(*world);
    EXPECT_TRUE(poses.LookOf(*hand).flash) << "at 0.08 s";
    Step(2);
    poses.Build(*world);
    EXPECT_FALSE(poses.LookOf(*hand).flash) << "at 0.12 s";
    animator->SetSpeed(1.0f);

    animator->Play("Die");
    Step();
    poses.Build(*world);
    EXPECT_EQ(poses.LookOf(*hand).alpha, 1.0f);
    Step(60 * 4);
    poses.Build(*world);
    EXPECT_LT(poses.LookOf(*shadow).alpha, 1.0f);

    auto player = std::make_shared<AnimatorController>("Player");
    player->AddState("Idle", "Idle");
    player->AddState("Die", "Die");
    animator->SetController(player);
    animator->Play("Die");
    Step(60 * 4);
    poses.Build(*world);
    EXPECT_EQ(poses.LookOf(*hand).alpha, 1.0f);
}

// --- World-space images ------------------------------------------------------------

// Holders far to near; within a holder, sibling order; canvas images, hidden layers and
// empty fills left out; the mirror flag says whether the quad faces the camera.
TEST(SceneWorldImageListTest, OrderAndSelection) {
    testing_support::TempDir dir;
    World world;
    SceneObject& camObject = world.CreateObject("Camera");
    camObject.SetPosition({0, 0, -10});
    auto& camera = camObject.AddComponent<Camera>();
    camera.SetCullingMask(~(1u << 7));
    auto holder = [&](const char* name, float z) {
        SceneObject& h = world.CreateObject(name);
        h.SetPosition({0, 0, z});
        h.LookAt(camObject.Position());
        return &h;
    };
    auto image = [&](const char* name, SceneObject* parent, float fill = 1.0f) -> Image& {
        auto& i = world.CreateObject(name, parent).AddComponent<Image>();
        i.SetFillAmount(fill);
        return i;
    };
    SceneObject* nearHolder = holder("Near", 5);
    SceneObject* farHolder = holder("Far", 20);
    const Image& nearBack = image("NearShadow", nearHolder);
    const Image& nearFront = image("NearBar", nearHolder);
    const Image& farBack = image("FarShadow", farHolder);
    const Image& farFront = image("FarBar", farHolder);
    image("Empty", farHolder, -0.2f);
    image("Hidden", farHolder).Object().SetLayer(7);
    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& panel = world.CreateObject("Panel", &canvas);
    image("OnCanvas", &panel);

    PoseSolver poses;
    poses.Build(world);
    const auto items = WorldImageList::Collect(world, camera, poses);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].image, &farBack);
    EXPECT_EQ(items[1].image, &farFront);
    EXPECT_EQ(items[2].image, &nearBack);
    EXPECT_EQ(items[3].image, &nearFront);
    EXPECT_TRUE(items[0].mirror) << "looking at the camera";
    nearHolder->LookAt({0, 0, 100});
    const auto turned = WorldImageList::Collect(world, camera, poses);
    EXPECT_FALSE(turned[3].mirror) << "turned away";
}

// --- Trails --------------------------------------------------------------------------

// A trail grows behind its bullet up to its length, starts afresh after its bullet was
// away (pooled) and is not drawn for a trail object that has a renderer of its own.
TEST(SceneTrailTrackerTest, GrowsCapsAndRestarts) {
    World world;
    SceneObject& bullet = world.CreateObject("Bullet");
    SceneObject& tail = world.CreateObject("TailTran", &bullet);
    TrailTracker trails;
    trails.Update(world);
    EXPECT_TRUE(trails.Segments().empty()) << "not moved yet";
    bullet.SetPosition({0, 0, 1});
    trails.Update(world);
    ASSERT_EQ(trails.Segments().size(), 1u);
    EXPECT_TRUE(Close(trails.Segments()[0].from, {0, 0, 0}));
    EXPECT_TRUE(Close(trails.Segments()[0].to, {0, 0, 1}));
    bullet.SetPosition({0, 0, 10});
    trails.Update(world);
    EXPECT_TRUE(Close(trails.Segments()[0].from, {0, 0, 10 - TrailTracker::MaxLength}));

    bullet.SetActive(false); // back in the pool for a frame
    trails.Update(world);
    EXPECT_TRUE(trails.Segments().empty());
    bullet.SetPosition({5, 0, 0});
    bullet.SetActive(true);
    trails.Update(world);
    EXPECT_TRUE(trails.Segments().empty()) << "no streak from where it was before";

    bullet.SetPosition({4, 0, 0}); // relaunched in place, flying the other way
    trails.Update(world);
    ASSERT_EQ(trails.Segments().size(), 1u);
    bullet.SetPosition({4.5f, 0, 0}); // jumped back towards its old start
    trails.Update(world);
    EXPECT_TRUE(trails.Segments().empty()) << "a jump backwards starts the trail again";

    tail.AddComponent<MeshRenderer>().SetMesh(MeshRef::Box());
    bullet.SetPosition({9, 0, 0});
    trails.Update(world);
    EXPECT_TRUE(trails.Segments().empty()) << "the content draws this one itself";
}

// --- Headless --------------------------------------------------------------------------

// Without Init (a headless run) the render system draws nothing and touches no GL:
// frames run, the UI pass is not called, nothing can be read back.
TEST(SceneRenderSystemTest, HeadlessDoesNothing) {
    World world;
    RenderSystem& render = RenderSystem::Install(world);
    EXPECT_EQ(&RenderSystem::Install(world), &render);
    bool ui = false;
    render.SetUiPass([&](World&, int, int) { ui = true; });
    world.CreateObject("Camera").AddComponent<Camera>();
    StepFrames(world, 3);
    EXPECT_FALSE(render.Ready());
    EXPECT_FALSE(ui);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    EXPECT_FALSE(render.ReadPixels(px, w, h));
    EXPECT_EQ(render.RendererName(), "?");
    render.SetTargetSize(640, 360);
    EXPECT_EQ(render.TargetWidth(), 640);
    render.SetTargetSize(0, 99);
    EXPECT_EQ(render.TargetWidth(), Screen::Width()) << "a bad size goes back to the window";
}

} // namespace
