/*
 * Gives an object a timed end: enabling it schedules the outcome its flags select, and
 * CallOperation maps operation names to methods.
 */
#include "game/combat/UniversalScript.h"

#include "game/combat/ObjectPool.h"
#include "platform/core/World.h"

namespace giants {

void UniversalScript::OnEnabled() {
    // Written as a negated test so that a NaN time, like zero or a negative one, schedules
    // nothing.
    if (!(time > 0.0f)) return;
    if (isObjPool)
        Invoke("RecycleObj", time);
    else if (isHideObj)
        Invoke("HideObj", time);
    else
        GetWorld().Destroy(Object(), time);
}

void UniversalScript::RecycleObj() {
    ObjectPool::GetInstance().RecycleObj(&Object());
}

void UniversalScript::HideObj() {
    Object().SetActive(false);
}

bool UniversalScript::CallOperation(std::string_view name) {
    if (name == "RecycleObj") {
        RecycleObj();
        return true;
    }
    if (name == "HideObj") {
        HideObj();
        return true;
    }
    return Component::CallOperation(name);
}

} // namespace giants
