/*
 * Connects a component to its world's activation, routine scheduler and delayed calls. Invoke
 * files a named call either in the timed queue or in the held list, while CancelInvoke and
 * IsInvoking search both of these plus the calls already due but not yet run. Apart from Position,
 * which needs an owning object, the methods that reach the world first check object_.
 */
#include "platform/core/Component.h"

#include "platform/core/GameClock.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

Component::~Component() {
    // Routines still listed here belong to a component torn down outside the
    // normal path (world shutdown); the scheduler may already be gone then.
    routines_.clear();
    detail::ReleaseCell(cell_);
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is already stored, so a change made before the component is live is kept without
    // activating anything.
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
    // Only the object's activity is tested, not enabled_, so a disabled component on an active
    // object can still start routines.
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
    // Walks a copy so the loop does not depend on routines_ staying unchanged while Stop runs.
    const std::vector<RoutineId> ids = routines_;
    for (RoutineId id : ids)
        s.Stop(id);
}

void Component::Invoke(std::string_view name, float seconds) {
    if (!object_ || !live_) return;
    World& w = GetWorld();
    const double now = w.time_.time;
    World::DelayedCall call{Ref<Component>(this), std::string(name), w.time_.frameCount};
    // No delay (or NaN): due now, so it runs in the next frame's call phase.
    // An endless one (infinity) is never due.
    double due = now;
    if (std::isinf(seconds) && seconds > 0.0f)
        due = std::numeric_limits<double>::infinity();
    else if (seconds > 0.0f)
        due = GameClock::DueAt(now, seconds);
    // Compares the due time rather than the delay: zero, negative and NaN delays all leave due
    // equal to now. Held calls take their sequence number from the timed queue, so both kinds
    // share one numbering.
    if (due > now)
        w.delayedCalls_.Schedule(due, std::move(call));
    else
        w.heldCalls_.push_back({due, w.delayedCalls_.TakeSequence(), std::move(call)});
}

void Component::CancelInvoke(std::string_view name) {
    if (!object_) return;
    World& w = GetWorld();
    const Ref<Component> self(this);
    const auto matches = [&](const World::CallEntry& c) {
        // An empty name matches every call aimed at this component.
        return c.payload.target.SameTarget(self) && (name.empty() || c.payload.name == name);
    };
    w.delayedCalls_.EraseIf(matches);
    std::erase_if(w.heldCalls_, matches);
    // Calls due this frame that have not run yet go too.
    auto& due = w.dueCalls_;
    // The search begins at dueRun_, so erasing shifts only later entries and that index stays
    // valid.
    due.erase(std::remove_if(due.begin() + static_cast<std::ptrdiff_t>(w.dueRun_), due.end(), matches),
              due.end());
}

bool Component::IsInvoking(std::string_view name) const {
    if (!object_) return false;
    // The cast only satisfies Ref's non-const parameter; the component is merely compared here.
    const Ref<Component> self(const_cast<Component*>(this));
    const World& w = GetWorld();
    const auto matches = [&](const World::CallEntry& c) {
        return c.payload.target.SameTarget(self) && (name.empty() || c.payload.name == name);
    };
    return w.delayedCalls_.AnyOf(matches) || std::any_of(w.heldCalls_.begin(), w.heldCalls_.end(), matches) ||
           std::any_of(w.dueCalls_.begin() + static_cast<std::ptrdiff_t>(w.dueRun_), w.dueCalls_.end(),
                       matches);
}

Vec3 Component::Position() const {
    return object_->Position();
}

} // namespace platform
