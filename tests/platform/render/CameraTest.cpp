/*
 * Checks that a camera maps world points to pixels and back, builds picking rays and matrices that
 * agree with that mapping, and takes part in the choice of the main camera. The geometric tests
 * run over a shared table of poses, and each pass adds one more camera to the same world, so they
 * query the camera just returned and never the main one. The main-camera tests instead depend on
 * the exact order in which objects are created, enabled and destroyed. Screen size is static state
 * shared by cameras that have no pixel size of their own.
 */
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "tests/support/TestWorld.h"

#include <cmath>

using namespace platform;

namespace {

// The tolerance applies to each axis separately, not to the distance between the points. Failures
// are non-fatal, so the remaining axes and loop passes still run; `what` tells the checks apart.
void ExpectNear(const Vec3& a, const Vec3& b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

struct Pose {
    Vec3 position;
    Vec3 euler;
    float fov;
    int width, height;
};

// The first pose leaves camera axes equal to world axes; the others add pitch, yaw and roll, a
// portrait target and different fields of view, so a swapped aspect or rotation order shows up.
const Pose kPoses[] = {
    {{0, 0, 0}, {0, 0, 0}, 60, 1280, 720},
    {{3, 5, -7}, {20, 45, 0}, 60, 1280, 720},
    {{-2, 10, 4}, {60, -130, 15}, 35, 720, 1280},
    {{100, 0.5f, 100}, {-10, 270, -30}, 90, 800, 600},
};

class CameraTest : public testing_support::WorldTest {
protected:
    // The explicit pixel size keeps the result independent of the current Screen size. The camera
    // gets neither tag nor main flag.
    Camera& MakeCamera(const Pose& p) {
        SceneObject& o = world->CreateObject("Camera");
        o.SetPosition(p.position);
        o.SetEulerAngles(p.euler);
        Camera& c = o.AddComponent<Camera>();
        c.SetFieldOfView(p.fov);
        c.SetPixelSize(p.width, p.height);
        return c;
    }
};

TEST_F(CameraTest, WorldScreenWorldRoundTrips) {
    // All depths are positive, but some points fall outside the picture, so the mapping must not
    // clamp. In the 35 degree portrait pose, half the height at depth 5 is 5 * tan(17.5°) = 1.58
    // and half the width 0.89, well short of x = 2.
    const Vec3 offsets[] = {{0, 0, 10}, {2, -1, 5}, {-8, 6, 30}, {0.1f, 0.2f, 0.5f}, {40, -30, 200}};
    for (const Pose& p : kPoses) {
        Camera& cam = MakeCamera(p);
        for (const Vec3& off : offsets) {
            // A point in front of the camera, given in its own axes.
            const Vec3 world = cam.Object().TransformPoint(off);
            const Vec3 screen = cam.WorldToScreenPoint(world);
            // Screen z is the distance along the camera's forward axis in world units, not a
            // normalised depth. The tolerance grows with it: 0.01 at depth 10, 0.2 at depth 200.
            EXPECT_NEAR(screen.z, off.z, 1e-3f * off.z);
            ExpectNear(cam.ScreenToWorldPoint(screen), world, 1e-3f * off.z, "world round trip");
        }
        // The opposite direction starts from pixels: two opposite corners and an inner point, each
        // at its own depth.
        for (const Vec3& screen :
             {Vec3(0, 0, 1), Vec3(p.width, p.height, 50), Vec3(p.width / 3.0f, 17, 0.3f)}) {
            const Vec3 back = cam.WorldToScreenPoint(cam.ScreenToWorldPoint(screen));
            ExpectNear(back, screen, 2e-2f, "screen round trip");
        }
    }
}

TEST_F(CameraTest, RayThroughTheScreenCentreIsTheCameraForward) {
    for (const Pose& p : kPoses) {
        Camera& cam = MakeCamera(p);
        const Ray ray = cam.ScreenPointToRay(Vec2(p.width / 2.0f, p.height / 2.0f));
        ExpectNear(ray.direction, cam.Object().Forward(), 1e-5f, "direction");
        // Rays start on the near plane, not at the camera's position.
        ExpectNear(ray.origin, p.position + cam.Object().Forward() * cam.NearClip(), 1e-4f,
                   "origin on near plane");
        EXPECT_NEAR(glm::length(cam.ScreenPointToRay(Vec2(0, 0)).direction), 1.0f, 1e-5f);
        // Every ray passes through the world point its pixel shows.
        const Vec3 target = cam.Object().TransformPoint(Vec3(3, -2, 25));
        const Ray toTarget = cam.ScreenPointToRay(cam.WorldToScreenPoint(target));
        // With a unit direction, the dot product is the distance along the ray to the point
        // nearest the target, so the comparison below measures how far the ray misses it.
        const float along = glm::dot(target - toTarget.origin, toTarget.direction);
        ExpectNear(toTarget.GetPoint(along), target, 1e-2f, "ray through a pixel");
    }
}

TEST_F(CameraTest, ScreenOriginIsBottomLeftWithYUpAndXRight) {
    Camera& cam = MakeCamera({{0, 0, 0}, {0, 0, 0}, 60, 1280, 720});
    // The field of view is vertical, so half of 60 degrees gives 10 * tan(30°) = 5.77 units. The
    // side edge scales by the aspect: 5.77 * 1280 / 720 = 10.26.
    const float edge = 10 * std::tan(glm::radians(30.0f)); // top edge at 10 units ahead
    struct Case {
        Vec3 world;
        Vec3 screen;
    };
    const Case cases[] = {
        {{0, 0, 10}, {640, 360, 10}},
        {{0, edge, 10}, {640, 720, 10}},
        {{0, -edge, 10}, {640, 0, 10}},
        {{edge * 1280 / 720, 0, 10}, {1280, 360, 10}},
        {{-edge * 1280 / 720, -edge, 10}, {0, 0, 10}},
    };
    for (const auto& c : cases)
        ExpectNear(cam.WorldToScreenPoint(c.world), c.screen, 1e-2f, "screen point");
    // Depth keeps its sign, which lets a caller tell points behind the camera from those ahead.
    EXPECT_LT(cam.WorldToScreenPoint(Vec3(0, 0, -5)).z, 0.0f) << "behind the camera";

    // A yaw of 90 degrees looks along +X.
    cam.Object().SetEulerAngles(Vec3(0, 90, 0));
    ExpectNear(cam.WorldToScreenPoint(Vec3(10, 0, 0)), Vec3(640, 360, 10), 1e-3f, "yawed");
    // Three units to the side at depth 10 shift the point by about 187 pixels (3 / 10 * 360 /
    // tan(30°)), to x near 827.
    EXPECT_GT(cam.WorldToScreenPoint(Vec3(10, 0, -3)).x, 640.0f) << "-Z is to the right when facing +X";
}

TEST_F(CameraTest, MatricesAgreeWithTheScreenMapping) {
    for (const Pose& p : kPoses) {
        Camera& cam = MakeCamera(p);
        const Mat4 pv = cam.ProjectionMatrix() * cam.WorldToCameraMatrix();
        for (const Vec3& off : {Vec3(1, 2, 12), Vec3(-3, 0.5f, 40)}) {
            const Vec3 world = cam.Object().TransformPoint(off);
            const Vec4 clip = pv * Vec4(world, 1);
            // Dividing by w gives coordinates from -1 to 1 across the picture, which the next
            // checks stretch to pixels: 0 becomes half the width.
            const Vec3 ndc = Vec3(clip) / clip.w;
            const Vec3 screen = cam.WorldToScreenPoint(world);
            EXPECT_NEAR((ndc.x + 1) / 2 * p.width, screen.x, 1e-2f);
            EXPECT_NEAR((ndc.y + 1) / 2 * p.height, screen.y, 1e-2f);
            EXPECT_GT(ndc.z, -1.0f);
            EXPECT_LT(ndc.z, 1.0f);
        }
        // Depth follows the OpenGL convention: the near plane lands on -1 and the far plane on 1.
        const Vec4 nearPoint = pv * Vec4(p.position + cam.Object().Forward() * cam.NearClip(), 1);
        const Vec4 farPoint = pv * Vec4(p.position + cam.Object().Forward() * cam.FarClip(), 1);
        EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-3f);
        EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-3f);
        const Vec4 origin = cam.WorldToCameraMatrix() * Vec4(p.position, 1);
        ExpectNear(Vec3(origin), Vec3(0), 1e-4f, "camera at its own origin");
    }
}

TEST_F(CameraTest, PixelSizeFollowsTheScreenUnlessSet) {
    Camera& cam = world->CreateObject("C").AddComponent<Camera>();
    // The size changes after the camera exists, so the camera has to read it at the query rather
    // than keep a copy from creation.
    Screen::SetSize(1920, 1080);
    EXPECT_EQ(cam.PixelWidth(), 1920);
    EXPECT_FLOAT_EQ(cam.Aspect(), 1920.0f / 1080.0f);
    cam.SetPixelSize(300, 200);
    EXPECT_EQ(cam.PixelHeight(), 200);
    // A zero size drops the override: the height returns to the Screen's 1080.
    cam.SetPixelSize(0, 0);
    EXPECT_EQ(cam.PixelHeight(), 1080);
    Screen::SetSize(0, -5);
    EXPECT_EQ(Screen::Width(), 1);
    Screen::SetSize(1280, 720);
    // Negative and reversed planes must still end up as 0 < near < far, which a perspective
    // projection needs.
    cam.SetClipPlanes(-1, -2);
    EXPECT_GT(cam.NearClip(), 0.0f);
    EXPECT_GT(cam.FarClip(), cam.NearClip());
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedOrFlaggedCamera) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& plain = world->CreateObject("Plain").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), nullptr) << "an untagged camera is not the main one";
    SceneObject& a = world->CreateObject("A");
    a.SetTag("MainCamera");
    Camera& tagged = a.AddComponent<Camera>();
    Camera& flagged = world->CreateObject("B").AddComponent<Camera>();
    flagged.SetMain(true);
    // Tag and flag count equally; the tagged camera wins because it was created first.
    EXPECT_EQ(Camera::Main(), &tagged);
    tagged.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &flagged);
    // Deactivating the object excludes its camera just as disabling the component does.
    flagged.Object().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    tagged.SetEnabled(true);
    EXPECT_EQ(Camera::Main(*world), &tagged);
    (void)plain;
}

TEST_F(CameraTest, MainFollowsCreationOrderNotEnablingOrder) {
    // Created first but enabled last: still the main one once enabled.
    SceneObject& early = world->CreateObject("Early");
    early.SetActive(false);
    Camera& first = early.AddComponent<Camera>();
    first.SetMain(true);
    Camera& second = world->CreateObject("Late").AddComponent<Camera>();
    second.SetMain(true);
    EXPECT_EQ(Camera::Main(), &second);
    // A list that appended cameras as they became enabled would hold `second` before `first` and
    // fail here.
    early.SetActive(true);
    EXPECT_EQ(Camera::Main(), &first) << "the earlier created camera wins whatever the enabling order";
    early.SetActive(false);
    EXPECT_EQ(Camera::Main(), &second);
    early.SetActive(true);
    // The tag is read at the lookup: dropping it and the flag takes the camera out.
    first.SetMain(false);
    EXPECT_EQ(Camera::Main(), &second);
    early.SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), &first);
}

TEST_F(CameraTest, MainSkipsDestroyedCamerasAndOtherWorlds) {
    Camera& doomed = world->CreateObject("Doomed").AddComponent<Camera>();
    doomed.SetMain(true);
    Camera& kept = world->CreateObject("Kept").AddComponent<Camera>();
    kept.SetMain(true);
    // Destruction is deferred to the next step, so the lookup itself must pass over marked objects
    // until then.
    world->Destroy(doomed.Object());
    EXPECT_EQ(Camera::Main(*world), &kept) << "marked for destruction: no longer the main camera";
    Step();
    EXPECT_EQ(Camera::Main(*world), &kept);
    {
        // A newer world is current; each world has its own main camera.
        World other;
        // Constructing a World makes it current, so the lookup without an argument finds nothing
        // here although the fixture's world has a main camera.
        EXPECT_EQ(Camera::Main(), nullptr);
        EXPECT_EQ(Camera::Main(*world), &kept);
        Camera& there = other.CreateObject("There").AddComponent<Camera>();
        there.SetMain(true);
        EXPECT_EQ(Camera::Main(), &there);
        EXPECT_EQ(Camera::Main(*world), &kept);
    }
    // The other world's camera went with it.
    EXPECT_EQ(Camera::Main(), &kept);
    // A copy of a main camera is listed on its own and comes later in creation order.
    SceneObject& copy = world->Instantiate(kept.Object());
    Camera* copied = copy.GetComponent<Camera>();
    ASSERT_NE(copied, nullptr);
    // The copy was never flagged directly; it qualifies through the flag carried over from the
    // original.
    kept.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), copied);
    kept.SetEnabled(true);
    EXPECT_EQ(Camera::Main(), &kept);
    // This destroys only the component; its object stays.
    world->Destroy(kept);
    Step();
    EXPECT_EQ(Camera::Main(), copied) << "a camera component removed on its own leaves the list";
}

} // namespace
