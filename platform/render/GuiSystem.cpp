/*
 * Ties the UI renderer to the world's frame: the pass hooked by Init draws the UI and then opens
 * the ImGui frame, Gui opens it if that pass did not run, and EndFrame closes it.
 */
#include "platform/render/GuiSystem.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Text.h"

namespace platform {

GuiSystem& GuiSystem::Install(World& world) {
    return world.GetOrAddSystem<GuiSystem>();
}

bool GuiSystem::Init(World& world, const std::filesystem::path& fontFile, std::string& error) {
    if (!ui_.Init(fontFile, error)) return false;
    // The callback captures `this`, so it must not outlive this system.
    RenderSystem::Install(world).SetUiPass([this](World& w, int width, int height) {
        ui_.Draw(w, width, height);
        ui_.BeginGuiFrame();
    });
    return true;
}

void GuiSystem::Shutdown(World& world) {
    // Unhooked before ui_ shuts down, so no later pass draws through a stopped renderer.
    if (RenderSystem* render = world.GetSystem<RenderSystem>()) render->SetUiPass({});
    ui_.Shutdown();
}

void GuiSystem::OnSceneLoaded(World& world, const std::string& sceneName) {
    (void)sceneName;
    if (!ui_.Ready()) return;
    for (SceneObject* o : world.Objects())
        for (Text* t : o->GetComponents<Text>())
            ui_.RequireGlyphs(t->text);
}

void GuiSystem::Gui(World& world) {
    (void)world;
    ui_.BeginGuiFrame(); // a no-op when the UI pass began it
}

void GuiSystem::EndFrame(World& world) {
    (void)world;
    ui_.EndGuiFrame();
}

} // namespace platform
