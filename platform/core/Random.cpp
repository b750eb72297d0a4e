#include "platform/core/Random.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace platform {
namespace {

struct Source {
    std::mutex mutex;
    std::mt19937 engine{5489u};
};

Source& TheSource() {
    static Source source;
    return source;
}

} // namespace

void Random::Seed(std::uint32_t seed) {
    auto& s = TheSource();
    std::lock_guard lock(s.mutex);
    s.engine.seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    auto& s = TheSource();
    std::lock_guard lock(s.mutex);
    // Plain rejection sampling so the sequence does not depend on the library's distributions.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    const std::uint64_t limit = (std::uint64_t(1) << 32) - ((std::uint64_t(1) << 32) % span);
    std::uint64_t r;
    do {
        r = s.engine();
    } while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
    const float v = minInclusive + (maxInclusive - minInclusive) * Value();
    // Rounding near the top can step one unit past an end: keep it inside.
    const float lo = std::min(minInclusive, maxInclusive), hi = std::max(minInclusive, maxInclusive);
    return std::clamp(v, lo, hi);
}

float Random::Value() {
    auto& s = TheSource();
    std::lock_guard lock(s.mutex);
    return static_cast<float>(static_cast<double>(s.engine()) / 4294967295.0);
}

} // namespace platform
