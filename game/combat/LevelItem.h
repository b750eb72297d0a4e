#pragma once
// LevelItem: the root component of every level template: the level's
// buildings, giants, gun stands and player, and the two ends of a level
// (victory when no giant is alive, failure when no building stands).
//
// Lifecycle:
//   created      listens for GiantsChanged (a giant entered play or died).
//   first frame  Init() again (idempotent), then SetTotalHealth() so the HUD
//                bar shows the buildings' health from the start.
// It tells the rest of the game through events (CombatEvents.h): the count
// of giants (GiantsCounted), the buildings' health (BuildingsHealthChanged)
// and the end of the level (LevelEnded, sent once per level).

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

namespace platform {
class EventTable;
}

namespace giants {

class Build;
class GiiantsBase;
class GunBar;
class Player;
struct GiantsChanged;
enum class LevelEndReason;

class LevelItem : public platform::Component {
    GIANTS_COMPONENT(LevelItem)
public:
    /// The buildings to defend (a giant removes one it finds destroyed).
    std::vector<platform::Ref<Build>> builds;
    /// The giants (a dying giant removes itself).
    std::vector<platform::Ref<GiiantsBase>> giants;
    /// The gun stands (the player removes the one it picks up).
    std::vector<platform::Ref<GunBar>> gunBars;
    /// Sum of Health over builds, as of the last SetTotalHealth.
    float totalBuildHealth = 0.0f;
    /// Sum of maxHealth over builds (Init); the HUD bar's denominator.
    float MaxTotalHealth = 0.0f;
    /// The level's player character.
    platform::Ref<Player> player;

    /// MaxTotalHealth = the sum of the buildings' maxHealth.
    void Init();
    /// A standing building for a giant: a random one if it stands, else the
    /// first standing one; none (and the level fails) when none stands.
    Build* GetBuild();
    /// Recounts the living giants, updates the HUD counter, wins at zero.
    void SetTitanNum();
    /// Recomputes totalBuildHealth and pushes it to the HUD.
    void SetTotalHealth();
    /// Ends the level once (LevelEnded); later calls do nothing, so a trample
    /// that lands after a victory cannot also fail the level. A victory is
    /// GiantsDefeated; a failure is the town's unless told otherwise.
    void Finish(bool isVictory);
    /// Ends the level once for that reason (won only for GiantsDefeated).
    void Finish(LevelEndReason reason);
    /// True once the level ended.
    bool Ended() const { return ended_; }
    /// Starts hearing the giants' comings and goings (at creation; a test's
    /// template level, whose start-up never runs, is wired by hand).
    void Listen(platform::EventTable& events);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    void OnGiantsChanged(const GiantsChanged& e);
    bool ended_ = false;
};

} // namespace giants
