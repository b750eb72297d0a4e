/*
 * Ties the camera component to content text and to the run report. The reader gets or adds the
 * component on the object being built and fills its fields under their own names; the report looks
 * the component up in the running world and turns its current state into JSON. The report changes
 * nothing in the scene.
 */
#include "game/camera/CameraContent.h"

#include "game/camera/CameraControl.h"
#include "game/combat/Player.h"
#include "game/content/ContentRegistry.h"
#include "platform/app/RunReport.h"
#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/UISystem.h"

namespace giants {

namespace {

nlohmann::ordered_json Vec3Json(const platform::Vec3& v) {
    return nlohmann::ordered_json::array({v.x, v.y, v.z});
}

} // namespace

void RegisterCameraContent() {
    RegisterComponentReader("CameraControl", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<CameraControl>(o);
        r.Ref("_player", c._player);
        r.Object("CameraPoint", c.CameraPoint);
        r.Bool("isFollow", c.isFollow);
        r.Object("mainCamera", c.mainCamera);
        r.Object("_cameraPos", c._cameraPos);
        r.Vec3("defaultPos", c.defaultPos);
        r.Float("speed", c.speed);
    });
}

void AddCameraReport(platform::RunReport& report) {
    report.AddContributor("camera", [](platform::World& world) -> nlohmann::ordered_json {
        CameraControl* c = world.FindObjectOfType<CameraControl>();
        if (!c) return nullptr;
        nlohmann::ordered_json j;
        // _camera is set at the component's first frame; until then, or once that object is gone,
        // the component's own object supplies the position.
        const platform::SceneObject* camera = c->_camera.Get();
        j["localPosition"] = Vec3Json(camera ? camera->LocalPosition() : c->Object().LocalPosition());
        j["targetPos"] = Vec3Json(c->targetPos);
        const platform::MeshRenderer* mesh = c->RayHitMesh.Get();
        j["seeThrough"] = mesh ? nlohmann::ordered_json(platform::ObjectPath(mesh->Object()))
                               : nlohmann::ordered_json(nullptr);
        return j;
    });
}

} // namespace giants
