#include "app/giants/Autoplay.h"

#include "game/combat/Build.h"
#include "game/combat/GameManager.h"
#include "game/combat/Giants.h"
#include "game/combat/GiantsState.h"
#include "game/combat/GiiantsBase.h"
#include "game/combat/GunBar.h"
#include "game/combat/LevelItem.h"
#include "game/combat/Player.h"
#include "game/combat/WeaponGun.h"
#include "game/progress/GameData.h"
#include "game/progress/WeaponInfoList.h"
#include "game/ui/GamePanel.h"
#include "game/ui/StartUI.h"
#include "game/ui/UIManager.h"
#include "game/weapons/GunItem.h"
#include "game/weapons/GunUI.h"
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

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace giants;

int AutoplayPurchase(int coins, const std::vector<AutoplayGunOffer>& offers) {
    const AutoplayGunOffer* best = nullptr;
    for (const AutoplayGunOffer& o : offers)
        if (o.unlocked && !o.atCap && (!best || o.gunId > best->gunId)) best = &o;
    return best && coins >= best->price ? best->gunId : -1;
}

namespace {

using platform::Vec2;
using platform::Vec3;

constexpr float kDeflection = 80.0f;        // canvas units: well out of every dead zone
constexpr float kSafeDistance = 24.0f;      // a pursuer nearer than this is run from
constexpr float kPanicDistance = 14.0f;     // nearer than this the stand can wait
constexpr float kStandRunClearance = 12.5f; // a run to a stand that brings a pursuer nearer is not safe
constexpr float kRunSpeed = 14.0f;          // the player's run (the character template's moveSpeed)
constexpr float kRunStep = 0.1f;            // seconds per step of a run foreseen
constexpr int kRunSteps = 80;               // steps of a run foreseen (8 s)
constexpr float kClearance = 16.0f;         // a way to a stand keeps this far from every pursuer
constexpr float kCalmClearance = 12.0f;     // and this far from a giant that does not pursue yet
constexpr float kLureReach = 34.0f;         // leading a pursuer off a stand goes this far from it
constexpr float kStandStepRound = 3.5f;     // a stand not wanted is stepped round this far off
constexpr float kCalmDistance = 19.0f;      // armed, a giant that does not pursue yet is kept this far
constexpr int kFleeChoices = 16;            // ways round the compass weighed when running
constexpr float kBuildingRadius = 6.0f;     // a building's footprint, as far as running goes
constexpr float kReachSlack = 34.0f; // a stronger stand this much farther than the nearest is worth the walk
constexpr float kWallMargin = 9.0f;  // keep this far inside the level's walls
constexpr float kArenaHalf = 58.0f;
constexpr double kStuckSeconds = 0.6;
constexpr double kDetourSeconds = 0.8;
constexpr double kSideStepSeconds = 1.5; // a side-step out of a building's shadow keeps its side this long
constexpr double kGiveUpSeconds = 300.0;
constexpr int kShopTaps = 240; // more tries than any shopping needs (about 2 a purchase): something is amiss
                               // // a level still not over after this long is given up

Vec3 Flat(Vec3 v) {
    v.y = 0.0f;
    return v;
}

/// What one hit of the gun deals on average (a critical hit doubles it).
float ShotValue(int gunId) {
    WeaponInfoList& list = GameData::data && GameData::data->WeaponInfoList ? *GameData::data->WeaponInfoList
                                                                            : WeaponInfoList::Catalogue();
    const WeaponItem* item = list.GetWeaponItem(gunId);
    if (!item) return 0.0f;
    return item->Force * (1.0f + static_cast<float>(std::clamp(item->Crit, 0, 100)) / 100.0f);
}

class Autoplay final : public platform::InputSource {
public:
    Autoplay(platform::World& world, AutoplayOptions options) : world_(world), options_(options) {}

    void Poll(std::uint64_t frame, std::vector<platform::InputEvent>& out) override {
        (void)frame;
        if (handedBack_) return;
        if (options_.pressesControls && SomeoneElseActed(out)) {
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
            if (!options_.pressesControls || !ui) return;
            levelStart_ = -1.0;
            if (ui->LevelEnded()) {
                if (ui->FinishShown()) Tap(out, ui->EndedInVictory() ? "next" : "restart");
            } else {
                Shop(out, *ui);
            }
            return;
        }
        shopped_ = false;
        shopTaps_ = 0;
        Player* player = gm->_player.Get();
        LevelItem* level = gm->levelItem.Get();
        if (!player || !level) return Release(out);
        Steer(out, *player, *level);
    }

private:
    // --- Between levels ----------------------------------------------------

    /// On the start screen: the gun screen, the upgrades, then "start".
    void Shop(std::vector<platform::InputEvent>& out, UIManager& ui) {
        GunUI* guns = ui.gunUI.Get();
        const bool gunScreen = guns && guns->Object().ActiveInHierarchy();
        if (options_.novice || shopped_) {
            if (gunScreen) return (void)Tap(out, "gun-close");
            return (void)Tap(out, "start");
        }
        // Shopping that goes on too long (a control that cannot be pressed,
        // presses that change nothing) ends: the level is still to be played.
        const auto press = [&](const std::string& name) {
            if (++shopTaps_ > kShopTaps)
                shopped_ = true;
            else
                Tap(out, name.c_str());
        };
        if (!gunScreen) return press("guns");
        // What the screen shows: each entry's lock, the chosen gun, the price and the balance.
        std::vector<AutoplayGunOffer> offers;
        WeaponInfoList* list = GameData::data ? GameData::data->WeaponInfoList : nullptr;
        for (const auto& ref : guns->gunItems)
            if (const GunItem* item = ref.Get()) {
                AutoplayGunOffer o;
                o.gunId = item->GunId;
                o.unlocked = item->isUnclock;
                o.atCap = list && !list->CanUpgrade(item->GunId);
                const WeaponItem* record = list ? list->GetWeaponItem(item->GunId) : nullptr;
                o.price = record ? record->upgradeCoin : 0;
                offers.push_back(o);
            }
        const int coins = GameData::data ? GameData::data->CoinFloat : 0;
        const int buy = AutoplayPurchase(coins, offers);
        if (buy < 0 || (!guns->CanClickUpgrade && guns->_weaponId == buy)) {
            // Nothing to buy, or the screen disagrees: leave it.
            shopped_ = true;
            return (void)Tap(out, "gun-close");
        }
        if (guns->_weaponId != buy) return press("gun-item-" + std::to_string(buy));
        press("gun-upgrade");
    }

    /// Presses a visible control: down now, up at the next sample.
    bool Tap(std::vector<platform::InputEvent>& out, const char* name) {
        platform::UISystem* ui = world_.GetSystem<platform::UISystem>();
        if (!ui) return false;
        platform::Button* button = ui->FindButton(world_, name).button;
        if (!button) return false;
        const platform::RectTransform* rect = button->Object().GetComponent<platform::RectTransform>();
        if (!rect) return false;
        tapAt_ = rect->ScreenRect().Center();
        if (ui->HitTest(tapAt_) != button) return false; // covered: a person could not press it either
        out.push_back(platform::InputEvent::Down(tapAt_));
        tapUp_ = true;
        return true;
    }

    // --- In play ---------------------------------------------------------------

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

    static bool Pursues(const GiiantsBase& g) {
        return g.totalHealth > 0.0f &&
               (g.gState == GiantsState::Pursue || g.gState == GiantsState::ReadyPursue);
    }

    /// How near a pursuer comes to the player on its run from `from` to the
    /// stand at `to`, going round the giants as Steer does: the pursuers walk
    /// at the player all the while (where it is at each moment of the run);
    /// 1e9 when no pursuer is about.
    float ClosestOnTheWay(const LevelItem& level, const Vec3& from, const Vec3& to) const {
        std::vector<Threat> threats;
        for (const auto& entry : level.giants)
            if (const GiiantsBase* g = entry.Get(); g && g->totalHealth > 0.0f)
                threats.push_back({Flat(g->Object().Position()), Pursues(*g), g->speed});
        float closest = 1e9f;
        Vec3 p = Flat(from);
        const Vec3 goal = Flat(to);
        for (int step = 0; step < kRunSteps; ++step) {
            for (const Threat& t : threats)
                if (t.pursues) closest = std::min(closest, glm::length(p - t.at));
            if (glm::length(goal - p) < 1.0f) break;
            const Vec3 way = AroundThreats(p, goal, threats);
            p += way * kRunSpeed * kRunStep;
            for (Threat& t : threats) {
                if (!t.pursues) continue;
                const Vec3 toPlayer = p - t.at;
                const float len = glm::length(toPlayer);
                if (len > 0.01f) t.at += toPlayer / len * std::min(len, t.speed * kRunStep);
            }
        }
        return closest;
    }

    /// The stand to walk to: the nearest for a novice; for a good player the
    /// one with the strongest gun among those little farther than the nearest,
    /// preferring stands no pursuer stands near (with none of those, the
    /// nearest, and `safeOut` false: the pursuer has to be led away first).
    GunBar* ChooseStand(const LevelItem& level, const Vec3& here, bool& safeOut) const {
        safeOut = true;
        struct Option {
            GunBar* bar;
            float distance;
            bool safe;
        };
        std::vector<Option> options;
        for (const auto& entry : level.gunBars) {
            GunBar* bar = entry.Get();
            if (!bar || !bar->Object().ActiveInHierarchy()) continue;
            const Vec3 at = bar->Object().Position();
            // Safe when the run there, round the giants, keeps every pursuer
            // (walking at the player all the while) out of its trample's reach,
            // and no other giant stands by the stand.
            const float distance = platform::Distance(here, at);
            bool safe = !options_.novice ? ClosestOnTheWay(level, here, at) > kStandRunClearance : true;
            for (const auto& g : level.giants)
                if (const GiiantsBase* giant = g.Get();
                    giant && giant->totalHealth > 0.0f && !Pursues(*giant) &&
                    platform::Distance(giant->Object().Position(), at) < kCalmClearance + 2.0f)
                    safe = false;
            options.push_back({bar, distance, safe});
        }
        if (options.empty()) return nullptr;
        const auto closer = [](const Option& a, const Option& b) { return a.distance < b.distance; };
        if (options_.novice) return std::min_element(options.begin(), options.end(), closer)->bar;
        std::vector<Option> safe;
        for (const Option& o : options)
            if (o.safe) safe.push_back(o);
        if (safe.empty()) {
            safeOut = false;
            return std::min_element(options.begin(), options.end(), closer)->bar;
        }
        const float nearest = std::min_element(safe.begin(), safe.end(), closer)->distance;
        GunBar* best = nullptr;
        float bestValue = -1.0f, bestDistance = 0.0f;
        for (const Option& o : safe) {
            if (o.distance > nearest + kReachSlack) continue;
            const float value = ShotValue(o.bar->GunId);
            if (!best || value > bestValue + 1e-3f ||
                (std::fabs(value - bestValue) <= 1e-3f && o.distance < bestDistance)) {
                best = o.bar;
                bestValue = value;
                bestDistance = o.distance;
            }
        }
        return best;
    }

    /// A living giant as the player sees it: where it is and whether it
    /// hunts the player. One that does not hunt yet will once it is shot
    /// (the third hit turns it), so an armed player keeps from it too.
    struct Threat {
        Vec3 at;
        bool pursues = false;
        float speed = 0.0f; ///< a pursuer's walking speed
    };

    /// Where to run when giants come near: of kFleeChoices ways round the
    /// compass (and the way it wants to go), the one that keeps the player
    /// farthest from every giant over the next moments, a pursuer walking at
    /// it all the while, without running into a wall or a building; a way
    /// towards `want` wins among ways that are all safe enough. What a
    /// person does: run where there is room.
    static Vec3 FleeDirection(const Vec3& here, const std::vector<Threat>& threats,
                              const std::vector<Vec3>& buildings, const Vec3& want, float speed) {
        static constexpr float kTimes[] = {0.35f, 0.7f, 1.1f, 1.6f};
        const float limit = kArenaHalf - kWallMargin;
        Vec3 best(0.0f);
        float bestScore = -1e9f;
        for (int i = 0; i <= kFleeChoices; ++i) {
            Vec3 c;
            if (i == kFleeChoices) {
                if (want == Vec3(0.0f)) break;
                c = want;
            } else {
                const float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(kFleeChoices);
                c = Vec3(std::cos(a), 0.0f, std::sin(a));
            }
            float nearestGiant = 1e9f;
            Vec3 p = here;
            float last = 0.0f;
            bool blocked = false;
            for (const float t : kTimes) {
                if (!blocked) {
                    const Vec3 next = p + c * speed * (t - last);
                    bool inside = std::fabs(next.x) > limit || std::fabs(next.z) > limit;
                    for (const Vec3& b : buildings)
                        if (glm::length(next - b) < kBuildingRadius) inside = true;
                    if (inside)
                        blocked = true; // it stops there, against the wall or the building
                    else
                        p = next;
                }
                last = t;
                for (const Threat& g : threats) {
                    Vec3 at = g.at;
                    if (g.pursues) {
                        const Vec3 to = here - g.at;
                        const float len = glm::length(to);
                        if (len > 0.01f) at += to / len * std::min(len, g.speed * t);
                    }
                    // A giant that does not pursue yet only turns once shot: it counts less.
                    const float d = glm::length(p - at) + (g.pursues ? 0.0f : 6.0f);
                    nearestGiant = std::min(nearestGiant, d);
                }
            }
            const float wallRoom = std::min({limit - std::fabs(p.x), limit - std::fabs(p.z), 12.0f});
            float score = std::min(nearestGiant, 30.0f) + wallRoom * 0.35f - (blocked ? 6.0f : 0.0f);
            if (want != Vec3(0.0f) && nearestGiant > kPanicDistance + 4.0f) score += 4.0f * glm::dot(c, want);
            if (score > bestScore + 1e-4f) {
                bestScore = score;
                best = c;
            }
        }
        return best;
    }

    /// The way from `here` to `goal` that keeps clear of every giant (a
    /// pursuer by kClearance, another by kCalmClearance): straight when none
    /// stands near the straight way, else along the tangent of the circle
    /// round the first one in the way, on the goal's side.
    static Vec3 AroundThreats(const Vec3& here, const Vec3& goal, const std::vector<Threat>& threats) {
        const Vec3 to = goal - here;
        const float length = glm::length(to);
        if (length < 1e-3f) return Vec3(0.0f);
        const Vec3 straight = to / length;
        const Threat* first = nullptr;
        float firstAlong = 1e9f;
        for (const Threat& t : threats) {
            const float clear = t.pursues ? kClearance : kCalmClearance;
            const float along = glm::dot(t.at - here, straight);
            if (along <= 0.0f || along >= length + clear) continue;
            const float off = glm::length(t.at - (here + straight * std::min(along, length)));
            if (off < clear && along < firstAlong) {
                first = &t;
                firstAlong = along;
            }
        }
        if (!first) return straight;
        const float clear = first->pursues ? kClearance : kCalmClearance;
        const Vec3 toCentre = first->at - here;
        const float d = glm::length(toCentre);
        if (d <= clear) return straight; // inside the circle: the flight decides
        const float half = std::asin(clear / d);
        const Vec3 c = toCentre / d;
        const auto turned = [&](float a) {
            return Vec3(c.x * std::cos(a) - c.z * std::sin(a), 0.0f, c.x * std::sin(a) + c.z * std::cos(a));
        };
        const Vec3 a = turned(half), b = turned(-half);
        return glm::dot(a, straight) >= glm::dot(b, straight) ? a : b;
    }

    static bool AnyStand(const LevelItem& level) {
        for (const auto& entry : level.gunBars)
            if (const GunBar* bar = entry.Get(); bar && bar->Object().ActiveInHierarchy()) return true;
        return false;
    }

    void Steer(std::vector<platform::InputEvent>& out, Player& player, LevelItem& level) {
        const Vec3 here = player.Object().Position();
        const double now = world_.Time().time;
        // The living giants, and how near the nearest pursuer is.
        std::vector<Threat> threats;
        if (!options_.novice)
            for (const auto& entry : level.giants)
                if (const GiiantsBase* g = entry.Get(); g && g->totalHealth > 0.0f)
                    threats.push_back({Flat(g->Object().Position()), Pursues(*g), g->speed});
        float nearest = 1e9f;
        for (const Threat& t : threats)
            if (t.pursues) nearest = std::min(nearest, glm::length(Flat(here) - t.at));
        // Where to go: a stand while unarmed, the way round the giants near
        // that way; with every stand left too near a pursuer, away from them
        // (the pursuer follows the player and leaves them).
        Vec3 dir(0.0f);
        bool standSafe = true;
        GunBar* stand = player.gun ? nullptr : ChooseStand(level, here, standSafe);
        // Giants nearer than these are run from: armed, a pursuer and one that
        // would turn at the next shots alike; on a clear way to a stand, only
        // a pursuer that comes close.
        float runFromPursuer = kSafeDistance, runFromOther = player.gun ? kCalmDistance : 0.0f;
        if (stand && standSafe) {
            dir = AroundThreats(Flat(here), Flat(stand->Object().Position()), threats);
            runFromPursuer = kPanicDistance + 2.0f;
        } else if (stand) {
            // To a place well away from the stand, inside the walls; there it
            // waits for them to come (and so to leave the stand).
            const Vec3 off = Flat(here - stand->Object().Position());
            const float len = glm::length(off);
            Vec3 lure = Flat(stand->Object().Position()) +
                        (len > 0.01f ? off / len : Vec3(0.0f, 0.0f, -1.0f)) * kLureReach;
            const float bound = kArenaHalf - kWallMargin - 6.0f;
            lure.x = std::clamp(lure.x, -bound, bound);
            lure.z = std::clamp(lure.z, -bound, bound);
            if (glm::length(lure - Flat(here)) > 3.0f) dir = AroundThreats(Flat(here), lure, threats);
        }
        // The other stands are stepped round: walking over one would take its
        // gun (in place of the one carried, or of the one walked to).
        const Vec3 goal = stand ? Flat(stand->Object().Position()) : Vec3(1e9f);
        for (const auto& entry : level.gunBars) {
            const GunBar* bar = entry.Get();
            if (!bar || bar == stand || !bar->Object().ActiveInHierarchy()) continue;
            const Vec3 off = Flat(here - bar->Object().Position());
            const float d = glm::length(off);
            if (d >= kStandStepRound || d <= 0.01f || glm::length(goal - Flat(here)) < d) continue;
            Vec3 side(-off.z, 0.0f, off.x);
            if (glm::dot(side, dir) < 0.0f) side = -side;
            dir = platform::Normalized(dir + (off / d + side / d) * (kStandStepRound - d));
        }
        // Giants near: run where there is room (the way it wants to go, if that is safe).
        // Leading a pursuer off the last stands is running too: where there is
        // room, not into a corner.
        bool fleeing = false;
        for (const Threat& t : threats)
            if (glm::length(Flat(here) - t.at) < (t.pursues ? runFromPursuer : runFromOther)) fleeing = true;
        if (nearest <= kPanicDistance) dir = Vec3(0.0f); // the stand can wait
        if (fleeing) {
            std::vector<Vec3> buildings;
            for (const auto& b : level.builds)
                if (const Build* build = b.Get(); build && build->Health > 0.0f)
                    buildings.push_back(Flat(build->Object().Position()));
            dir = FleeDirection(Flat(here), threats, buildings, dir, player.moveSpeed);
        }
        if (levelStart_ < 0.0) levelStart_ = now;
        if ((!player.gun && !AnyStand(level)) || now - levelStart_ > kGiveUpSeconds) {
            // Nothing left to fight with (or a level that will not end):
            // running on would only make it last for ever; a person would
            // put the phone down.
            return Release(out);
        }
        // Armed with a target behind a building or a wall (and no giant to run
        // from): side-step out of its shadow, keeping to the side first chosen
        // for a while so that two buildings do not toss it back and forth.
        if (player.gun && !options_.novice && !fleeing) {
            const platform::SceneObject* blocker = nullptr;
            if (const Giants* target = player.targetGiants.Get();
                target && !AimsAtGiant(player, &blocker) && blocker) {
                const Vec3 t = platform::Normalized(Flat(target->Object().Position() - here));
                const Vec3 left(-t.z, 0.0f, t.x);
                if (now >= sideUntil_) {
                    sideStep_ = glm::dot(Flat(blocker->Position() - here), left) > 0.0f ? -1.0f : 1.0f;
                    sideUntil_ = now + kSideStepSeconds;
                }
                dir = platform::Normalized(left * sideStep_ + t * 0.3f);
            }
        }
        // Keep off the walls: run along them rather than into them (a run from
        // giants has weighed the walls already).
        if (dir != Vec3(0.0f) && !fleeing) {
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
        // Blocked (a building or a wall in the way): turn aside for a moment
        // (not while running from giants: the way was chosen clear of both).
        if (dir != Vec3(0.0f)) {
            if (now < detourUntil_ && !fleeing) {
                dir = platform::Normalized(Vec3(-dir.z, 0.0f, dir.x) * detourSide_ + dir * 0.3f);
            } else if (moving_ && platform::Distance(here, lastPos_) < 0.5f &&
                       now - lastMoveCheck_ > kStuckSeconds) {
                detourUntil_ = now + kDetourSeconds;
                detourSide_ = -detourSide_;
            }
            if (!moving_ || platform::Distance(here, lastPos_) >= 0.5f ||
                now - lastMoveCheck_ > kStuckSeconds) {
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
        const platform::RectTransform* rect =
            cross ? cross->GetComponent<platform::RectTransform>() : nullptr;
        const platform::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
        if (!camera || !rect || !canvas) return true;
        const Vec2 screen = canvas->ScreenSize();
        if (screen.x <= 0.0f || screen.y <= 0.0f) return true;
        platform::RaycastHit hit;
        if (!platform::Physics::Raycast(camera->ViewportPointToRay(rect->ScreenRect().Center() / screen),
                                        &hit, 500.0f, platform::LayerBit(9) | platform::LayerBit(11)))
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
        if (length > 1.0f && platform::Physics::Raycast(platform::Ray{from, to / length}, &path,
                                                        length - 0.5f, platform::LayerBit(11))) {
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
            if (e.type == platform::InputEvent::Type::KeyDown ||
                e.type == platform::InputEvent::Type::PointerDown)
                return true;
        return false;
    }

    platform::World& world_;
    AutoplayOptions options_;
    bool handedBack_ = false;
    bool holding_ = false;
    bool tapUp_ = false;
    bool shopped_ = false;
    int shopTaps_ = 0; ///< presses on the gun screen before this level
    Vec2 tapAt_{0.0f}, centre_{0.0f}, pointer_{0.0f};
    Vec3 lastPos_{0.0f};
    double lastMoveCheck_ = 0.0;
    double detourUntil_ = -1.0;
    double levelStart_ = -1.0;
    double sideUntil_ = -1.0; ///< the side-step keeps its side until then
    float sideStep_ = 1.0f;   ///< game time the level's play began (-1 between levels)
    float detourSide_ = 1.0f;
    bool moving_ = false;
};

} // namespace

void InstallAutoplay(platform::World& world, AutoplayOptions options) {
    platform::InputSystem::Install(world).AddSource(std::make_shared<Autoplay>(world, options));
}
