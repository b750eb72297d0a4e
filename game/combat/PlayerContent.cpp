/*
 * Turns JSON content into the fields of the player, bullet and sound components, and turns the
 * live state of the player and camera back into JSON for the run report. RegisterPlayerContent
 * hands the registry one callback per type name; each fetches or adds its component on the given
 * object and lets a ContentReader fill it. AddPlayerReport hands over callbacks that look their
 * object up in the world they are given, so neither keeps a pointer between reports.
 */
#include "game/combat/PlayerContent.h"

#include "game/camera/CameraControl.h"
#include "game/combat/Bullet.h"
#include "game/combat/Giants.h"
#include "game/combat/Player.h"
#include "game/content/ContentRegistry.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelItem.h"
#include "game/ui/MusicBase.h"
#include "game/ui/PlaySoundScript.h"
#include "game/ui/SourceBase.h"
#include "game/ui/VibrationController.h"
#include "game/weapons/WeaponGun.h"
#include "platform/animation/Animator.h"
#include "platform/app/RunReport.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

#include <memory>
#include <string>

namespace {

/// A sound field: a clip name of the sound folders.
void ReadClip(ContentReader& r, std::string_view key, platform::AudioClipPtr& out) {
    // A missing key or a value that isn't a string leaves `out` as it was, while an empty name
    // clears it on purpose.
    std::string name;
    if (!r.String(key, name)) return;
    if (name.empty()) {
        out.reset();
        return;
    }
    // An unknown name has already replaced the former clip with none by the time the error is
    // reported, so the old sound doesn't linger.
    out = platform::AudioClipLibrary::Get(name);
    if (!out) r.Error(key, "no sound \"" + name + "\"");
}

nlohmann::ordered_json Vec3Json(const platform::Vec3& v) {
    return nlohmann::ordered_json::array({v.x, v.y, v.z});
}

// The switch has no default; a value outside the three modes, such as one cast from a bad number,
// falls through to "?".
const char* ModeName(ControlMode mode) {
    switch (mode) {
    case ControlMode::Ready: return "Ready";
    case ControlMode::Move: return "Move";
    case ControlMode::Lens: return "Lens";
    }
    return "?";
}

// The game manager's own player wins. The world search is the fallback for when there is no
// manager yet or its reference is empty, and may itself give null.
Player* CurrentPlayer(platform::World& world) {
    if (GameManager* gm = GameManager::instance.Get())
        if (Player* p = gm->_player.Get()) return p;
    return world.FindObjectOfType<Player>();
}

} // namespace

void RegisterPlayerContent() {
    RegisterComponentReader("Player", [](platform::SceneObject& o, ContentReader& r) {
        // An existing component is filled in place, so a plain field whose key is absent keeps its
        // present value: without "moveSpeed" a new Player stays at 14. health, firePoint and
        // JoystickHandle have no key because the player sets them itself on its first frame.
        auto& c = GetOrAddComponent<Player>(o);
        r.Object("_cameraPoint", c._cameraPoint);
        r.Object("_cPP", c._cPP);
        r.Ref("levelItem", c.levelItem);
        r.Object("playerTran", c.playerTran);
        r.Ref("ani", c.ani);
        r.Float("moveSpeed", c.moveSpeed);
        r.Object("GunParent", c.GunParent);
        r.Int("weaponId", c.weaponId);
        r.Float("speed", c.speed);
        r.Object("bodyTrans", c.bodyTrans);
        r.Float("maxHealth", c.maxHealth);
        r.Object("EffectHitGiants", c.EffectHitGiants);
        r.Float("per_second_rotate", c.per_second_rotate);
        r.Float("lerp_speed", c.lerp_speed);
        r.Float("lerp_tm", c.lerp_tm);
        r.Ref("boxC", c.boxC);
        r.Object("Shadow", c.Shadow);
    });
    RegisterComponentReader("Bullet", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<Bullet>(o);
        r.Float("Speed", c.Speed);
        r.Object("TailTran", c.TailTran);
    });
    RegisterComponentReader("MusicBase", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<MusicBase>(o);
        ReadClip(r, "GameBgm", c.GameBgm);
        ReadClip(r, "HappyBgm", c.HappyBgm);
    });
    RegisterComponentReader("SourceBase", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<SourceBase>(o);
        ReadClip(r, "Winner", c.Winner);
        ReadClip(r, "Shock", c.Shock);
    });
    RegisterComponentReader("VibrationController", [](platform::SceneObject& o, ContentReader& r) {
        (void)r;
        // This component has no fields to read; being present on the object is all the content
        // asks for.
        GetOrAddComponent<VibrationController>(o);
    });
    RegisterBehaviourReader("PlaySoundScript",
                            [](ContentReader& r) -> std::shared_ptr<const platform::StateMachineBehaviour> {
                                auto b = std::make_shared<PlaySoundScript>();
                                ReadClip(r, "clip", b->soundClip);
                                // Without a usable clip no behaviour is handed back, whether the
                                // name was left out, empty or unknown; only the unknown one is
                                // reported by ReadClip.
                                if (!b->soundClip) return nullptr;
                                return b;
                            });
}

void AddPlayerReport(platform::RunReport& report) {
    report.AddContributor("player", [](platform::World& world) -> nlohmann::ordered_json {
        Player* p = CurrentPlayer(world);
        // A null pointer converts to JSON null, so the report shows "player" without a value
        // instead of a record of zeros.
        if (!p) return nullptr;
        nlohmann::ordered_json j;
        j["mode"] = ModeName(p->CMode);
        j["health"] = p->health;
        j["bullets"] = p->BulletsNum;
        // Both branches are wrapped in ordered_json because an int and a null pointer share no
        // type for the conditional. The id is given only while a gun is carried, so an id left in
        // gunId can't pass for a weapon.
        j["gun"] = p->gun ? nlohmann::ordered_json(p->gunId) : nlohmann::ordered_json(nullptr);
        const Giants* target = p->targetGiants.Get();
        j["target"] = target ? nlohmann::ordered_json(platform::ObjectPath(target->Object()))
                             : nlohmann::ordered_json(nullptr);
        j["position"] = Vec3Json(p->Object().Position());
        j["shots"] = p->ShotsFired();
        j["hits"] = p->GiantHits();
        j["criticalHits"] = p->CriticalHits();
        return j;
    });
    report.AddContributor("camera", [](platform::World& world) -> nlohmann::ordered_json {
        CameraControl* c = world.FindObjectOfType<CameraControl>();
        if (!c) return nullptr;
        nlohmann::ordered_json j;
        const platform::SceneObject* camera = c->_camera.Get();
        // With no camera object assigned, the local position of the CameraControl's own object is
        // reported instead, so the field is present either way.
        j["localPosition"] = Vec3Json(camera ? camera->LocalPosition() : c->Object().LocalPosition());
        j["targetPos"] = Vec3Json(c->targetPos);
        const platform::MeshRenderer* mesh = c->RayHitMesh.Get();
        j["seeThrough"] = mesh ? nlohmann::ordered_json(platform::ObjectPath(mesh->Object()))
                               : nlohmann::ordered_json(nullptr);
        return j;
    });
}
