/*
 * Ties one SDL window to the render and GUI systems of a World and remembers where that window
 * sits on the desktop. Open builds the window first, because both systems start in its context,
 * and Close takes things apart in reverse. Pump and BeginFrame note the InputSystem, which the
 * event filter set up in Open needs to hand events to the controls. Window places travel as text:
 * read from the settings in Open, compared after each successful Pump, and written back once they
 * settle.
 */
#include "platform/app/AppWindow.h"

#include "platform/app/SdlWindow.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/GuiSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/settings/SettingsStore.h"

#include <chrono>

namespace platform {

AppWindow::AppWindow(World& world, DesktopControls& controls) : world_(world), controls_(controls) {}

AppWindow::~AppWindow() {
    Close();
}

namespace {

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// A window that keeps its new place this long has been put there (not dragged through it).
constexpr double kPlacementSettleSeconds = 0.5;

} // namespace

bool AppWindow::Open(const Options& options, std::string& error) {
    window_ = std::make_unique<SdlWindow>();
    SdlWindow::Placement placement;
    // A fixed size empties the key, which turns off the writing in KeepPlacement as well as the
    // reading here.
    placementKey_ = options.fixedSize ? std::string() : options.placementKey;
    if (!placementKey_.empty()) {
        placement.onDesktop = true;
        storedPlacement_ = Settings().GetString(placementKey_);
        placement.stored = WindowPlacement::Parse(storedPlacement_);
    }
    if (!window_->Open(options.title, options.width, options.height, error, placement)) {
        window_.reset();
        return false;
    }
    // Counts the stored place as already seen, so nothing is written until the window reports a
    // different one.
    seenPlacement_ = storedPlacement_;
    // Systems join before the first frame; the context is current from here on.
    RenderSystem& render = RenderSystem::Install(world_);
    GuiSystem& gui = GuiSystem::Install(world_);
    if (options.fixedSize) {
        window_->SetFixedSize(options.width, options.height);
        render.SetTargetSize(options.width, options.height);
    }
    std::string why;
    renderReady_ = render.Init(why);
    if (!renderReady_)
        Log::Error(options.title + ": the renderer cannot start (" + why + "); the scene is not drawn");
    const std::filesystem::path font =
        options.fontFile.empty() ? FontAtlas::kDefaultFontFile : options.fontFile;
    uiReady_ = gui.Init(world_, font, why);
    if (!uiReady_) {
        Log::Error(options.title + ": the UI cannot be drawn (" + why + ")");
    } else {
        window_->AttachGui();
        // The callback holds a plain pointer, so it must not run after window_ is reset; Close
        // shuts the GuiSystem down before that.
        SdlWindow* w = window_.get();
        gui.Ui().SetPlatformNewFrame([w] { w->GuiNewFrame(); });
    }
    // Until the first Pump or BeginFrame input_ is null, and the filter answers true without
    // asking the controls.
    window_->SetEventFilter([this](const InputEvent& e) { return !input_ || controls_.Filter(e, *input_); });
    return true;
}

std::string AppWindow::Describe() const {
    if (!window_) return "no window";
    const RenderSystem* render = world_.GetSystem<RenderSystem>();
    return window_->Driver() + ", " + (render ? render->RendererName() : std::string("?"));
}

bool AppWindow::Pump(InputSystem& input, const std::function<void(bool)>& onPause) {
    input_ = &input;
    if (!window_ || !window_->Pump(input, onPause)) return false;
    KeepPlacement(false);
    return true;
}

void AppWindow::KeepPlacement(bool now) {
    if (placementKey_.empty() || !window_) return;
    // In any other window state the last windowed place stays in seenPlacement_ and can still be
    // stored below.
    if (window_->Windowed()) {
        const std::string place = WindowPlacement::Format(window_->Rect());
        if (place != seenPlacement_) {
            seenPlacement_ = place;
            seenSince_ = SteadySeconds();
        }
    }
    if (seenPlacement_ == storedPlacement_ || seenPlacement_.empty()) return;
    // Each new place restarts the wait: moves seen at 10.0 s and 10.3 s lead to one write, at 10.8
    // s or later.
    if (!now && SteadySeconds() - seenSince_ < kPlacementSettleSeconds) return;
    Settings().SetString(placementKey_, seenPlacement_);
    storedPlacement_ = seenPlacement_;
}

void AppWindow::BeginFrame(InputSystem& input) {
    input_ = &input;
    controls_.BeforeFrame(input);
    // No clear of the window's own: the render system clears its target even when its shaders failed.
}

double AppWindow::Present() {
    if (!window_) return 0.0;
    const auto start = std::chrono::steady_clock::now();
    window_->Present();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns at once when no window is open, so an explicit Close followed by the destructor is fine.
// The place is stored first, while the window can still report it.
void AppWindow::Close() {
    if (!window_) return;
    KeepPlacement(true);
    window_->DetachGui();
    if (GuiSystem* gui = world_.GetSystem<GuiSystem>()) gui->Shutdown(world_);
    if (RenderSystem* render = world_.GetSystem<RenderSystem>()) render->Shutdown();
    window_.reset();
    renderReady_ = uiReady_ = false;
    input_ = nullptr;
}

bool AppWindow::Fullscreen() const {
    return window_ && window_->Fullscreen();
}

bool AppWindow::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
    const RenderSystem* render = world_.GetSystem<RenderSystem>();
    return render && window_ && render->ReadPixels(rgba, width, height);
}

} // namespace platform
