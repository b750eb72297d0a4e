/*
 * Passes a component's requests on to its world: enabling goes to Activate or Deactivate, routines
 * go to the scheduler, and delayed calls go into the world's lists. Most methods check object_
 * first, so that a component without an object does nothing or reports an error. GetWorld and
 * Position use object_ unchecked and need a component that is attached.
 */
#include "platform/core/Component.h"

#include "platform/core/GameClock.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

#include <algorithm>

namespace platform {

Component::~Component() {
    // Routines still listed here belong to a component torn down outside the
    // normal path (world shutdown); the scheduler may already be gone then.
    routines_.clear();
}

World& Component::GetWorld() const {
    return object_->GetWorld();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the checks below, so a component that is not live yet keeps the setting
    // although the world is not told.
    enabled_ = enabled;
    if (!object_ || !live_ || destroyPending_) return;
    World& w = GetWorld();
    if (enabled)
        w.Activate(*this);
    else
        w.Deactivate(*this, false);
}

bool Component::CallOperation(std::string_view) {
    return false;
}

RoutineId Component::StartRoutine(Routine routine) {
    // Only the object's active state is tested, not enabled_, so a disabled component on an active
    // object can still start routines. On refusal the caller gets a default RoutineId.
    if (!object_ || !live_ || !object_->ActiveInHierarchy()) {
        Log::Error(std::string("cannot start a routine on ") + TypeName() + " of \"" +
                   (object_ ? object_->Name() : std::string("?")) + "\": the object is inactive");
        return {};
    }
    return GetWorld().Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    if (!object_) return;
    GetWorld().Routines().Stop(id);
}

void Component::StopAllRoutines() {
    if (!object_) return;
    RoutineScheduler& s = GetWorld().Routines();
    // Loops over a copy, so that the iteration does not depend on routines_ staying unchanged
    // while Stop runs.
    const std::vector<RoutineId> ids = routines_;
    for (RoutineId id : ids)
        s.Stop(id);
}

void Component::Invoke(std::string_view name, float seconds) {
    if (!object_ || !live_) return;
    World& w = GetWorld();
    // Zero or negative delays are due at the current time: at time 5, a delay of -1 gives 5, not
    // 4. Each call adds an entry, so invoking the same name twice leaves two pending.
    const double due = seconds > 0.0f ? GameClock::DueAt(w.time_.time, seconds) : w.time_.time;
    w.delayedCalls_.push_back({Ref<Component>(this), std::string(name), due, w.time_.frameCount});
}

void Component::CancelInvoke(std::string_view name) {
    if (!object_) return;
    World& w = GetWorld();
    const Ref<Component> self(this);
    const auto matches = [&](const World::DelayedCall& c) {
        // An empty name matches every call aimed at this component.
        return c.target.SameTarget(self) && (name.empty() || c.name == name);
    };
    std::erase_if(w.delayedCalls_, matches);
    // Calls due this frame that have not run yet go too.
    auto& due = w.dueCalls_;
    // Entries before dueRun_ are left in place so that the index stays valid. With dueRun_ at 2
    // and five entries, only entries 2 to 4 can be removed.
    due.erase(std::remove_if(due.begin() + static_cast<std::ptrdiff_t>(w.dueRun_), due.end(), matches),
              due.end());
}

bool Component::IsInvoking(std::string_view name) const {
    if (!object_) return false;
    // Ref is built from a non-const pointer, hence the cast; it is used here only for comparison.
    const Ref<Component> self(const_cast<Component*>(this));
    const World& w = GetWorld();
    for (const auto& c : w.delayedCalls_)
        if (c.target.SameTarget(self) && (name.empty() || c.name == name)) return true;
    // Calls already due but not yet run still count as pending, the same range that CancelInvoke
    // can remove.
    for (size_t i = w.dueRun_; i < w.dueCalls_.size(); ++i)
        if (w.dueCalls_[i].target.SameTarget(self) && (name.empty() || w.dueCalls_[i].name == name))
            return true;
    return false;
}

Vec3 Component::Position() const {
    return object_->Position();
}

} // namespace platform
