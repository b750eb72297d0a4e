/*
 * Chooses a gun stand each frame for a player without a gun and hands its position to the edge
 * marker, or hides the marker when there is no choice. Target() reports the same stand.
 */
#include "game/ui/StandMarker.h"

#include "game/combat/GameManager.h"
#include "game/combat/GunBar.h"
#include "game/combat/LevelItem.h"
#include "game/combat/Player.h"
#include "game/combat/WeaponGun.h"
#include "game/ui/EdgeMarker.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"

namespace giants {

GunBar* StandMarker::NearestStand(const LevelItem& level, const platform::Vec3& from) {
    GunBar* best = nullptr;
    // Not a limit: the first standing stand is accepted through !best whatever its distance, and
    // on a tie the earlier one in the list stays.
    float bestDistance = 0.0f;
    for (const auto& ref : level.gunBars) {
        GunBar* bar = ref.Get();
        if (!bar || !bar->Object().ActiveInHierarchy()) continue;
        const float d = platform::Distance(from, bar->Object().Position());
        if (!best || d < bestDistance) {
            best = bar;
            bestDistance = d;
        }
    }
    return best;
}

GunBar* StandMarker::Target() const {
    return target_.Get();
}

void StandMarker::OnFrame() {
    EdgeMarker* marker = Marker.Get();
    if (!marker) return;
    target_.Reset();
    GameManager* gm = GameManager::instance.Get();
    Player* player = gm ? gm->_player.Get() : nullptr;
    LevelItem* level = gm ? gm->levelItem.Get() : nullptr;
    platform::Camera* camera = platform::Camera::Main(GetWorld());
    // The order of the tests matters: gm, player, level and camera are each proved non-null before
    // they are used here or below.
    GunBar* stand = gm && gm->GameIsPlay && player && !player->gun && level && camera
                        ? NearestStand(*level, player->Object().Position())
                        : nullptr;
    if (!stand) return marker->Hide();
    target_ = stand;
    marker->PointAt(*camera, stand->Object().Position() + platform::kUp * aimHeight);
}

} // namespace giants
