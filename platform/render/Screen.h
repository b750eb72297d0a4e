#pragma once
// The size in pixels of the screen (the window's drawable area) that cameras
// draw to unless a camera is given its own size. The window backend sets it;
// headless runs keep the default 1280 x 720. Main thread only.

namespace platform {

class Screen {
public:
    static int Width();
    static int Height();
    /// Sizes below 1 are raised to 1.
    static void SetSize(int width, int height);
};

} // namespace platform
