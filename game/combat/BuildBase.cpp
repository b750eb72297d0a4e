#include "game/combat/BuildBase.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"

void BuildBase::Init() {
    _stage = 0;
    Health = maxHealth;
}

void BuildBase::CrucialInjury(float harm) {
    Health -= harm;
}

void BuildBase::ExplodeStage(int index) {
    (void)index;
}

void BuildBase::Demolish() {
    platform::Log::Info("拆掉");
    GetWorld().Destroy(Object(), kRemoveDelay);
}
