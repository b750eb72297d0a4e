/*
 * Registers a callback that fills a CameraControl from content: it fetches the component on the
 * scene object, adding it if needed, then passes each field to the reader under its key.
 */
#include "game/camera/CameraContent.h"

#include "game/camera/CameraControl.h"
#include "game/combat/Player.h"
#include "game/content/ContentRegistry.h"
#include "platform/render/MeshRenderer.h"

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
