#pragma once
// ControlMode: how the player character is steered.

#include <cstdint>

namespace giants {

/// Ready until the HUD's first switch; then Move (walking) and Lens (aiming) alternate.
enum class ControlMode : std::int32_t {
    Ready = 0, ///< the physics step does nothing
    Move = 1,  ///< the character turns to the stick and runs
    Lens = 2,  ///< aiming: faces the target, strafes and fires while the pointer is held
};

} // namespace giants
