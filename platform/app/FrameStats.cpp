/*
 * Collects per-frame times in seconds and prints their median and 99th percentile in milliseconds.
 * Add appends to all five lists together, so they stay equally long and Frames can count just one.
 */
#include "platform/app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

void FrameStats::Add(const FramePhases& p, double presentSeconds) {
    const double rendering = p.rendering + std::max(0.0, presentSeconds);
    logic_.push_back(p.logic);
    physics_.push_back(p.physics);
    navigation_.push_back(p.navigation);
    rendering_.push_back(rendering);
    total_.push_back(p.logic + p.physics + p.navigation + rendering);
}

double FrameStats::Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // Nearest rank, counted from 1: the median of 5 values has rank ceil(2.5) = 3, so index 2. For
    // q = 0 the rank is 0, and the smallest value is taken.
    const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size()));
    const size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

std::string FrameStats::Summary() const {
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "frame time over %zu frames (ms)\n  %-12s %9s %9s\n", Frames(), "",
                  "median", "p99");
    out += line;
    const std::pair<const char*, const std::vector<double>*> rows[] = {{"logic", &logic_},
                                                                       {"physics", &physics_},
                                                                       {"navigation", &navigation_},
                                                                       {"rendering", &rendering_},
                                                                       {"total", &total_}};
    // Each row is ranked by itself, so the medians of the parts need not add up to the median of
    // the total.
    for (const auto& [name, values] : rows) {
        std::snprintf(line, sizeof line, "  %-12s %9.3f %9.3f\n", name, Quantile(*values, 0.5) * 1000.0,
                      Quantile(*values, 0.99) * 1000.0);
        out += line;
    }
    return out;
}

} // namespace platform
