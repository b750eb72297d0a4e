#include "game/combat/GiiantsBase.h"

#include "game/combat/Build.h"
#include "game/combat/Point.h"

void GiiantsBase::OnFirstFrame() {}
void GiiantsBase::OnFrame() {}
void GiiantsBase::CrucialInjury(int PointNum, float harm, Point* _p) {
    (void)PointNum;
    (void)harm;
    (void)_p;
}
void GiiantsBase::CrucialInjury(float harm) {
    if (gState == GiantsState::Die) return;
    totalHealth -= harm;
}
void GiiantsBase::SetIndicator() {}
void GiiantsBase::SetGiantsHealth(float _health, float _maxHealth) {
    GBarFillAmount = _health / _maxHealth;
}
void GiiantsBase::SetTotalHealth() {}
void GiiantsBase::ShowSmokeEffect() {
    if (auto* smoke = EffectSmoke.Get()) smoke->SetActive(true);
}
void GiiantsBase::BecomeDead() {}
bool GiiantsBase::CallOperation(std::string_view name) {
    if (name == "ShowSmokeEffect") {
        ShowSmokeEffect();
        return true;
    }
    if (name == "SetIndicator") {
        SetIndicator();
        return true;
    }
    if (name == "SetTotalHealth") {
        SetTotalHealth();
        return true;
    }
    return Component::CallOperation(name);
}
