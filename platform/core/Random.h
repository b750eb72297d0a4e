#pragma once
// The one random source of the program. Every random draw of the game goes
// through it, so a headless run with a fixed seed replays exactly.

#include <cstdint>

namespace platform {

class Random {
public:
    /// Restarts the sequence from `seed`.
    static void Seed(std::uint32_t seed);
    /// Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    /// Float in [minInclusive, maxInclusive], both ends included.
    static float Range(float minInclusive, float maxInclusive);
    /// Float in [0, 1], both ends included.
    static float Value();
};

} // namespace platform
