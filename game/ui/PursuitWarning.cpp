/*
 * Picks the nearest living pursuer each frame and drives the banner, the edge marker and Target()
 * from that one choice, so the three agree. Without a running game, a level or a main camera no
 * giant is chosen, and the warning turns off by the same path as when none is near.
 */
#include "game/ui/PursuitWarning.h"

#include "game/combat/GameManager.h"
#include "game/combat/GiantsState.h"
#include "game/combat/GiiantsBase.h"
#include "game/combat/LevelItem.h"
#include "game/combat/Player.h"
#include "game/ui/EdgeMarker.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"

namespace giants {

GiiantsBase* PursuitWarning::NearestPursuer(const LevelItem& level, float distance) {
    const Player* player = level.player.Get();
    if (!player) return nullptr;
    const platform::Vec3 at = player->Object().Position();
    GiiantsBase* best = nullptr;
    // Starting at the limit lets one comparison test both range and nearness. With 22 and giants
    // at 25, 18 and 12, the first is passed over, 18 is taken, then 12 replaces it; one at exactly
    // 22 is not announced.
    float bestDistance = distance;
    for (const auto& ref : level.giants) {
        GiiantsBase* g = ref.Get();
        if (!g || g->totalHealth <= 0.0f) continue;
        if (g->gState != GiantsState::Pursue && g->gState != GiantsState::ReadyPursue) continue;
        // The same measure as the trample's: between the two positions.
        const float d = platform::Distance(at, g->Object().Position());
        if (d < bestDistance) {
            best = g;
            bestDistance = d;
        }
    }
    return best;
}

GiiantsBase* PursuitWarning::Target() const {
    return target_.Get();
}

void PursuitWarning::OnFrame() {
    target_.Reset();
    GameManager* gm = GameManager::instance.Get();
    LevelItem* level = gm ? gm->levelItem.Get() : nullptr;
    platform::Camera* camera = platform::Camera::Main(GetWorld());
    GiiantsBase* giant =
        gm && gm->GameIsPlay && level && camera ? NearestPursuer(*level, warnDistance) : nullptr;
    platform::SceneObject* banner = Banner.Get();
    // SetActive is called only when the banner's state has to change.
    if (banner && banner->ActiveSelf() != (giant != nullptr)) banner->SetActive(giant != nullptr);
    EdgeMarker* marker = Marker.Get();
    if (!giant) {
        if (marker) marker->Hide();
        return;
    }
    target_ = giant;
    if (marker) marker->PointAt(*camera, giant->Object().Position() + platform::kUp * aimHeight);
}

} // namespace giants
