#pragma once
// A GL context for benchmarks that draw: the display named by DISPLAY, or an
// Xvfb started for the run (the tests' shared display, stopped at exit), and
// the platform's hidden window with an OpenGL 3.3 core context on it.

#include "platform/app/HiddenGlContext.h"
#include "tests/support/XvfbDisplay.h"

#include <string>

namespace bench_display {

/// A current GL context for the rest of the process (an Xvfb first when there is no display).
inline bool MakeContext(const std::string& title, std::string& error) {
    if (testing_support::EnsureXDisplay().empty()) {
        error = "no display and Xvfb did not start";
        return false;
    }
    // Kept to the end of the process: never closed, so the display may go first at exit.
    static platform::HiddenGlContext* context = new platform::HiddenGlContext;
    return context->Open(title, error);
}

} // namespace bench_display
