/*
 * Fills the content registry with the engine's and the game's readers, behind a flag that makes
 * repeated calls harmless.
 */
#include "game/content/GameContent.h"

#include "game/camera/CameraContent.h"
#include "game/combat/CombatContent.h"
#include "game/combat/PlayerContent.h"
#include "game/weapons/WeaponsContent.h"

void RegisterFlowContent();
void RegisterUIContent();

void RegisterGameContent() {
    static bool done = false;
    if (done) return;
    done = true;
    // The engine's readers go first, so a later registration under the same type name would
    // replace them.
    RegisterEngineContent();
    RegisterFlowContent();
    RegisterUIContent();
    RegisterWeaponsContent();
    RegisterCombatContent();
    RegisterPlayerContent();
    RegisterCameraContent();
}
