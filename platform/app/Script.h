#pragma once
// The action script of a scripted run: one action per line,
//
//   <seconds> <action> [arguments]     # a comment
//
// Seconds are on the run's clock: game seconds, with a stretch where the game
// is paused (time scale 0) counted in frame time (Runner.h).
//
// Actions: `press NAME` (tap the named button), `pointer-down X Y`,
// `pointer-move X Y`, `pointer-up`, `joystick X Y` (drag the floating
// joystick's handle to that deflection in canvas units; `joystick 0 0` lets
// go), `key K` (a key name of Key.h), `quit`. X and Y of the pointer are
// screen pixels from the bottom-left corner; a coordinate beyond the range of
// a float is refused. Times and coordinates are plain
// decimal numbers ("2", "0.5", ".5", "-40", "1e1"); hexadecimal, "inf" and
// "nan" are refused. `#` starts a comment (at the start of a line or after a
// space); blank lines are skipped. A UTF-8 byte-order mark at the start of the
// text is skipped. Actions run in time order, lines of equal time in file order.

#include "platform/app/Decimal.h"
#include "platform/core/Math.h"
#include "platform/input/Key.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ScriptAction {
    enum class Kind { Press, PointerDown, PointerMove, PointerUp, Joystick, Key, Quit };
    double time = 0.0; ///< run-clock seconds (game seconds while the game is not paused)
    Kind kind = Kind::Quit;
    std::string name; ///< Press: the control's name
    Vec2 xy{0.0f};    ///< pointer position or joystick deflection
    Key key = Key::A;
    int line = 0;     ///< 1-based line in the file
    std::string text; ///< the line as written, without its comment
};

/// A parsed script, or the first error ("FILE:LINE: message").
struct ParsedScript {
    std::vector<ScriptAction> actions; ///< sorted by time (stable)
    std::string error;                 ///< empty when the script is good
    bool Ok() const { return error.empty(); }
};

/// Parses script text; `fileLabel` names the file in error messages.
ParsedScript ParseScript(std::string_view text, const std::string& fileLabel);
/// Reads and parses a script file; an unreadable file is an error too.
ParsedScript LoadScript(const std::string& path);

} // namespace platform
