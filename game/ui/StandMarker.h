#pragma once
// StandMarker: while the player carries no gun and the level is in play, the
// HUD's edge marker (an EdgeMarker) points at the nearest gun stand still
// standing; hidden otherwise. The stands are the level's gunBars whose object
// is still active (a stand goes at its pick-up); nearest by distance from the
// player.
//
// Lifecycle: each frame while the HUD shows. Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace giants {

class EdgeMarker;
class GunBar;
class LevelItem;
class Player;

class StandMarker : public platform::Component {
    GIANTS_COMPONENT(StandMarker)
public:
    /// The marker it places.
    platform::Ref<EdgeMarker> Marker;
    /// Height above the stand's base the marker points at (the floating gun).
    float aimHeight = 1.5f;

    /// The stand nearest `from` among the level's standing stands, or null.
    static GunBar* NearestStand(const LevelItem& level, const platform::Vec3& from);
    /// The stand the marker points at now (null while hidden).
    GunBar* Target() const;

protected:
    void OnFrame() override;

private:
    platform::Ref<GunBar> target_;
};

} // namespace giants
