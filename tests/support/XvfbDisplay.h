#pragma once
// A display for tests that open real windows: the one the environment names,
// or an Xvfb started once for the test process (on a free display number,
// 2048 x 2048 so portrait 1080 x 1920 windows fit) and stopped at its exit.

#include <string>

namespace testing_support {

/// ":N" of a usable X display, putting it into DISPLAY; empty when there is
/// none and Xvfb cannot start (the caller skips).
const std::string& EnsureXDisplay();

} // namespace testing_support
