#pragma once

namespace giants {

// GiantsState: what a giant is doing. A scoped enumeration with the plain
// integer values below, so its names do not clash with the player's modes.

enum class GiantsState : int {
    Idle = 0,
    Move = 1,
    Attack = 2,
    ReadyPursue = 3,
    Pursue = 4,
    Die = 5,
};

/// The state's name ("Idle", "Move", ...), "?" for a value out of range.
const char* GiantsStateName(GiantsState state);

} // namespace giants
