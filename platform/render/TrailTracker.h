#pragma once
// TrailTracker: the streaks behind flying bullets. A bullet's trail object is
// named "TailTran" and is active while the bullet flies; one that has no
// Renderer of its own gets a streak from where it has been towards where it
// is, at most MaxLength long, drawn by the renderer as a thin blended box. A
// trail that was not active at the previous update starts afresh where it is
// now (pooled bullets come back elsewhere), as does one that jumps backwards.
// The tracker only reads the scene. Main thread only.

#include "platform/core/Math.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {

class World;

struct TrailSegment {
    Vec3 from{0.0f}; ///< the tail end
    Vec3 to{0.0f};   ///< the bullet's end
    int layer = 0;
};

class TrailTracker {
public:
    static constexpr float MaxLength = 2.5f;
    static constexpr float Width = 0.08f;

    /// Follows every active "TailTran" object for this frame.
    void Update(const World& world);
    /// The streaks of this frame (only those with some length).
    const std::vector<TrailSegment>& Segments() const { return segments_; }
    /// Forgets every trail.
    void Clear() {
        starts_.clear();
        segments_.clear();
    }

private:
    struct Track {
        Vec3 start{0.0f};
        float travelled = 0.0f;
        std::uint64_t seen = 0;
    };
    std::unordered_map<std::uint64_t, Track> starts_;
    std::vector<TrailSegment> segments_;
    std::uint64_t updates_ = 0;
};

} // namespace platform
