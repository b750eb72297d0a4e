/*
 * Shows one gun model on a stand and keeps it turning. Init runs on the first frame and sets which
 * model is active; OnFrame then rotates that same model.
 */
#include "game/combat/GunBar.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace giants {

void GunBar::OnFirstFrame() {
    Init();
}

void GunBar::Init() {
    for (const auto& model : GunPrefab)
        if (platform::SceneObject* m = model.Get()) m->SetActive(false);
    // Every model is already hidden here, so a bad GunId leaves the stand empty. OnFrame repeats
    // this test without logging.
    if (GunId < 0 || GunId >= static_cast<int>(GunPrefab.size())) {
        platform::Log::Error("gun stand \"" + Object().Name() + "\": no model for gun " +
                             std::to_string(GunId));
        return;
    }
    if (platform::SceneObject* m = GunPrefab[static_cast<size_t>(GunId)].Get()) m->SetActive(true);
}

void GunBar::OnFrame() {
    // The shown model turns slowly above the stand, a pick-up that reads at a glance.
    if (GunId < 0 || GunId >= static_cast<int>(GunPrefab.size())) return;
    if (platform::SceneObject* m = GunPrefab[static_cast<size_t>(GunId)].Get())
        m->Rotate({0.0f, 90.0f * GetWorld().Time().deltaTime, 0.0f});
}

} // namespace giants
