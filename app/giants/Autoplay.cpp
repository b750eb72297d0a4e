#include "app/giants/Autoplay.h"

#include "game/combat/GiantsState.h"
#include "game/combat/Giants.h"
#include "game/combat/GiiantsBase.h"
#include "game/combat/Player.h"
#include "game/combat/GameManager.h"
#include "game/combat/LevelItem.h"
#include "game/ui/GamePanel.h"
#include "game/ui/UIManager.h"
#include "game/combat/GunBar.h"
#include "game/combat/WeaponGun.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/InputSource.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

#include <cmath>
#include <memory>

using namespace giants;

namespace {

using platform::Vec2;
using platform::Vec3;

constexpr float kDeflection = 80.0f;    // canvas units: well out of every dead zone
constexpr float kSafeDistance = 22.0f;  // a pursuer nearer than this is run from
constexpr float kPanicDistance = 14.0f; // nearer than this the stand can wait
constexpr float kWallMargin = 8.0f;     // keep this far inside the level's walls
constexpr float kArenaHalf = 58.0f;
constexpr double kStuckSeconds = 0.6;
constexpr double kDetourSeconds = 0.8;

Vec3 Flat(Vec3 v) {
    v.y = 0.0f;
    return v;
}

class Autoplay final : public platform::InputSource {
public:
    Autoplay(platform::World& world, bool pressesControls) : world_(world), pressesControls_(pressesControls) {}

    void Poll(std::uint64_t frame, std::vector<platform::InputEvent>& out) override {
        (void)frame;
        if (handedBack_) return;
        if (pressesControls_ && SomeoneElseActed(out)) {
            Release(out);
            handedBack_ = true;
            platform::Log::Info("autoplay: control handed back");
            return;
        }
        if (tapUp_) { // the release of last frame's tap
            out.push_back(platform::InputEvent::Up(tapAt_));
            tapUp_ = false;
            return;
        }
        GameManager* gm = GameManager::instance.Get();
        UIManager* ui = UIManager::instance.Get();
        if (!gm || !ui || !gm->GameIsPlay || ui->LevelEnded()) {
            Release(out);
            if (!pressesControls_ || !ui) return;
            if (ui->LevelEnded()) {
                if (ui->FinishShown()) Tap(out, ui->EndedInVictory() ? "next" : "restart");
            } else {
                Tap(out, "start");
            }
            return;
        }
        Player* player = gm->_player.Get();
        LevelItem* level = gm->levelItem.Get();
        if (!player || !level) return Release(out);
        Steer(out, *player, *level);
    }

private:
    /// Presses a visible control: down now, up at the next sample.
    void Tap(std::vector<platform::InputEvent>& out, const char* name) {
        platform::UISystem* ui = world_.GetSystem<platform::UISystem>();
        if (!ui) return;
        platform::Button* button = ui->FindButton(world_, name).button;
        if (!button) return;
        const platform::RectTransform* rect = button->Object().GetComponent<platform::RectTransform>();
        if (!rect) return;
        tapAt_ = rect->ScreenRect().Center();
        if (ui->HitTest(tapAt_) != button) return; // covered: a person could not press it either
        out.push_back(platform::InputEvent::Down(tapAt_));
        tapUp_ = true;
    }

    void Release(std::vector<platform::InputEvent>& out) {
        if (!holding_) return;
        out.push_back(platform::InputEvent::Up(pointer_));
        holding_ = false;
    }

    /// Holds the joystick with the stick at `stick` (canvas units).
    void HoldStick(std::vector<platform::InputEvent>& out, Vec2 stick) {
        platform::UISystem* ui = world_.GetSystem<platform::UISystem>();
        platform::Joystick* joystick = ui ? ui->FindJoystick() : nullptr;
        const platform::RectTransform* zone =
            joystick ? joystick->Object().GetComponent<platform::RectTransform>() : nullptr;
        const platform::Canvas* canvas = zone ? zone->GetCanvas() : nullptr;
        if (!zone || !canvas) return Release(out);
        if (!holding_) {
            centre_ = zone->ScreenRect().Center();
            if (ui->HitTest(centre_) != joystick) return;
            out.push_back(platform::InputEvent::Down(centre_));
            holding_ = true;
        }
        pointer_ = centre_ + stick * canvas->ScaleFactor();
        out.push_back(platform::InputEvent::Move(pointer_));
    }

    /// The stick deflection that makes the player go along the world direction
    /// `dir`: the inverse of the player's turn of the stick by the camera yaw.
    static Vec2 StickFor(Vec3 dir, float yawDegrees) {
        dir = platform::Normalized(Flat(dir));
        if (dir == Vec3(0.0f)) return Vec2(0.0f);
        const float a = yawDegrees * 3.1415927f / 180.0f;
        const float x = std::cos(a) * dir.x - std::sin(a) * dir.z;
        const float y = std::sin(a) * dir.x + std::cos(a) * dir.z;
        return Vec2(x, y) * kDeflection;
    }

    void Steer(std::vector<platform::InputEvent>& out, Player& player, LevelItem& level) {
        const Vec3 here = player.Object().Position();
        const double now = world_.Time().time;
        // The pursuers and how near the nearest is.
        Vec3 away(0.0f);
        float nearest = 1e9f;
        for (const auto& entry : level.giants) {
            const GiiantsBase* g = entry.Get();
            if (!g || g->totalHealth <= 0.0f) continue;
            if (g->gState != GiantsState::Pursue && g->gState != GiantsState::ReadyPursue) continue;
            const Vec3 off = Flat(here - g->Object().Position());
            const float d = glm::length(off);
            nearest = std::min(nearest, d);
            if (d < kSafeDistance && d > 0.01f) away += off / d * ((kSafeDistance - d) / kSafeDistance + 0.5f);
        }
        // Where to go: the nearest stand while unarmed.
        Vec3 goal(0.0f);
        bool haveGoal = false;
        if (!player.gun) {
            float best = 1e9f;
            for (const auto& entry : level.gunBars) {
                const GunBar* bar = entry.Get();
                if (!bar || !bar->Object().ActiveInHierarchy()) continue;
                const float d = platform::Distance(here, bar->Object().Position());
                if (d < best) {
                    best = d;
                    goal = bar->Object().Position();
                    haveGoal = true;
                }
            }
        }
        Vec3 dir(0.0f);
        if (haveGoal && nearest > kPanicDistance) dir = platform::Normalized(Flat(goal - here));
        // Armed with a target behind a building or a wall: side-step out of its shadow.
        if (player.gun) {
            const platform::SceneObject* blocker = nullptr;
            if (const Giants* target = player.targetGiants.Get(); target && !AimsAtGiant(player, &blocker) && blocker) {
                const Vec3 t = platform::Normalized(Flat(target->Object().Position() - here));
                const Vec3 left(-t.z, 0.0f, t.x);
                const float side = glm::dot(Flat(blocker->Position() - here), left) > 0.0f ? -1.0f : 1.0f;
                dir = platform::Normalized(left * side + t * 0.3f);
            }
        }
        if (away != Vec3(0.0f)) dir = platform::Normalized(dir + away * 2.0f);
        // Keep off the walls: run along them rather than into them.
        if (dir != Vec3(0.0f)) {
            const float limit = kArenaHalf - kWallMargin;
            if ((here.x > limit && dir.x > 0) || (here.x < -limit && dir.x < 0)) {
                dir.x = 0.0f;
                dir.z += dir.z >= 0 ? 0.5f : -0.5f;
            }
            if ((here.z > limit && dir.z > 0) || (here.z < -limit && dir.z < 0)) {
                dir.z = 0.0f;
                dir.x += dir.x >= 0 ? 0.5f : -0.5f;
            }
            dir = platform::Normalized(dir);
        }
        // Blocked (a building or a wall in the way): turn aside for a moment.
        if (dir != Vec3(0.0f)) {
            if (now < detourUntil_) {
                dir = platform::Normalized(Vec3(-dir.z, 0.0f, dir.x) * detourSide_ + dir * 0.3f);
            } else if (moving_ && platform::Distance(here, lastPos_) < 0.5f && now - lastMoveCheck_ > kStuckSeconds) {
                detourUntil_ = now + kDetourSeconds;
                detourSide_ = -detourSide_;
            }
            if (!moving_ || platform::Distance(here, lastPos_) >= 0.5f || now - lastMoveCheck_ > kStuckSeconds) {
                lastPos_ = here;
                lastMoveCheck_ = now;
            }
            moving_ = true;
        } else {
            moving_ = false;
        }
        const platform::SceneObject* pivot = player._cameraPoint.Get();
        const float yaw = pivot ? pivot->EulerAngles().y : 0.0f;
        if (player.gun || dir != Vec3(0.0f)) {
            // Armed, the held pointer fires; unarmed, it walks.
            HoldStick(out, StickFor(dir, yaw));
        } else {
            Release(out);
        }
    }

    /// What the crosshair's ray meets now: true for a giant; `blocker` is
    /// set to a building or wall in the way (what a person sees on the screen).
    bool AimsAtGiant(const Player& player, const platform::SceneObject** blocker) const {
        platform::Camera* camera = platform::Camera::Main(world_);
        UIManager* ui = UIManager::instance.Get();
        GamePanel* hud = ui ? ui->gameUI.Get() : nullptr;
        const platform::SceneObject* cross = hud ? hud->Collimator.Get() : nullptr;
        const platform::RectTransform* rect = cross ? cross->GetComponent<platform::RectTransform>() : nullptr;
        const platform::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
        if (!camera || !rect || !canvas) return true;
        const Vec2 screen = canvas->ScreenSize();
        if (screen.x <= 0.0f || screen.y <= 0.0f) return true;
        platform::RaycastHit hit;
        if (!platform::Physics::Raycast(camera->ViewportPointToRay(rect->ScreenRect().Center() / screen), &hit,
                                        500.0f, platform::LayerBit(9) | platform::LayerBit(11)))
            return false;
        const platform::SceneObject* struck = hit.object.Get();
        if (!struck) return false;
        if (struck->CompareTag("Build") || struck->CompareTag("Wall")) *blocker = struck;
        if (!struck->CompareTag("Giants")) return false;
        // The bullet leaves from the gun, lower than the camera: a low
        // building can stand in its way while the view is clear.
        const WeaponGun* gun = player.gun.Get();
        if (!gun) return true;
        const Vec3 from = gun->Object().Position();
        const Vec3 to = hit.point - from;
        const float length = glm::length(to);
        platform::RaycastHit path;
        if (length > 1.0f &&
            platform::Physics::Raycast(platform::Ray{from, to / length}, &path, length - 0.5f, platform::LayerBit(11))) {
            if (const platform::SceneObject* in = path.object.Get(); in && !in->CompareTag("Giants")) {
                *blocker = in;
                return false;
            }
        }
        return true;
    }

    /// A key or a press that some other source queued for this frame (a person at the window).
    static bool SomeoneElseActed(const std::vector<platform::InputEvent>& queued) {
        for (const platform::InputEvent& e : queued)
            if (e.type == platform::InputEvent::Type::KeyDown || e.type == platform::InputEvent::Type::PointerDown)
                return true;
        return false;
    }

    platform::World& world_;
    bool pressesControls_;
    bool handedBack_ = false;
    bool holding_ = false;
    bool tapUp_ = false;
    Vec2 tapAt_{0.0f}, centre_{0.0f}, pointer_{0.0f};
    Vec3 lastPos_{0.0f};
    double lastMoveCheck_ = 0.0;
    double detourUntil_ = -1.0;
    float detourSide_ = 1.0f;
    bool moving_ = false;
};

} // namespace

void InstallAutoplay(platform::World& world, bool pressesControls) {
    platform::InputSystem::Install(world).AddSource(std::make_shared<Autoplay>(world, pressesControls));
}
