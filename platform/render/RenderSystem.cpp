#include "platform/render/RenderSystem.h"

#include "platform/core/World.h"
#include "platform/render/Screen.h"

namespace platform {

struct RenderSystem::Impl {
    UiPass ui;
    RenderStats stats;
    int targetWidth = 0;
    int targetHeight = 0;
};

RenderSystem::RenderSystem() : impl_(std::make_unique<Impl>()) {}
RenderSystem::~RenderSystem() = default;

RenderSystem& RenderSystem::Install(World& world) {
    return world.GetOrAddSystem<RenderSystem>();
}

bool RenderSystem::Init(std::string& error) {
    error = "the renderer is not built yet";
    return false;
}

bool RenderSystem::Ready() const {
    return false;
}

void RenderSystem::Shutdown() {}

void RenderSystem::SetUiPass(UiPass pass) {
    impl_->ui = std::move(pass);
}

void RenderSystem::SetTargetSize(int width, int height) {
    if (width <= 0 || height <= 0) width = height = 0;
    impl_->targetWidth = width;
    impl_->targetHeight = height;
}

int RenderSystem::TargetWidth() const {
    return impl_->targetWidth > 0 ? impl_->targetWidth : Screen::Width();
}
int RenderSystem::TargetHeight() const {
    return impl_->targetHeight > 0 ? impl_->targetHeight : Screen::Height();
}

bool RenderSystem::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
    rgba.clear();
    width = height = 0;
    return false;
}

std::string RenderSystem::RendererName() const {
    return "?";
}

const RenderStats& RenderSystem::LastStats() const {
    return impl_->stats;
}

void RenderSystem::Render(World& world) {
    (void)world;
}

} // namespace platform
