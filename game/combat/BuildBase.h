#pragma once
// BuildBase: a building's health and its stages of collapse.
//
// Lifecycle: Build calls Init() at its first frame (health full, no stage
// down). Each blow of a giant calls CrucialInjury. Stages collapse in list
// order, one at most per blow, and _stage never decreases. Once the health is
// gone the whole building is destroyed 2 s after the blow (again on every
// later blow while it exists). With GameManager::BuildIsOneBlow set, every
// blow collapses one stage instead and the health does not change.

#include "game/combat/BuildStage.h"
#include "platform/core/Component.h"

#include <vector>

namespace giants {

class BuildBase : public platform::Component {
public:
    float Health = 100.0f;         ///< current health; may go below zero
    float maxHealth = 100.0f;      ///< starting health (template value)
    int _stage = 0;                ///< index of the next stage to collapse = stages collapsed so far
    std::vector<BuildStage> State; ///< the stages in collapse order

    /// _stage = 0; Health = maxHealth.
    virtual void Init();
    /// One blow of `harm` (health-driven), or one stage (one-blow mode).
    virtual void CrucialInjury(float harm);

    /// Seconds between the blow that ends the building and its removal.
    static constexpr float kRemoveDelay = 2.0f;

protected:
    /// Copies the stage at `index` of the explosion template: at the stage
    /// object's world position, identity rotation, scene root, active. Not pooled.
    void ExplodeStage(int index);
    /// Logs "拆掉" and schedules the destruction of the building.
    void Demolish();
};

} // namespace giants
