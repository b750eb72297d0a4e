#include "game/scene/GameContent.h"

#include "game/camera/CameraContent.h"
#include "game/combat/CombatContent.h"
#include "game/content/EngineContent.h"
#include "game/combat/PlayerContent.h"
#include "game/combat/WeaponsContent.h"

namespace giants {

void RegisterLevelContent();
void RegisterUIContent();

void RegisterGameContent() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterEngineContent();
    RegisterLevelContent();
    RegisterUIContent();
    RegisterWeaponsContent();
    RegisterCombatContent();
    RegisterPlayerContent();
    RegisterCameraContent();
}

} // namespace giants
