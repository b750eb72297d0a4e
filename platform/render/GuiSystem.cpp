#include "platform/render/GuiSystem.h"

#include "platform/core/World.h"
#include "platform/render/RenderSystem.h"

namespace platform {

GuiSystem& GuiSystem::Install(World& world) {
    return world.GetOrAddSystem<GuiSystem>();
}

bool GuiSystem::Init(World& world, const std::filesystem::path& fontFile, std::string& error) {
    if (!ui_.Init(fontFile, error)) return false;
    RenderSystem::Install(world).SetUiPass([this](World& w, int width, int height) {
        ui_.Draw(w, width, height);
        ui_.BeginGuiFrame();
    });
    return true;
}

void GuiSystem::Shutdown(World& world) {
    if (RenderSystem* render = world.GetSystem<RenderSystem>()) render->SetUiPass({});
    ui_.Shutdown();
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
