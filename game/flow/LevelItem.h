#pragma once
// LevelItem: the root component of every level template: the level's
// buildings, giants, gun stands and player, and the two ends of a level
// (victory when no giant is alive, failure when no building stands).
//
// Lifecycle:
//   first frame  Init() again (idempotent), then SetTotalHealth() so the HUD
//                bar shows the buildings' health from the start.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

class Build;
class GiiantsBase;
class GunBar;
class Player;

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

protected:
    void OnFirstFrame() override;
};
