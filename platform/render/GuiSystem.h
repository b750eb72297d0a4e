#pragma once
// GuiSystem: puts the 2D pass into a world's frame. It owns the UiRenderer,
// registers its UI pass with the world's RenderSystem (so the UI is drawn
// over the scene, in the target the scene went to), and frames Dear ImGui
// around the world's GUI pass:
//   - the ImGui frame begins right after the UI pass (or, when the scene was
//     not drawn, at this system's Gui hook), so every Gui hook may call ImGui;
//   - at EndFrame it ends, and what was drawn into it goes over the window;
//   - when a scene has loaded, the glyphs of all its texts (hidden screens
//     included) are baked at the next UI pass, so no screen hitches later.
// Lifecycle: Install before the first frame; Init with the window's GL
// context current; Shutdown before the context goes (the destructor does it
// too, which needs the context still current). A world without an initialised
// GuiSystem draws no UI. Main thread only.

#include "platform/core/FrameSystem.h"
#include "platform/render/UiRenderer.h"

#include <filesystem>
#include <string>

namespace platform {

class GuiSystem final : public FrameSystem {
public:
    /// The world's GUI system, added if missing.
    static GuiSystem& Install(World& world);

    /// Starts the UI renderer with `fontFile` and hooks its pass into the
    /// world's RenderSystem (installed if missing). False with `error` set when
    /// the GL side cannot start; then nothing is hooked.
    [[nodiscard]] bool Init(World& world, const std::filesystem::path& fontFile, std::string& error);
    /// Unhooks the UI pass and frees the renderer's GL objects.
    void Shutdown(World& world);

    UiRenderer& Ui() { return ui_; }

    /// Notes every text of the loaded scene, shown or not, so their glyphs are
    /// baked once now rather than when each screen first shows.
    void OnSceneLoaded(World& world, const std::string& sceneName) override;
    void Gui(World& world) override;
    void EndFrame(World& world) override;

private:
    UiRenderer ui_;
};

} // namespace platform
