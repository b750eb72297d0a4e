#pragma once
// WindowPlacement: where the game's window opens, and how its place is kept
// between runs. Plain arithmetic on rectangles in the desktop's coordinates
// (points); SdlWindow asks the displays for their usable areas (the desktop
// minus panels and docks) and AppWindow keeps the placement in the settings.
//
//   - First run: the largest size of the window's shape (540 x 960: a phone
//     held upright) whose window, frame included, fits the first display's
//     usable area, centred in it.
//   - Later runs: the size and position the window had when last moved or
//     resized, stored as "X Y WIDTH HEIGHT" (whole points; the client area,
//     without the frame). A stored placement that no longer fits (another
//     display, a smaller one, a panel added) is brought back inside the usable
//     area of the display it mostly lies on: made smaller, keeping its own
//     shape, when it is too large, then moved in. A stored text that is not
//     four whole numbers with a size of at least 1 x 1 is ignored.
// Nothing here is smaller than kMinimumSize on either side (the window's own
// minimum), so a display too small for it gets a window that overhangs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A rectangle on the desktop, in points: x right, y down.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

/// The sizes of a window's frame (title bar and borders) around its client area.
struct WindowFrame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

class WindowPlacement {
public:
    /// The smallest width and height a window is given.
    static constexpr int kMinimumSize = 160;

    /// The first-run placement: the largest `shapeWidth` x `shapeHeight`-shaped
    /// client area whose window (with `frame`) fits `usable`, centred in it.
    static WindowRect FitShape(const WindowRect& usable, int shapeWidth, int shapeHeight,
                               const WindowFrame& frame = {});
    /// `placed` brought inside `usable` with its frame: shrunk to fit (its shape kept), then moved in.
    static WindowRect KeepInside(const WindowRect& placed, const WindowRect& usable,
                                 const WindowFrame& frame = {});
    /// Of `areas`, the one `placed` overlaps most (the first when it overlaps none); -1 for no areas.
    static int AreaOf(const WindowRect& placed, const std::vector<WindowRect>& areas);

    /// "X Y WIDTH HEIGHT".
    static std::string Format(const WindowRect& r);
    /// The rectangle of a stored text; empty when it is not one (see the header).
    static std::optional<WindowRect> Parse(std::string_view text);
};

} // namespace platform
