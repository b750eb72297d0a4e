#pragma once
// GunBar: a gun stand in a level. Its object carries a trigger BoxCollider
// tagged "GunBag"; the player takes GunId's gun when it touches it.
//
// Lifecycle:
//   first frame  Init(): hides every model of GunPrefab, shows GunPrefab[GunId].
//   each frame   turns the shown model slowly (a floating pick-up).

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

namespace giants {

class GunBar : public platform::Component {
    GIANTS_COMPONENT(GunBar)
public:
    /// The gun this stand gives.
    int GunId = 0;
    /// One model per gun id, all children of the stand.
    std::vector<platform::ObjectRef> GunPrefab;
    /// Scene reference; nothing reads it.
    platform::ObjectRef GunParent;

    /// Shows only the model of GunId (none when GunId is outside the list).
    void Init();

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

} // namespace giants
