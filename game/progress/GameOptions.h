#pragma once

namespace giants {

// Switches of the game executable that the game's components read.

struct GameOptions {
    /// The debug keys J (+100 coins), N (displayed level + 1) and I (gun screen) act.
    static bool debugKeys;
};

} // namespace giants
