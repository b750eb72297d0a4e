#pragma once
// PursuitWarning: a danger told before it strikes. While a giant that
// pursues the player (ReadyPursue or Pursue) comes within `warnDistance` of
// it, the banner shows and the HUD's edge marker points at the nearest such
// giant, so the player can see where it comes from and turn or run. A giant
// tramples from within Giants::kTrampleReach; the warning comes from well
// beyond it (2.2 times by default; the HUD file may not set less than twice).
//
// Lifecycle: each frame while the HUD shows. Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace giants {

class EdgeMarker;
class Giants;
class GiiantsBase;
class LevelItem;

class PursuitWarning : public platform::Component {
    GIANTS_COMPONENT(PursuitWarning)
public:
    /// The marker that points at the giant.
    platform::Ref<EdgeMarker> Marker;
    /// The banner ("GIANT CLOSING IN!") shown with it.
    platform::ObjectRef Banner;
    /// Distance from the player within which a pursuer is announced (the
    /// trample's reach is 10).
    float warnDistance = 22.0f;
    /// Height above the giant's feet the marker points at.
    float aimHeight = 4.0f;

    /// The living pursuer of the level nearest `level`'s player within
    /// `distance`, or null.
    static GiiantsBase* NearestPursuer(const LevelItem& level, float distance);
    /// The giant announced now (null while the warning is off).
    GiiantsBase* Target() const;

protected:
    void OnFrame() override;

private:
    platform::Ref<GiiantsBase> target_;
};

} // namespace giants
