/*
 * Connects the player and its bullets to content loading and to the run report. Two registered
 * readers copy named fields onto a component obtained through GetOrAddComponent, so an object that
 * already has one gets that one filled. Separately, a report contributor looks the player up each
 * time it is called and turns its state into JSON. The two halves meet only in the Player's
 * fields.
 */
#include "game/combat/PlayerContent.h"

#include "game/combat/Bullet.h"
#include "game/combat/GameManager.h"
#include "game/combat/Giants.h"
#include "game/combat/LevelItem.h"
#include "game/combat/Player.h"
#include "game/combat/WeaponGun.h"
#include "game/content/ContentRegistry.h"
#include "platform/animation/Animator.h"
#include "platform/app/RunReport.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

#include <memory>
#include <string>

namespace giants {

namespace {

nlohmann::ordered_json Vec3Json(const platform::Vec3& v) {
    return nlohmann::ordered_json::array({v.x, v.y, v.z});
}

const char* ModeName(ControlMode mode) {
    switch (mode) {
    case ControlMode::Ready:
        return "Ready";
    case ControlMode::Move:
        return "Move";
    case ControlMode::Lens:
        return "Lens";
    }
    // Reached only by a value that no case names, so the report still gets a string.
    return "?";
}

// Prefers the game manager's player; the world search covers both a missing manager and an empty
// player reference. The result can be null.
Player* CurrentPlayer(platform::World& world) {
    if (GameManager* gm = GameManager::instance.Get())
        if (Player* p = gm->_player.Get()) return p;
    return world.FindObjectOfType<Player>();
}

} // namespace

void RegisterPlayerContent() {
    RegisterComponentReader("Player", [](platform::SceneObject& o, ContentReader& r) {
        // Health, gun and BulletsNum are not read here, because the player sets them during play.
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
}

void AddPlayerReport(platform::RunReport& report) {
    report.AddContributor("player", [](platform::World& world) -> nlohmann::ordered_json {
        Player* p = CurrentPlayer(world);
        if (!p) return nullptr;
        // An ordered_json keeps insertion order, so the assignments below fix the order of the
        // report's keys.
        nlohmann::ordered_json j;
        j["mode"] = ModeName(p->CMode);
        j["health"] = p->health;
        j["bullets"] = p->BulletsNum;
        // The gun reference decides, not gunId: a plain number cannot show that the player is
        // unarmed, and 0 would look like a real id.
        j["gun"] = p->gun ? nlohmann::ordered_json(p->gunId) : nlohmann::ordered_json(nullptr);
        const Giants* target = p->targetGiants.Get();
        j["target"] = target ? nlohmann::ordered_json(platform::ObjectPath(target->Object()))
                             : nlohmann::ordered_json(nullptr);
        j["position"] = Vec3Json(p->Object().Position());
        j["shots"] = p->ShotsFired();
        j["hits"] = p->GiantHits();
        j["criticalHits"] = p->CriticalHits();
        j["hitsOnDead"] = p->DeadGiantHits();
        return j;
    });
}

} // namespace giants
