/*
 * Turns the distance a trail object has moved from its start into a line segment for the current
 * update. Tracks persist between updates by object id, and the update number stamped on them tells
 * which ones are still in use.
 */
#include "platform/render/TrailTracker.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/render/Renderer.h"

#include <algorithm>

namespace platform {

void TrailTracker::Update(const World& world) {
    ++updates_;
    segments_.clear();
    for (const SceneObject* o : world.Objects()) {
        if (!o->ActiveInHierarchy() || o->Name() != "TailTran" || o->GetComponent<Renderer>()) continue;
        // Generation 2 and index 5 give 0x200000005, so ids that differ in either part get
        // separate tracks.
        const std::uint64_t key = (std::uint64_t{o->Id().generation} << 32) | o->Id().index;
        const Vec3 here = o->Position();
        Track& t = starts_[key];
        const float travelled = glm::length(here - t.start);
        if (t.seen + 1 != updates_ || travelled + 1e-4f < t.travelled) {
            t.start = here;
            t.travelled = 0.0f;
        } else {
            t.travelled = travelled;
        }
        // Stamped before the length test, so a trail too short to draw still survives the sweep
        // below.
        t.seen = updates_;
        if (t.travelled < 1e-3f) continue;
        const Vec3 dir = (here - t.start) / t.travelled;
        // After 10 units along x from 0, the streak runs from 7.5 to 10.
        segments_.push_back({here - dir * std::min(t.travelled, MaxLength), here, o->Layer()});
    }
    // Trails not seen this update are gone (their bullets went back to the pool).
    for (auto it = starts_.begin(); it != starts_.end();)
        it = it->second.seen == updates_ ? std::next(it) : starts_.erase(it);
}

} // namespace platform
