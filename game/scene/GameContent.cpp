/*
 * Registers the component readers of each content area, once per process. The flag is set before
 * the first registration, so any later call returns at once; it has no lock, so first calls must
 * not overlap.
 */
#include "game/scene/GameContent.h"

#include "game/camera/CameraContent.h"
#include "game/combat/CombatContent.h"
#include "game/combat/LevelContent.h"
#include "game/combat/PlayerContent.h"
#include "game/combat/WeaponsContent.h"
#include "game/content/EngineContent.h"
#include "game/ui/UIContent.h"
#include "game/weapons/GunScreenContent.h"

namespace giants {

void RegisterGameContent() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterEngineContent();
    RegisterLevelContent();
    RegisterUIContent();
    RegisterWeaponsContent();
    RegisterGunScreenContent();
    RegisterCombatContent();
    RegisterPlayerContent();
    RegisterCameraContent();
}

} // namespace giants
