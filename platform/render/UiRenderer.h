#pragma once
// UiRenderer: the 2D pass. It draws the UI toolkit's state (UISystem's draw
// items, in screen pixels with the origin at the bottom-left) over the scene
// with Dear ImGui draw lists, and owns the ImGui context that debug tools
// draw into during the frame's GUI pass.
//
// What it draws, back to front as the UI system lists them:
//   - images: the sprite (SpriteLibrary) stretched over the rectangle, or a
//     plain rectangle when the sprite is empty or unknown; sprites with a
//     nine-slice border keep their corners. Colour times the clips' alpha.
//     Filled images show DrawFillAmount of the rectangle: Horizontal (origin
//     0 from the left, 1 from the right), Vertical (0 from the bottom, 1 from
//     the top) or Radial360 (clockwise, origin 0 from the top, 1 from the bottom);
//   - texts: UTF-8 in the font size and colour, wrapped at the rectangle's
//     width (at spaces, or between Chinese characters), aligned left, centre
//     or right, centred vertically; light texts get a dark outline;
//   - a Button's own image is drawn darker while the pointer is held over it
//     (the press feedback; the UI system's hit test decides what is under it).
//
// Lifecycle (GL context current for every call but the constructor):
//   Init (ImGui context, GL backend, font atlas; once) -> per frame: Draw
//   (the UI pass), BeginGuiFrame, the GUI pass's ImGui calls, EndGuiFrame
//   -> Shutdown (frees the GL objects and the ImGui context). The destructor
//   calls Shutdown only if Init succeeded and Shutdown was not called.
// Main thread only; one UiRenderer at a time (ImGui's context is global).

#include "platform/ui/UIDrawItem.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class World;

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Creates the ImGui context and its GL backend and loads the font
    /// (a missing font gives one warning line and the built-in one). False
    /// with `error` set when the GL backend cannot start. A second call is a no-op.
    [[nodiscard]] bool Init(const std::filesystem::path& fontFile, std::string& error);
    bool Ready() const;
    void Shutdown();
    /// True when the TrueType font was read (false: the built-in font).
    bool HasTrueTypeFont() const;

    /// The UI pass: the world's UI draw items.
    void Draw(World& world, int pixelWidth, int pixelHeight);
    /// Draws these items into the bound framebuffer.
    void DrawItems(const std::vector<UIDrawItem>& items, int pixelWidth, int pixelHeight);

    /// Bakes the glyphs of `utf8` at the next UI pass, before any text shows them.
    void RequireGlyphs(std::string_view utf8);

    /// Called at the start of each ImGui frame to feed the platform side
    /// (window size, mouse, keys); without one the display is the last UI pass's size.
    void SetPlatformNewFrame(std::function<void()> hook) { platformNewFrame_ = std::move(hook); }
    /// Begins the ImGui frame for the GUI pass unless one is begun already.
    void BeginGuiFrame();
    /// Ends the ImGui frame, if one is begun, and draws what was drawn into it
    /// over the target of the last UI pass (the window's framebuffer, or the
    /// offscreen one of a fixed size, laid out at that size).
    void EndGuiFrame();
    bool InGuiFrame() const { return inGuiFrame_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::function<void()> platformNewFrame_;
    bool inGuiFrame_ = false;
};

} // namespace platform
