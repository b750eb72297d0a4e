#pragma once
// FrameStats: the frame times of a run, split into logic, physics,
// navigation and rendering (World::LastPhases; the buffer swap counts as
// rendering), summed up as median and 99th percentile for `giants --stats`.

#include "platform/core/World.h"

#include <string>
#include <vector>

namespace platform {

class FrameStats {
public:
    /// Adds one frame: its phases and the seconds spent showing it (0 headless).
    void Add(const FramePhases& phases, double presentSeconds);
    size_t Frames() const { return logic_.size(); }
    /// The table printed at exit: one line per part plus the total, in milliseconds.
    std::string Summary() const;
    /// The q-quantile (0..1, nearest rank) of `values`; 0 for none.
    static double Quantile(std::vector<double> values, double q);

private:
    std::vector<double> logic_, physics_, navigation_, rendering_, total_;
};

} // namespace platform
