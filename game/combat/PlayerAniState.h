#pragma once
// PlayerAniState: whether the running (or strafing) animation is on, as last sent.

#include <cstdint>

namespace giants {

/// The player only stores Idle or Move, so that each trigger is sent once per change.
enum class PlayerAniState : std::int32_t {
    Idle = 0,
    Move = 1,
    Attack = 2,
};

} // namespace giants
