#pragma once
// Player: the armed character the user steers.
//
// Lifecycle:
//   OnCreated      the box collider of its own object is switched off: the
//                  character controller carries the character until a
//                  knock-back hands the body to the physics (CrucialInjury);
//                  it listens for a giant's trample (PlayerStruck) and for
//                  the end of the level (a won level lowers the gun).
//   OnFirstFrame   takes the character controller of its own object, drops any
//                  gun (SwitchingGun(-1)), starts Idle at full health and takes
//                  the HUD crosshair (firePoint) and the joystick's handle
//                  that the scene wired to GameManager.
//   OnPhysicsStep  only while GameManager::instance->GameIsPlay: the Move or
//                  Lens step (below); nothing in Ready.
//   OnTriggerEnter a collider tagged "GunBag" carrying a GunBar: the pick-up.
// Routines: getTargetGiants (one per entry into Lens, ends on its own once
// the mode is no longer Lens) and DropForce (the knock-back's downward pushes).
//
// Move: the camera point's pitch eases to 27 degrees; while the pointer is
// held and the stick is out of its dead zone (2 canvas units) the character
// turns to the stick direction (relative to the camera point's yaw), runs at
// moveSpeed and draws the camera point to 2 units above itself.
// Lens: while the pointer is held the character faces the target giant (the
// camera point and the upper body turn to it), strafes with the stick, plays
// one of four directional shooting animations and fires whenever its shot
// timer has run out (then reloads it from the gun's AttackTime).
//
// Shots: FireGun casts a ray of 500 units against layers 9 and 11 from the
// main camera through the crosshair's pixel position; a hit on a collider
// tagged "Giants", "Build" or "Wall" launches a pooled bullet from the gun to
// the hit point. A pick-up loads 50; the count is tested before it drops, so
// the 51st shot is the last and drops the gun. The shot's record (roll, the
// gun's crit and force) is kept in a ring of the player's own that both
// callbacks share; a callback holds the player's object id and the record's
// slot and serial, so it reads nothing once the player is gone or the slot
// was reused, and it fits std::function's own storage (no heap per shot).
// What the HUD, sound and haptics show of all this goes up as events
// (CombatEvents.h): ControlModeRequested, ShotFired, AmmunitionChanged,
// GunPickedUp, PlayerTrampled; a fatal trample ends the level (LevelItem::Finish).
// Main thread only.

#include "game/combat/ControlMode.h"
#include "game/combat/PlayerAniState.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/RaycastHit.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {
class Animator;
class Camera;
class BoxCollider;
class CharacterController;
class RectTransform;
} // namespace platform

namespace giants {

class Giants;
class LevelItem;
class WeaponGun;
struct LevelEnded;
struct PlayerStruck;

class Player : public platform::Component {
    GIANTS_COMPONENT(Player)
public:
    platform::ObjectRef _cameraPoint;              ///< the camera pivot this class moves and turns
    platform::ObjectRef _cPP;                      ///< unused
    platform::Ref<LevelItem> levelItem;            ///< the level holding this player (its giants are targets)
    PlayerAniState paState = PlayerAniState::Idle; ///< the animation state as last sent
    ControlMode CMode = ControlMode::Ready;        ///< the current mode
    platform::ObjectRef playerTran;                ///< unused
    platform::Ref<platform::CharacterController> cController; ///< own controller, taken at the first frame
    platform::Ref<platform::RectTransform> JoystickHandle;    ///< its anchoredPosition is the deflection
    platform::Vec3 vec{0.0f};                                 ///< unused
    platform::Vec3 _mousePos{0.0f};                           ///< unused
    platform::Ref<platform::Animator> ani;                    ///< the character's animator
    float moveSpeed = 14.0f;                                  ///< run speed, units per second
    platform::ObjectRef firePoint;      ///< the HUD crosshair; shots go through its pixel position
    platform::ObjectRef GunParent;      ///< holder of the gun model, active only in Lens mode
    platform::Ref<WeaponGun> gun;       ///< the carried gun, none when unarmed
    float AttackTime = 0.0f;            ///< seconds left until the next shot
    std::int32_t weaponId = 0;          ///< unused
    std::int32_t BulletsNum = 0;        ///< shots left
    std::int32_t gunId = 0;             ///< catalogue id of the carried gun
    float speed = 15.0f;                ///< unused
    platform::ObjectRef bodyTrans;      ///< the upper body, turned to the target while aiming
    platform::Ref<Giants> targetGiants; ///< the current target, may be none
    float health = 0.0f;                ///< set to maxHealth at the first frame
    float maxHealth = 100.0f;
    platform::ObjectRef EffectHitGiants;                       ///< hit-effect template of giant hits
    platform::Quat raw_rotation = platform::IdentityQuat();    ///< camera point rotation before the aim
    platform::Quat lookat_rotation = platform::IdentityQuat(); ///< camera point rotation facing the target
    float per_second_rotate = 1080.0f;                         ///< unused
    float lerp_speed = 0.0f;                                   ///< unused
    float lerp_tm = 0.0f;                                      ///< unused
    bool isShootForward = false;
    bool isShootLeft = false;
    bool isShootRight = false;
    bool isShootBack = false;
    platform::Vec3 moveEul{0.0f};              ///< unused
    platform::RaycastHit hit;                  ///< the last aiming ray's hit
    platform::ObjectRef effectPrefab;          ///< impact-effect template of the carried gun
    platform::Ref<platform::BoxCollider> boxC; ///< unused (the knock-back looks its box collider up)
    platform::ObjectRef Shadow;                ///< blob shadow, hidden by the knock-back

    /// Switches the mode (1 Move, 2 Lens); the HUD's CutPlayerControlMode calls it.
    void SetControlMode(int ModeId);
    /// The stick vector (x, z of `tart`) turned by `angle` degrees of yaw, each rounded to two decimals
    /// (halves to even).
    platform::Vec3 GetTarDirPos(platform::Vec3 tart, float angle);
    /// Equips gun ID of the catalogue under GunParent with its record's stats; -1 drops the gun.
    void SwitchingGun(int ID);
    /// One shot (the Lens cadence calls it).
    void FireGun();
    /// A blow to the player (a giant's trample: 100): the knock-back, then the damage and the failure test.
    void CrucialInjury(int harm);

    /// The shot record both callbacks of a shot share.
    struct ShotRecord {
        std::int32_t Crit = 0;  ///< the shot's roll, 0..99
        std::int32_t _crit = 0; ///< the gun's Crit when fired
        float _force = 0.0f;    ///< the gun's Force when fired
        platform::ObjectRef BulletObj;
        std::uint32_t serial = 0; ///< 0: unused slot
    };
    /// The damage a record deals: _force, doubled when Crit < _crit.
    static float ShotDamage(const ShotRecord& record);
    /// Shots fired so far, the hits and critical hits that damaged a giant,
    /// and the hits that landed on a giant already dead (the sim counts them).
    int ShotsFired() const { return shotsFired_; }
    int GiantHits() const { return giantHits_; }
    int CriticalHits() const { return criticalHits_; }
    int DeadGiantHits() const { return deadHits_; }
    /// Bullets that struck a building or a wall, and shots whose ray found
    /// nothing to fly to (what a player sees as shots into the town or the air).
    int BlockedHits() const { return blockedHits_; }
    int EmptyShots() const { return emptyShots_; }

    /// "SetControlMode1", "SetControlMode2", "FireGun".
    bool CallOperation(std::string_view name) override;

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnPhysicsStep() override;
    void OnTriggerEnter(platform::Collider& other) override;

private:
    static constexpr std::size_t kShotRing =
        256; // > shots in the air: at most one per step, bullets live 3 s

    void OnStruck(const PlayerStruck& e);
    void OnLevelEnded(const LevelEnded& e);
    void MoveStep(float dt);
    void LensStep(float dt);
    void SetTrigger(const char* name);
    void ResetTrigger(const char* name);
    float JoystickDistance() const;
    platform::Vec2 JoystickVector() const;
    void OnGiantHit(std::uint32_t slot, std::uint32_t serial, Giants* giant);
    void OnBuildHit(std::uint32_t slot, std::uint32_t serial);
    void PlaceEffect(const platform::ObjectRef& effectTemplate, const platform::ObjectRef& at, float scale);
    platform::Vec3 KnockBackCentre() const;
    /// The main camera, kept between shots.
    platform::Camera* MainCamera();

    static platform::Routine getTargetGiants(platform::Ref<Player> self);
    static platform::Routine DropForce(platform::Ref<Player> self);
    /// One pass of the target search (steps 1 and 2).
    void ScanTargets();

    platform::Ref<platform::Camera> mainCamera_;
    std::array<ShotRecord, kShotRing> shots_{};
    std::uint32_t shotSerial_ = 0;
    int shotsFired_ = 0;
    int giantHits_ = 0;
    int deadHits_ = 0;
    int blockedHits_ = 0;
    int emptyShots_ = 0;
    int criticalHits_ = 0;
};

} // namespace giants
