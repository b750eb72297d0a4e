#include "game/combat/BuildBase.h"

#include "game/combat/GameManager.h"
#include "game/combat/LevelItem.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace giants {

void BuildBase::Init() {
    _stage = 0;
    Health = maxHealth;
}

void BuildBase::CrucialInjury(float harm) {
    GameManager* manager = GameManager::instance.Get();
    const int stages = static_cast<int>(State.size());
    if (manager && manager->BuildIsOneBlow) {
        // One stage per blow: the health stays, the explosion comes before the hiding.
        if (_stage < stages) {
            ExplodeStage(_stage);
            if (platform::SceneObject* piece = State[_stage].Obj.Get()) piece->SetActive(false);
            _stage += 1;
        }
        // Tested after the increment, so the blow that takes the last stage also demolishes; a
        // building without stages goes at the first blow.
        if (_stage >= stages) Demolish();
        return;
    }

    // With thresholds 60 and 30, a blow of 80 on health 100 leaves 20 and drops only the first
    // stage; the next blow drops the second.
    Health -= harm;
    // At most one stage per blow, however far the health fell: the rest catch up on later blows.
    if (_stage < stages && Health <= State[_stage].Health) {
        if (platform::SceneObject* piece = State[_stage].Obj.Get()) piece->SetActive(false);
        ExplodeStage(_stage);
        _stage += 1;
    }
    if (Health <= 0.0f) Demolish();
    if (manager)
        if (LevelItem* level = manager->levelItem.Get()) level->SetTotalHealth();
}

void BuildBase::ExplodeStage(int index) {
    GameManager* manager = GameManager::instance.Get();
    platform::SceneObject* prefab = manager ? manager->Prefab_Explode.Get() : nullptr;
    platform::SceneObject* piece = State[static_cast<size_t>(index)].Obj.Get();
    // A missing prefab or piece only skips the blast; the caller still counts the stage.
    if (!prefab || !piece) return;
    platform::SceneObject& blast =
        GetWorld().Instantiate(*prefab, piece->Position(), platform::IdentityQuat(), nullptr);
    blast.SetActive(true);
}

void BuildBase::Demolish() {
    platform::Log::Info("拆掉");
    GetWorld().Destroy(Object(), kRemoveDelay);
}

} // namespace giants
