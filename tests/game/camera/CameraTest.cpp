// CameraControl: the glide to a free view, walls pulling the camera in or
// out, buildings made see-through (every stage, the hit mesh's colour, layer
// 0) and restored (alpha 1, layer 11), hand-over between two buildings in one
// frame, and one view ray per frame.

#include "game/camera/CameraContent.h"
#include "game/camera/CameraControl.h"
#include "game/combat/Build.h"
#include "tests/support/TestWorld.h"

#include "platform/app/RunReport.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

#include <string>

using namespace giants;

namespace {

using platform::Vec3;

// One frame of game time. At 5 units per second the camera covers 0.1 units in a frame, which is
// the basis for the frame counts and tolerances below.
constexpr float kStep = 0.02f;
const Vec3 kDefault{0.0f, 1.0f, -10.0f}; // the camera's authored place in the rig

// The rig sits at (0, 2, 0) without rotation, so a local z equals a world z and wall positions
// compare directly with targetPos. The pivot is the rig's origin; the line from it to the authored
// camera place rises 0.1 for each unit it goes back. Obstacles are placed across that line, and
// the nearer one is the one that counts.
class CameraTest : public testing_support::WorldTest {
protected:
    CameraTest() {
        rig = &world->CreateObject("Rig");
        rig->SetPosition({0, 2, 0});
        point = &world->CreateObject("CameraPoint", rig);
        marker = &world->CreateObject("CameraPos", rig);
        marker->SetLocalPosition(kDefault);
        platform::SceneObject& cam = world->CreateObject("Main Camera", rig);
        cam.SetLocalPosition(kDefault);
        cam.AddComponent<platform::Camera>().SetMain(true);
        control = &cam.AddComponent<CameraControl>();
        control->CameraPoint = point;
        control->_cameraPos = marker;
        camera = &cam;
    }

    void Frames(int n) { Step(n, kStep); }

    // The box is 0.5 thick and centred on z, so the face towards the pivot lies at z + 0.25: a
    // wall at -5 gives a surface at -4.75. Its 10 by 10 extent covers the view line at the
    // distances used here.
    platform::SceneObject& Wall(const std::string& name, float z) {
        platform::SceneObject& w = world->CreateObject(name);
        w.SetTag("Wall");
        w.SetLayer(11);
        w.SetPosition({0, 2, z});
        w.AddComponent<platform::BoxCollider>().size = {10, 10, 0.5f};
        return w;
    }

    /// A building with `stages` stacked pieces tagged "Build" on layer 11, each its own colour.
    Build& Building(const std::string& name, float z, int stages, float height = 3.0f) {
        platform::SceneObject& root = world->CreateObject(name);
        root.SetPosition({0, 0, z});
        Build& build = root.AddComponent<Build>();
        for (int i = 0; i < stages; ++i) {
            platform::SceneObject& piece = world->CreateObject(name + "-stage" + std::to_string(i), &root);
            piece.SetTag("Build");
            piece.SetLayer(11);
            // Piece i is centred at height * i + height / 2, so with height 3 the pieces span 0 to
            // 3, 3 to 6 and so on. The view line passes a building at z = -4 at a height of about
            // 2.3, and therefore hits stage 0.
            piece.SetLocalPosition({0, height * static_cast<float>(i) + height / 2, 0});
            piece.AddComponent<platform::BoxCollider>().size = {6, height, 2};
            auto& mesh = piece.AddComponent<platform::MeshRenderer>();
            // Red differs per stage (0.1, 0.2, 0.3), which lets a test tell whose colour was
            // applied to a piece.
            mesh.GetMaterial().SetColor({0.1f * static_cast<float>(i + 1), 0.5f, 0.9f, 1.0f});
            build.State.push_back({100.0f - 25.0f * static_cast<float>(i + 1), &piece});
        }
        return build;
    }

    // Needs a stage whose piece exists and has a MeshRenderer, as those made by Building do;
    // neither is checked.
    static platform::Color ColourOf(const BuildStage& stage) {
        return stage.Obj->GetComponent<platform::MeshRenderer>()->GetMaterial().GetColor();
    }

    // Plain pointers to objects in `world`. The tests destroy walls and buildings, but never
    // these.
    platform::SceneObject* rig = nullptr;
    platform::SceneObject* point = nullptr;
    platform::SceneObject* marker = nullptr;
    platform::SceneObject* camera = nullptr;
    CameraControl* control = nullptr;
};

TEST_F(CameraTest, AFreeViewSettlesWithin001OfTheAuthoredPlaceAndStays) {
    Frames(1);
    EXPECT_EQ(control->defaultCamera, kDefault);
    EXPECT_EQ(control->_camera.Get(), camera);
    Frames(100);
    EXPECT_LE(platform::Distance(camera->LocalPosition(), kDefault), 0.01f);
    const Vec3 settled = camera->LocalPosition();
    Frames(100);
    EXPECT_EQ(camera->LocalPosition(), settled);
    EXPECT_EQ(control->targetPos, kDefault);
}

TEST_F(CameraTest, AWallPullsTheCameraInOrOutToItsSurface) {
    struct Case {
        float wallZ; // the wall's centre; its near face is 0.25 nearer the pivot
        float expectedLocalZ;
    };
    const Case cases[] = {
        {-5.0f, -4.75f},   // between the pivot and the camera: pulled in
        {-20.0f, -19.75f}, // beyond the camera but within 34 of the pivot: out
    };
    for (const Case& c : cases) {
        platform::SceneObject& wall = Wall("Wall" + std::to_string(c.wallZ), c.wallZ);
        // 400 frames are 8 s, enough for 40 units at 5 per second. The longest glide here is about
        // 10 units, so the camera has arrived well before the check.
        Frames(400);
        EXPECT_NEAR(control->targetPos.z, c.expectedLocalZ, 1e-3f) << c.wallZ;
        EXPECT_LE(platform::Distance(camera->LocalPosition(), control->targetPos), 0.01f) << c.wallZ;
        // The wall goes and the camera returns to its authored place before the next case, so both
        // cases start from the same position.
        world->Destroy(wall);
        Frames(400);
        EXPECT_LE(platform::Distance(camera->LocalPosition(), kDefault), 0.01f) << c.wallZ;
    }
}

TEST_F(CameraTest, AWallBeyond34IsNotSeenAndTheCameraGlidesAt5PerSecond) {
    Wall("Far", -40.0f);
    Frames(200);
    EXPECT_EQ(control->targetPos, kDefault);
    Wall("Near", -5.0f);
    // One frame lets the camera pick up the new target before the measurement starts. The target
    // is over 5 units away, so the camera is still gliding after the 1 unit measured; the
    // tolerance of 0.11 allows for one physics step more or less.
    Frames(1);
    const Vec3 before = camera->LocalPosition();
    Frames(10); // 10 physics steps of 0.02 s: 1 unit
    EXPECT_NEAR(platform::Distance(before, camera->LocalPosition()), 1.0f, 0.11f);
}

TEST_F(CameraTest, ABuildingHitKeepsThePreviousTarget) {
    platform::SceneObject& wall = Wall("Wall", -6.0f);
    Frames(2);
    const Vec3 pulledIn = control->targetPos;
    ASSERT_NEAR(pulledIn.z, -5.75f, 1e-3f);
    Building("House", -3.0f, 2);
    // The wall is removed only after the house stands in front of it, with no frame between. A
    // frame with a free view would reset the target to the authored place and leave nothing to
    // keep.
    world->Destroy(wall);
    Frames(50);
    EXPECT_EQ(control->targetPos, pulledIn);
    ASSERT_TRUE(control->RayHitMesh);
}

TEST_F(CameraTest, EveryStageOfABlockingBuildingIsFadedWithTheHitMeshsColour) {
    Build& house = Building("House", -4.0f, 3);
    house.State[2].Obj->SetActive(false); // a stage already down is faded too
    house.State[1].Obj->SetActive(false);
    Frames(2);
    ASSERT_TRUE(control->RayHitMesh);
    // Stage 0 is the piece on the view line, so its red of 0.1 is expected on all three, although
    // stages 1 and 2 were created with 0.2 and 0.3.
    const platform::SceneObject* hitPiece = &control->RayHitMesh->Object();
    EXPECT_EQ(hitPiece, house.State[0].Obj.Get());
    for (const BuildStage& stage : house.State) {
        EXPECT_EQ(stage.Obj->Layer(), 0) << stage.Obj->Name();
        const platform::Color c = ColourOf(stage);
        EXPECT_FLOAT_EQ(c.a, 0.5f) << stage.Obj->Name();
        EXPECT_FLOAT_EQ(c.r, 0.1f) << stage.Obj->Name(); // the hit mesh's red, not its own
    }
    // A free view restores them all: alpha 1 on layer 11.
    world->Destroy(house.Object());
    // The building disappears while still faded, so this checks that the camera lets go of a mesh
    // that no longer exists. Restored colours and layers are checked in the next test.
    Frames(2);
    EXPECT_FALSE(control->RayHitMesh);
}

TEST_F(CameraTest, AFreeViewRestoresTheBuildingToLayer11AtFullAlpha) {
    Build& house = Building("House", -4.0f, 2);
    // Layer 7 differs from both the faded layer 0 and the restored layer 11. Ending on 11 shows
    // that the restore writes a fixed layer and does not bring back the earlier one.
    for (const BuildStage& s : house.State)
        s.Obj->SetLayer(7); // whatever it had before
    Frames(2);
    ASSERT_TRUE(control->RayHitMesh);
    house.Object().SetPosition({50, 0, -4}); // out of the view
    Frames(2);
    EXPECT_FALSE(control->RayHitMesh);
    for (const BuildStage& stage : house.State) {
        EXPECT_EQ(stage.Obj->Layer(), 11) << stage.Obj->Name();
        EXPECT_FLOAT_EQ(ColourOf(stage).a, 1.0f) << stage.Obj->Name();
    }
}

TEST_F(CameraTest, TwoBuildingsHandOverInOneFrame) {
    Build& first = Building("First", -7.0f, 1);
    Frames(2);
    ASSERT_TRUE(control->RayHitMesh);
    EXPECT_EQ(&control->RayHitMesh->Object(), first.State[0].Obj.Get());
    // The pieces are 2 deep, so the second building's near face is at z = -2 and the first one's
    // at -6. The ray now meets the second, and a single frame has to restore the first and fade
    // the second.
    Build& second = Building("Second", -3.0f, 1);
    Frames(1);
    ASSERT_TRUE(control->RayHitMesh);
    EXPECT_EQ(&control->RayHitMesh->Object(), second.State[0].Obj.Get());
    EXPECT_EQ(first.State[0].Obj->Layer(), 11);
    EXPECT_FLOAT_EQ(ColourOf(first.State[0]).a, 1.0f);
    EXPECT_EQ(second.State[0].Obj->Layer(), 0);
    EXPECT_FLOAT_EQ(ColourOf(second.State[0]).a, 0.5f);
}

// The crate has no Build above it, so only its own mesh can be faded. The post is in front (near
// face -1.75 against -3.5) and carries no tag: it ends the fade but does not pull the camera in,
// so the target stays at the authored place.
TEST_F(CameraTest, AMeshWithoutABuildingFadesAloneAndAnyOtherHitRestores) {
    platform::SceneObject& crate = world->CreateObject("Crate");
    crate.SetTag("Build");
    crate.SetLayer(11);
    crate.SetPosition({0, 2.5f, -4});
    crate.AddComponent<platform::BoxCollider>().size = {4, 4, 1};
    auto& mesh = crate.AddComponent<platform::MeshRenderer>();
    Frames(2);
    EXPECT_EQ(control->RayHitMesh.Get(), &mesh);
    EXPECT_EQ(crate.Layer(), 0);
    EXPECT_FLOAT_EQ(mesh.GetMaterial().GetColor().a, 0.5f);
    platform::SceneObject& post = world->CreateObject("Post"); // untagged, nearer the pivot
    post.SetPosition({0, 2.5f, -2});
    post.AddComponent<platform::BoxCollider>().size = {4, 4, 0.5f};
    Frames(2);
    EXPECT_FALSE(control->RayHitMesh);
    EXPECT_EQ(crate.Layer(), 11);
    EXPECT_FLOAT_EQ(mesh.GetMaterial().GetColor().a, 1.0f);
    EXPECT_EQ(control->targetPos, kDefault);
}

TEST_F(CameraTest, OneViewRayPerFrameAndColoursWrittenOnlyOnAChange) {
    Build& house = Building("House", -4.0f, 1);
    Frames(1);
    const int casts = control->CastCount();
    Frames(30);
    EXPECT_EQ(control->CastCount(), casts + 30);
    // The same mesh on later frames changes nothing: a colour set meanwhile stays.
    house.State[0].Obj->GetComponent<platform::MeshRenderer>()->GetMaterial().SetColor({1, 1, 1, 0.25f});
    Frames(5);
    EXPECT_FLOAT_EQ(ColourOf(house.State[0]).a, 0.25f);
}

// AddCameraReport has to come before Build, which produces the document. The test steps no frame
// itself, so the field must be filled in without one.
TEST_F(CameraTest, TheReportsCameraFieldShowsWhereTheCameraIsAndWhatItSeesThrough) {
    platform::RunReport report;
    AddCameraReport(report);
    const auto doc = report.Build(*world, true, {}, {});
    ASSERT_TRUE(doc.contains("camera"));
    const auto& camera = doc["camera"];
    ASSERT_TRUE(camera.is_object()) << camera.dump();
    EXPECT_EQ(camera["localPosition"].size(), 3u);
    EXPECT_EQ(camera["targetPos"].size(), 3u);
    EXPECT_TRUE(camera.contains("seeThrough"));
}

} // namespace
