#pragma once
// UniversalScript: ends a transient object's life a set time after each
// activation: back to the pool, hidden, or destroyed.
//
// Lifecycle: OnEnabled (every activation, so a pooled object taken again gets
// a new lifetime) schedules by name, `time` seconds later, "RecycleObj" when
// isObjPool is set, else "HideObj" when isHideObj is set, else the
// destruction of the object. `time` <= 0 schedules nothing. A delayed call
// still runs if the object was deactivated meanwhile (engine rule); the pool
// ignores a second recycle of an object already pooled.

#include "platform/core/Component.h"

namespace giants {

class UniversalScript : public platform::Component {
    GIANTS_COMPONENT(UniversalScript)
public:
    bool isObjPool = false; ///< when the time runs out, return the object to the pool
    bool isHideObj = false; ///< else, when the time runs out, deactivate the object
    float time = 0.0f;      ///< lifetime in seconds after each enable; <= 0: no timed action

    /// Returns this object to ObjectPool.
    void RecycleObj();
    /// Deactivates this object.
    void HideObj();

    /// "RecycleObj" and "HideObj".
    bool CallOperation(std::string_view name) override;

protected:
    void OnEnabled() override;
};

} // namespace giants
