/*
 * Drives the player character: walking, aiming, shooting, picking up guns and being struck.
 * OnPhysicsStep runs MoveStep or LensStep by CMode, and LensStep calls FireGun when AttackTime
 * runs out. FireGun stores the shot in a ring and hands a pooled bullet two callbacks, which
 * return later to OnGiantHit or OnBuildHit with the serial that identifies the record. In Lens
 * mode a routine keeps targetGiants up to date for aiming. Guns come and go through SwitchingGun,
 * and the rest of the game is told through events.
 */
#include "game/combat/Player.h"

#include "game/combat/Bullet.h"
#include "game/combat/CombatEvents.h"
#include "game/combat/GameManager.h"
#include "game/combat/Giants.h"
#include "game/combat/GunBar.h"
#include "game/combat/LevelItem.h"
#include "game/combat/ObjectPool.h"
#include "game/combat/WeaponGun.h"
#include "game/content/ContentRegistry.h"
#include "game/progress/GameData.h"
#include "game/progress/WeaponInfoList.h"
#include "platform/animation/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace giants {

namespace {

using platform::Quat;
using platform::Vec3;

constexpr float kStickDeadZone = 2.0f;       // the physics step's dead zone, canvas units
constexpr float kModeSwitchDeadZone = 20.0f; // a mode switch's
constexpr float kMovePitch = 27.0f;
constexpr float kCameraPointHeight = 2.0f;
constexpr float kCameraPointFollow = 30.0f; // units per second in Move mode
constexpr float kAimTurn = 5.0f;
constexpr float kBodyTurn = 10.0f;
constexpr float kAimHeight = 3.0f;
constexpr float kBodyAimHeight = 2.0f;
constexpr float kRayLength = 500.0f;
// 2560 is 512 + 2048, that is bit 9 plus bit 11.
constexpr int kAimMask = 2560; // layers 9 (giants) and 11 (buildings, walls)
constexpr int kPickUpShots = 50;
constexpr float kKnockBackStrength = 20000.0f;
constexpr float kKnockBackRadius = 20.0f;
constexpr float kKnockBackUpwards = 8.0f;
constexpr float kKnockBackMass = 15.0f;
constexpr float kDropForce = 5000.0f;
constexpr float kDropInterval = 0.2f;
constexpr int kDropPushes = 5;
constexpr float kCriticalEffectScale = 2.0f; // a critical hit shows a bigger impact

/// Interpolates rotation a towards b by t (clamped): a linear blend along the
/// shorter way, normalised.
Quat NLerp(const Quat& a, const Quat& b, float t) {
    t = platform::Clamp01(t);
    Quat to = b;
    // A quaternion and its negative are the same rotation. A negative dot product means the blend
    // would take the long way round, so the end point is negated first.
    if (glm::dot(a, b) < 0.0f) to = -b;
    Quat r(a.w + (to.w - a.w) * t, a.x + (to.x - a.x) * t, a.y + (to.y - a.y) * t, a.z + (to.z - a.z) * t);
    const float len = std::sqrt(glm::dot(r, r));
    // The length test prevents a division by zero; a is returned unchanged in that case.
    return len > 0.0f ? Quat(r.w / len, r.x / len, r.y / len, r.z / len) : a;
}

/// How close to zero, in steps, the fire timer counts as expired.
constexpr float kCadenceTolerance = 1e-3f;

// Without a GameManager this is false, so the physics step does nothing.
bool InPlay() {
    GameManager* gm = GameManager::instance.Get();
    return gm && gm->GameIsPlay;
}

} // namespace

// --- Modes ------------------------------------------------------------------

void Player::SetControlMode(int ModeId) {
    // The cast does not check ModeId, so callers must pass a ControlMode value. Whatever is not
    // Lens takes the second half of this method.
    CMode = static_cast<ControlMode>(ModeId);
    platform::SceneObject* holder = GunParent.Get();
    if (CMode == ControlMode::Lens) {
        if (holder) holder->SetActive(true);
        SetTrigger("ShootIdle");
        ResetTrigger("ShootRun");
        paState = PlayerAniState::Idle;
        // Nothing has to stop this routine on leaving Lens mode: its loop tests CMode and ends by
        // itself.
        if (Object().ActiveInHierarchy()) StartRoutine(getTargetGiants(platform::Ref<Player>(this)));
        return;
    }
    if (holder) holder->SetActive(false);
    // The threshold here is 20, not the 2 of the physics step. A stick held at 10 units starts in
    // Idle, and the next MoveStep with the pointer held changes it to Move.
    if (JoystickDistance() > kModeSwitchDeadZone) {
        paState = PlayerAniState::Move;
        SetTrigger("Run");
        ResetTrigger("Idle");
    } else {
        paState = PlayerAniState::Idle;
        SetTrigger("Idle");
        ResetTrigger("Run");
    }
}

// Turns a stick direction about the vertical axis by angle degrees. A push of (0, 0, 10) at 90
// degrees becomes (10, 0, 0). Rounding to hundredths removes the tiny remainder that the cosine of
// 90 degrees leaves in float.
Vec3 Player::GetTarDirPos(Vec3 tart, float angle) {
    const float a = angle * 3.1415927f / 180.0f;
    const float s = std::sin(a);
    const float c = std::cos(a);
    const float x = platform::RoundHalfEven((s * tart.z + c * tart.x) * 100.0f) / 100.0f;
    const float z = platform::RoundHalfEven((c * tart.z - s * tart.x) * 100.0f) / 100.0f;
    return Vec3(x, 0.0f, z);
}

void Player::OnCreated() {
    // The box stays off while the CharacterController moves the player; CrucialInjury swaps the
    // two.
    if (platform::BoxCollider* box = GetComponent<platform::BoxCollider>()) box->SetEnabled(false);
    platform::EventTable& events = GetWorld().Events();
    events.Listen<&Player::OnStruck>(*this);
    events.Listen<&Player::OnLevelEnded>(*this);
}

void Player::OnStruck(const PlayerStruck& e) {
    // The event is not addressed to one listener, so the victim is compared with this player
    // before harm is taken.
    if (e.victim.SameTarget(platform::Ref<Player>(this))) CrucialInjury(e.harm);
}

void Player::OnLevelEnded(const LevelEnded& e) {
    // A lost level changes nothing here. When the player's own death ends it, CrucialInjury has
    // already put the gun away and set Die, which an Idle trigger would compete with.
    if (!e.isVictory) return;
    // A won level: the gun goes away and the character stands idle.
    if (platform::SceneObject* holder = GunParent.Get()) holder->SetActive(false);
    if (platform::Animator* a = ani.Get()) {
        a->ResetTrigger("Attack");
        a->ResetTrigger("Run");
        a->SetTrigger("Idle");
    }
}

void Player::OnFirstFrame() {
    cController = GetComponent<platform::CharacterController>();
    // The player starts unarmed: -1 destroys a gun that is already held and clears the reference.
    SwitchingGun(-1);
    paState = PlayerAniState::Idle;
    health = maxHealth;
    // A level assigned beforehand is kept; the search through the parents is the fallback.
    if (!levelItem) levelItem = Object().GetComponentInParent<LevelItem>();
    // The HUD's crosshair and the joystick's handle, wired to the manager when the scene was built.
    if (GameManager* gm = GameManager::instance.Get()) {
        // Each reference is replaced only when the manager has one, so a value set on the player
        // survives otherwise.
        if (gm->crosshair) firePoint = gm->crosshair;
        if (gm->joystickHandle) JoystickHandle = gm->joystickHandle;
    }
}

void Player::OnPhysicsStep() {
    // Leaving here also freezes AttackTime, so the fire timer does not run down while the game is
    // not in play.
    if (!InPlay()) return;
    const float dt = GetWorld().Time().DeltaTime();
    if (CMode == ControlMode::Move)
        MoveStep(dt);
    else if (CMode == ControlMode::Lens)
        LensStep(dt);
}

void Player::MoveStep(float dt) {
    platform::SceneObject* cameraPoint = _cameraPoint.Get();
    if (cameraPoint) {
        const Vec3 e = cameraPoint->EulerAngles();
        // Only the pitch is pulled towards 27 degrees; yaw and roll are read back and kept. The
        // factor is plain dt, so a 0.02 s step closes about 2 percent of the gap.
        cameraPoint->SetRotation(
            NLerp(cameraPoint->Rotation(), platform::EulerToQuat({kMovePitch, e.y, e.z}), dt));
    }
    const platform::InputSystem* input = GetWorld().GetSystem<platform::InputSystem>();
    if (!input) return;
    // A new press clears the fire timer, so the first shot in Lens mode does not wait for an old
    // interval.
    if (input->PointerDown()) AttackTime = 0.0f;
    if (input->PointerHeld()) {
        const platform::Vec2 h = JoystickVector();
        if (glm::length(h) > kStickDeadZone) {
            if (paState != PlayerAniState::Move) {
                paState = PlayerAniState::Move;
                SetTrigger("Run");
                ResetTrigger("Idle");
            }
            // Adding the camera point's yaw makes the stick relative to the view: pushing up walks
            // away from the camera whichever way it looks.
            const float yaw = cameraPoint ? cameraPoint->EulerAngles().y : 0.0f;
            const Vec3 o = GetTarDirPos({h.x, 0.0f, h.y}, yaw);
            const Vec3 here = Object().Position();
            // LookAt needs a point other than the player's own position, hence the zero test.
            if (o != Vec3(0.0f)) Object().LookAt(here + o);
            // The camera point moves at most 0.6 units in a 0.02 s step. Its goal uses the
            // position read before the controller moves, so it trails the player slightly.
            if (cameraPoint)
                cameraPoint->SetPosition(platform::MoveTowards(cameraPoint->Position(),
                                                               here + platform::kUp * kCameraPointHeight,
                                                               kCameraPointFollow * dt));
            // Forward was just set by LookAt, so the character walks where it faces. The speed is
            // the same however far the stick is pushed beyond the dead zone.
            if (platform::CharacterController* controller = cController.Get())
                controller->Move(Object().Forward() * moveSpeed * dt);
        } else if (paState == PlayerAniState::Move) {
            paState = PlayerAniState::Idle;
            ResetTrigger("Run");
            SetTrigger("Idle");
        }
    }
    // A release may come without a held step inside the dead zone, so the return to Idle is needed
    // here too.
    if (input->PointerUp() && paState == PlayerAniState::Move) {
        paState = PlayerAniState::Idle;
        SetTrigger("Idle");
        ResetTrigger("Run");
    }
}

void Player::LensStep(float dt) {
    const platform::InputSystem* input = GetWorld().GetSystem<platform::InputSystem>();
    if (!input) return;
    platform::SceneObject* cameraPoint = _cameraPoint.Get();
    if (input->PointerDown()) AttackTime = 0.0f;
    if (input->PointerHeld()) {
        // Set on each held step and cleared on release, so a trigger the animator has not used yet
        // cannot start an attack after the finger lifts.
        SetTrigger("Attack");
        if (Giants* target = targetGiants.Get(); target && cameraPoint) {
            // LookAt serves as a calculator here: the camera point is turned to the target, the
            // result is read, the old rotation is put back, and then a part of the way is blended.
            // Without the restore the view would snap to the target.
            raw_rotation = cameraPoint->Rotation();
            cameraPoint->LookAt(target->Object().Position() + platform::kUp * kAimHeight);
            lookat_rotation = cameraPoint->Rotation();
            cameraPoint->SetRotation(raw_rotation);
            cameraPoint->SetRotation(NLerp(raw_rotation, lookat_rotation, kAimTurn * dt));
            // The body turns to the target at once, unlike the camera point, and aims one unit
            // lower.
            if (platform::SceneObject* body = bodyTrans.Get())
                body->LookAt(target->Object().Position() + platform::kUp * kBodyAimHeight);
        }
        // One shot per expiry: the timer is reloaded, not accumulated. Without
        // a gun there is nothing to fire and the timer stays as it is. The
        // timer counts down in whole steps, so a shot comes every
        // ceil(AttackTime / step) + 1 steps; it expires within a thousandth
        // of a step of zero, or the float's rounding (0.3 - 15 x 0.02 is
        // 1e-8, not 0) would add a step to most attack times.
        if (AttackTime <= dt * kCadenceTolerance) {
            if (WeaponGun* carried = gun.Get()) {
                // The timer is reloaded before the shot because FireGun may destroy the gun on its
                // last round, after which carried must not be read. With 0.3 s and 0.02 s steps,
                // the next 15 steps count down and the 16th fires.
                AttackTime = carried->AttackTime;
                FireGun();
            }
        } else {
            AttackTime -= dt;
        }
        const platform::Vec2 h = JoystickVector();
        if (glm::length(h) > kStickDeadZone) {
            // This covers the change from standing to moving; the table below then picks the pose
            // for the direction.
            if (paState != PlayerAniState::Move) {
                paState = PlayerAniState::Move;
                ResetTrigger("ShootIdle");
                SetTrigger("ShootRun");
            }
            // The shooting pose by stick direction. Sideways wins over forward
            // and back: the first row that holds decides. A new pose clears the
            // others' flags and triggers (all but its own, in this order).
            struct ShootPose {
                bool (*holds)(platform::Vec2);
                bool Player::*flag;
                const char* trigger;
            };
            // A stick at (3, 8) gives ShootRight although it points mostly forward, since the
            // sideways rows come first. At (1.5, 1.5) the length of 2.12 passes the dead zone but
            // no row holds, so the pose stays as it was.
            static constexpr ShootPose kPoses[] = {
                {[](platform::Vec2 v) { return v.x >= 2.0f; }, &Player::isShootRight, "ShootRight"},
                {[](platform::Vec2 v) { return v.x <= -2.0f; }, &Player::isShootLeft, "ShootLeft"},
                {[](platform::Vec2 v) { return v.y >= 2.0f; }, &Player::isShootForward, "ShootRun"},
                {[](platform::Vec2 v) { return v.y <= -2.0f; }, &Player::isShootBack, "ShootBack"},
            };
            for (const ShootPose& pose : kPoses) {
                if (!pose.holds(h)) continue;
                // The flag remembers the current pose, so its trigger is set once on a change and
                // not on each step.
                if (!(this->*pose.flag)) {
                    isShootForward = isShootLeft = isShootRight = isShootBack = false;
                    this->*pose.flag = true;
                    for (const char* t : {"ShootIdle", "ShootRun", "ShootLeft", "ShootRight", "ShootBack"})
                        if (std::string_view(t) != pose.trigger) ResetTrigger(t);
                    SetTrigger(pose.trigger);
                }
                break;
            }
            const float yaw = cameraPoint ? cameraPoint->EulerAngles().y : 0.0f;
            const Vec3 o = GetTarDirPos({h.x, 0.0f, h.y}, yaw);
            const Vec3 here = Object().Position();
            // The object is turned briefly to obtain the world direction of the stick, then turned
            // back. The player can thus strafe while the body keeps facing its aim.
            const Quat kept = Object().Rotation();
            if (o != Vec3(0.0f)) Object().LookAt(here + o);
            const Vec3 f = Object().Forward();
            Object().SetRotation(kept);
            // Set directly, where MoveStep follows at a limited speed, so the aiming view stays
            // tied to the player.
            if (cameraPoint) cameraPoint->SetPosition(here + platform::kUp * kCameraPointHeight);
            if (platform::CharacterController* controller = cController.Get())
                controller->Move(f * moveSpeed * dt);
        } else if (paState == PlayerAniState::Move) {
            // With the flags cleared, the next push sets its pose trigger again even when the
            // direction is the same as before.
            isShootForward = isShootLeft = isShootRight = isShootBack = false;
            paState = PlayerAniState::Idle;
            for (const char* t : {"ShootRun", "ShootLeft", "ShootRight", "ShootBack"})
                ResetTrigger(t);
            SetTrigger("ShootIdle");
        }
        // Runs after the movement and turns the body towards the camera point's yaw, whether or
        // not the stick is pushed. Pitch and roll keep their values.
        if (cameraPoint) {
            const Vec3 e = Object().EulerAngles();
            const float yaw = cameraPoint->EulerAngles().y;
            Object().SetRotation(
                NLerp(Object().Rotation(), platform::EulerToQuat({e.x, yaw, e.z}), kBodyTurn * dt));
        }
    }
    // Lifting the pointer ends both the strafe and the attack, so Attack is reset even if the
    // player was standing.
    if (input->PointerUp()) {
        if (paState == PlayerAniState::Move) {
            isShootForward = isShootLeft = isShootRight = isShootBack = false;
            paState = PlayerAniState::Idle;
            for (const char* t : {"ShootRun", "ShootLeft", "ShootRight", "ShootBack"})
                ResetTrigger(t);
            SetTrigger("ShootIdle");
        }
        ResetTrigger("Attack");
    }
}

// --- Guns -------------------------------------------------------------------

void Player::OnTriggerEnter(platform::Collider& other) {
    if (!other.CompareTag("GunBag")) return;
    GunBar* bar = other.Object().GetComponent<GunBar>();
    if (!bar) return;
    platform::EventTable& events = GetWorld().Events();
    // The counterpart is sent with true by FireGun when the ammunition has run out.
    events.Send(ControlModeRequested{false});
    gunId = bar->GunId;
    if (GameManager* gm = GameManager::instance.Get())
        if (LevelItem* level = gm->levelItem.Get()) {
            // The stand leaves the level's list and is deactivated, not destroyed, so bar can
            // still be used below.
            auto& bars = level->gunBars;
            const platform::Ref<GunBar> picked(bar);
            bars.erase(std::remove(bars.begin(), bars.end(), picked), bars.end());
        }
    bar->Object().SetActive(false);
    // The count is set, not added to: a player with 12 shots left has 50 after the pick-up.
    BulletsNum = kPickUpShots;
    events.Send(AmmunitionChanged{gunId, kPickUpShots});
    SwitchingGun(gunId);
    // Sent last, so when the switch succeeded the new gun is already in place for the listeners.
    events.Send(GunPickedUp{gunId});
}

// Replaces the held gun with a copy of the model for ID; -1 just removes it. An ID missing from
// the catalogue leaves the present gun in hand, since both lookups come before the destruction.
void Player::SwitchingGun(int ID) {
    platform::World& world = GetWorld();
    if (ID == -1) {
        if (WeaponGun* carried = gun.Get()) world.Destroy(carried->Object());
        gun.Reset();
        return;
    }
    GameData* data = GameData::data.Get();
    // The game data's list is preferred; without it the built-in catalogue is used, so list always
    // refers to something.
    WeaponInfoList& list = data && data->WeaponInfoList ? *data->WeaponInfoList : WeaponInfoList::Catalogue();
    const Weapon* weapon = list.GetWeapon(ID);
    const WeaponItem* item = list.GetWeaponItem(ID);
    if (!weapon || !item) {
        platform::Log::Error("player: gun " + std::to_string(ID) + " is not in the weapon catalogue");
        return;
    }
    // From here on a failure leaves the player without a gun, because the old one is gone.
    if (WeaponGun* carried = gun.Get()) world.Destroy(carried->Object());
    gun.Reset();
    platform::SceneObject* model = ContentTemplate(world, weapon->Prefab);
    if (!model) return; // ContentTemplate logged why
    platform::SceneObject& copy = world.Instantiate(*model, GunParent.Get());
    WeaponGun* equipped = copy.GetComponent<WeaponGun>();
    if (!equipped) {
        platform::Log::Error("player: the model \"" + weapon->Prefab + "\" of gun " + std::to_string(ID) +
                             " has no WeaponGun");
        // The copy is already under GunParent, so it has to be removed or it would remain there as
        // a gun that cannot fire.
        world.Destroy(copy);
        return;
    }
    gun = equipped;
    // Removing the gun does not clear this field, so OnBuildHit can still use it for a bullet that
    // lands after the last shot.
    effectPrefab = equipped->Effect;
    // The catalogue's figures replace those the model came with, so balance changes belong in the
    // catalogue.
    equipped->Force = item->Force;
    equipped->AttackTime = item->AttackTime;
    equipped->Crit = item->Crit;
}

// --- Shots ------------------------------------------------------------------

float Player::ShotDamage(const ShotRecord& record) {
    // Crit is the roll and _crit the threshold. With a threshold of 20 and a force of 10, a roll
    // of 19 deals 20 and a roll of 20 deals 10.
    return record.Crit < record._crit ? record._force * 2.0f : record._force;
}

void Player::FireGun() {
    WeaponGun* carried = gun.Get();
    if (!carried) return;
    // 1. the shot record
    if (++shotSerial_ == 0) shotSerial_ = 1;
    const std::uint32_t serial = shotSerial_;
    // The ring slot follows from the serial, so the hit callbacks capture the
    // player's id and the serial only: 16 bytes, within std::function's own
    // storage, so a shot allocates nothing.
    const std::uint32_t slot = serial % kShotRing;
    ShotRecord& record = shots_[slot];
    // Clearing the slot drops what an earlier shot left. Its late callbacks then find another
    // serial and do nothing.
    record = ShotRecord{};
    record.serial = serial;
    ++shotsFired_;
    // 2. the crosshair's animation, 3. the muzzle flash
    platform::EventTable& events = GetWorld().Events();
    // Sent before the ray is cast, so a shot that hits nothing announces itself too.
    events.Send(ShotFired{});
    if (platform::SceneObject* flash = carried->Fire.Get()) flash->SetActive(true);
    // 4. a bullet from the pool
    ObjectPool& pool = ObjectPool::GetInstance();
    Bullet* bulletTemplate = carried->BulletPrefab.Get();
    platform::SceneObject* bulletObj = bulletTemplate ? pool.GetObj(bulletTemplate->Object()) : nullptr;
    // Kept so that the impact effect can be placed where the bullet is when it hits.
    record.BulletObj = bulletObj;
    // 5. the ray from the main camera through the crosshair. The crosshair's
    // pixel position is taken as a fraction of the canvas's screen, so a
    // camera that draws to a screen of another size still aims through it.
    platform::Camera* camera = MainCamera();
    bool haveRay = false;
    platform::Ray ray;
    if (camera) {
        // The centre of the view is the fallback when there is no crosshair or the screen has no
        // size.
        platform::Vec2 viewport(0.5f, 0.5f);
        if (platform::SceneObject* cross = firePoint.Get())
            if (const platform::RectTransform* rect = cross->GetComponent<platform::RectTransform>()) {
                // A crosshair centred on pixel (960, 270) of a 1920 by 1080 canvas gives the
                // fraction (0.5, 0.25).
                const platform::Vec2 pixel = rect->ScreenRect().Center();
                const platform::Canvas* canvas = rect->GetCanvas();
                const platform::Vec2 screen = canvas
                                                  ? canvas->ScreenSize()
                                                  : platform::Vec2(static_cast<float>(camera->PixelWidth()),
                                                                   static_cast<float>(camera->PixelHeight()));
                if (screen.x > 0.0f && screen.y > 0.0f) viewport = pixel / screen;
            }
        ray = camera->ViewportPointToRay(viewport);
        haveRay = true;
    }
    // 6. the roll
    record.Crit = platform::Random::Range(0, 100);
    record._crit = carried->Crit;
    record._force = carried->Force;
    // 7. the cast
    bool launched = false;
    // Cleared first, so a shot without a ray or a hit does not keep the previous shot's result.
    hit = platform::RaycastHit{};
    if (haveRay && platform::Physics::Raycast(ray, &hit, kRayLength, kAimMask)) {
        const platform::SceneObject* struck = hit.object.Get();
        // The mask selects by layer and this test by tag; an object on those layers with another
        // tag counts as nothing to fly to.
        if (struck &&
            (struck->CompareTag("Giants") || struck->CompareTag("Build") || struck->CompareTag("Wall"))) {
            if (Bullet* bullet = bulletObj ? bulletObj->GetComponent<Bullet>() : nullptr) {
                // The callbacks hold an id, not a pointer, because the player may be gone when the
                // bullet lands. The id is resolved at that moment, and the hit is dropped if no
                // Player is found.
                const platform::ObjectId self = Object().Id();
                bullet->SetBulletLaunch(
                    hit.point, carried->Object().Position(),
                    [self, serial](Giants* giant) {
                        platform::World* w = platform::World::Current();
                        platform::SceneObject* o = w ? w->Resolve(self) : nullptr;
                        if (Player* p = o ? o->GetComponent<Player>() : nullptr)
                            p->OnGiantHit(serial % kShotRing, serial, giant);
                    },
                    [self, serial] {
                        platform::World* w = platform::World::Current();
                        platform::SceneObject* o = w ? w->Resolve(self) : nullptr;
                        if (Player* p = o ? o->GetComponent<Player>() : nullptr)
                            p->OnBuildHit(serial % kShotRing, serial);
                    });
                launched = true;
            }
        }
    }
    // A bullet taken for a shot that found nothing to fly to goes straight back.
    if (!launched) ++emptyShots_;
    // An unlaunched bullet would otherwise be in nobody's hands, and the pool would have to copy a
    // new one in its place.
    if (!launched && bulletObj) pool.RecycleObj(bulletObj);
    // 8. the count, tested before it drops: a pick-up of 50 gives 51 shots
    if (BulletsNum <= 0) {
        // At zero this shot has already been fired, and now the gun goes. SwitchingGun destroys
        // the object behind carried, so nothing after it may use that pointer.
        events.Send(AmmunitionChanged{gunId, BulletsNum});
        SwitchingGun(-1);
        events.Send(ControlModeRequested{true});
    } else {
        --BulletsNum;
        events.Send(AmmunitionChanged{gunId, BulletsNum});
    }
}

void Player::OnGiantHit(std::uint32_t slot, std::uint32_t serial, Giants* giant) {
    // The serial decides whether the record still belongs to this bullet; the modulo keeps the
    // index inside the ring.
    const ShotRecord& record = shots_[slot % kShotRing];
    if (record.serial != serial) return; // the slot went to a later shot
    const bool critical = record.Crit < record._crit;
    if (giant) {
        // A bullet still in flight when its giant fell lands on the body and does nothing.
        const bool damages = giant->gState != GiantsState::Die;
        // The state was read before this call because the call may kill the giant. Read
        // afterwards, a killing shot would be counted under deadHits_.
        giant->CrucialInjury(ShotDamage(record));
        if (damages) {
            ++giantHits_;
            if (critical) ++criticalHits_;
        } else {
            ++deadHits_;
        }
    }
    // The effect appears even when giant is null, since it depends on the bullet's record alone.
    PlaceEffect(EffectHitGiants, record.BulletObj, critical ? kCriticalEffectScale : 1.0f);
}

// The path for buildings and walls: it counts the hit and shows the gun's own effect, and no
// damage is dealt here.
void Player::OnBuildHit(std::uint32_t slot, std::uint32_t serial) {
    const ShotRecord& record = shots_[slot % kShotRing];
    if (record.serial != serial) return;
    ++blockedHits_;
    PlaceEffect(effectPrefab, record.BulletObj, 1.0f);
}

void Player::PlaceEffect(const platform::ObjectRef& effectTemplate, const platform::ObjectRef& at,
                         float scale) {
    platform::SceneObject* original = effectTemplate.Get();
    const platform::SceneObject* where = at.Get();
    // Both the template and the bullet must still exist: one gives the copy, the other the place.
    if (!original || !where) return;
    platform::SceneObject* effect = ObjectPool::GetInstance().GetObj(*original);
    if (!effect) return;
    // The pool hands back a reused effect inactive, so it has to be switched on here.
    effect->SetActive(true);
    platform::SceneObject* parent = nullptr;
    if (GameManager* gm = GameManager::instance.Get()) parent = gm->bulletParent.Get();
    // The parent is set before the position, so the world position written next is the one that
    // remains.
    effect->SetParent(parent);
    effect->SetPosition(where->Position());
    // The scale comes from the template, not from the effect, which may be a reused one.
    // Multiplying its own scale would make critical effects grow with reuse: 2, 4, 8.
    effect->SetLocalScale(original->LocalScale() * scale);
}

// --- Targets ----------------------------------------------------------------

void Player::ScanTargets() {
    // Starts from the target already held and replaces it when a living giant is strictly closer.
    // With the target at 12 units and others at 15 and 10, the one at 10 wins; at equal distance
    // the present target stays.
    LevelItem* level = levelItem.Get();
    if (!level) return;
    const Vec3 here = Object().Position();
    for (const platform::Ref<GiiantsBase>& entry : level->giants) {
        GiiantsBase* base = entry.Get();
        if (!base || base->totalHealth <= 0.0f) continue;
        // The list holds the base type, and entries that are not Giants cannot be targets.
        Giants* candidate = dynamic_cast<Giants*>(base);
        if (!candidate) continue;
        Giants* current = targetGiants.Get();
        if (!current) {
            targetGiants = candidate;
        } else if (platform::Distance(here, candidate->Object().Position()) <
                   platform::Distance(here, current->Object().Position())) {
            targetGiants = candidate;
        }
    }
}

platform::Routine Player::getTargetGiants(platform::Ref<Player> self) {
    // The reference is tested again after each wait, so the routine ends when the player is
    // destroyed or leaves Lens mode.
    while (self && self->CMode == ControlMode::Lens) {
        self->ScanTargets();
        // ScanTargets measures against the held target without looking at its health, so a dead
        // one close by would keep out living ones farther away. Clearing it first gives the second
        // scan a fresh start.
        if (Giants* target = self->targetGiants.Get(); target && target->totalHealth < 0.0f) {
            self->targetGiants.Reset();
            self->ScanTargets();
        }
        // With one scan a second, a giant that comes closer may become the target up to a second
        // later.
        co_await platform::WaitSeconds{1.0};
    }
    co_await platform::NextFrame{};
}

// --- Damage -----------------------------------------------------------------

Vec3 Player::KnockBackCentre() const {
    // The aimed-at giant's smoke is the first choice for the centre of the blast.
    if (const Giants* target = targetGiants.Get())
        if (const platform::SceneObject* smoke = target->EffectSmoke.Get()) return smoke->Position();
    // No live target: the nearest living giant's smoke, else just behind the player.
    const Vec3 here = Object().Position();
    const platform::SceneObject* nearest = nullptr;
    float best = 0.0f;
    if (const LevelItem* level = levelItem.Get())
        for (const platform::Ref<GiiantsBase>& entry : level->giants) {
            const GiiantsBase* g = entry.Get();
            if (!g || g->totalHealth <= 0.0f) continue;
            const platform::SceneObject* smoke = g->EffectSmoke.Get();
            if (!smoke) continue;
            const float d = platform::Distance(here, smoke->Position());
            // The first candidate is taken through the null test, so the starting value of best is
            // never compared.
            if (!nearest || d < best) {
                nearest = smoke;
                best = d;
            }
        }
    if (nearest) return nearest->Position();
    // One unit behind the player, so the blast pushes it forward. At z = 5 facing +z, the centre
    // is z = 4.
    return here - Object().Forward();
}

void Player::CrucialInjury(int harm) {
    platform::Rigidbody* body = GetComponent<platform::Rigidbody>();
    // The body has to leave its kinematic state before the explosion below, since forces do not
    // move a kinematic body.
    if (body) {
        body->useGravity = true;
        body->isKinematic = false;
        body->mass = kKnockBackMass;
    }
    if (platform::BoxCollider* box = GetComponent<platform::BoxCollider>()) box->SetEnabled(true);
    // The controller gives way to the rigid body and box; left on, it would go on steering the
    // same object.
    if (platform::CharacterController* controller = cController.Get()) controller->SetEnabled(false);
    if (platform::SceneObject* shadow = Shadow.Get()) shadow->SetActive(false);
    if (body)
        body->AddExplosionForce(kKnockBackStrength, KnockBackCentre(), kKnockBackRadius, kKnockBackUpwards);
    if (Object().ActiveInHierarchy()) StartRoutine(DropForce(platform::Ref<Player>(this)));
    GetWorld().Events().Send(PlayerTrampled{harm});
    // Harm is subtracted after the throw, so a strike the player survives still knocks it over.
    health -= static_cast<float>(harm);
    if (health <= 0.0f) {
        if (platform::SceneObject* holder = GunParent.Get()) holder->SetActive(false);
        SetTrigger("Die");
        // The reason is given explicitly, because Finish(false) would report the town as
        // destroyed.
        if (LevelItem* level = levelItem.Get()) level->Finish(LevelEndReason::PlayerTrampled);
    }
}

// Pulls the thrown player back down with five pushes, 0.2 s apart. The first comes 0.2 s after the
// strike and the last at about 1.0 s.
platform::Routine Player::DropForce(platform::Ref<Player> self) {
    co_await platform::WaitSeconds{kDropInterval};
    for (int i = 0; i < kDropPushes; ++i) {
        // The player may be destroyed during a wait, so the reference is tested before each push.
        if (!self) co_return;
        if (platform::Rigidbody* body = self->GetComponent<platform::Rigidbody>())
            body->AddForce(-platform::kUp * kDropForce);
        co_await platform::WaitSeconds{kDropInterval};
    }
    co_await platform::NextFrame{};
}

// --- Helpers ----------------------------------------------------------------

platform::Camera* Player::MainCamera() {
    // Looked up again only when the one found before is gone or no longer the
    // main camera: the lookup walks every component (and allocates).
    platform::Camera* c = mainCamera_.Get();
    // The cached camera is kept while it is enabled and still main by flag or by tag; otherwise
    // the lookup result is stored, even when it is null.
    if (!c || !c->IsActiveAndEnabled() || !(c->IsFlaggedMain() || c->Object().CompareTag("MainCamera"))) {
        c = platform::Camera::Main(GetWorld());
        mainCamera_ = c;
    }
    return c;
}

void Player::SetTrigger(const char* name) {
    // A player without an animator ignores triggers, so callers need no test of their own.
    if (platform::Animator* a = ani.Get()) a->SetTrigger(name);
}

void Player::ResetTrigger(const char* name) {
    if (platform::Animator* a = ani.Get()) a->ResetTrigger(name);
}

platform::Vec2 Player::JoystickVector() const {
    const platform::RectTransform* handle = JoystickHandle.Get();
    // Without a handle the stick reads as centred, which both steps treat as inside the dead zone.
    return handle ? handle->anchoredPosition : platform::Vec2(0.0f);
}

float Player::JoystickDistance() const {
    return glm::length(JoystickVector());
}

bool Player::CallOperation(std::string_view name) {
    // Fires directly, without the AttackTime check of LensStep. Names not handled here go on to
    // the base class.
    if (name == "FireGun") {
        FireGun();
        return true;
    }
    return Component::CallOperation(name);
}

} // namespace giants
