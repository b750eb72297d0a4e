#pragma once
// PauseTracker: whether the app counts as paused, from the window's focus and
// minimised state. Paused while the window has no focus or is minimised;
// each change of that answer is reported once (true: paused, false: resumed).

#include <optional>

namespace platform {

class PauseTracker {
public:
    /// Focus gained (true) or lost (false); the new pause state if it changed.
    std::optional<bool> SetFocused(bool focused) {
        focused_ = focused;
        return Update();
    }
    /// Minimised (true) or restored (false); the new pause state if it changed.
    std::optional<bool> SetMinimised(bool minimised) {
        minimised_ = minimised;
        return Update();
    }
    bool Paused() const { return paused_; }

private:
    std::optional<bool> Update() {
        const bool paused = !focused_ || minimised_;
        if (paused == paused_) return std::nullopt;
        paused_ = paused;
        return paused;
    }

    bool focused_ = true;
    bool minimised_ = false;
    bool paused_ = false;
};

} // namespace platform
