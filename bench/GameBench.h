#pragma once
// What the game's benchmarks share: a private data directory with its own
// settings store, and a tap on a named control as a person's finger would
// make it (press and release at the control's centre, one frame each).

#include "platform/core/Paths.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace game_bench {

inline constexpr float kFrame = 1.0f / 60.0f;

/// A private data directory and settings store for one benchmark, removed afterwards.
struct Sandbox {
    explicit Sandbox(const std::string& name) {
        dir = std::filesystem::temp_directory_path() /
              ("giants-bench-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        platform::Paths::SetDataDir(dir);
        platform::SettingsStore::SetCurrent(
            std::make_unique<platform::SettingsStore>(dir / "settings.sqlite"));
    }
    ~Sandbox() {
        platform::SettingsStore::SetCurrent(nullptr);
        std::filesystem::remove_all(dir);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    std::filesystem::path dir;
};

/// Taps a visible control by name; false when it is not there.
inline bool Press(platform::World& world, const char* name) {
    platform::UISystem* ui = world.GetSystem<platform::UISystem>();
    platform::Button* button = ui ? ui->FindButton(world, name).button : nullptr;
    const platform::RectTransform* rect =
        button ? button->Object().GetComponent<platform::RectTransform>() : nullptr;
    if (!rect) return false;
    const platform::Vec2 at = rect->ScreenRect().Center();
    platform::InputSystem::Install(world).Queue(platform::InputEvent::Down(at));
    world.Frame(kFrame);
    platform::InputSystem::Install(world).Queue(platform::InputEvent::Up(at));
    world.Frame(kFrame);
    return true;
}

/// Steps frames until a control can be pressed and presses it (bounded).
inline void PressWhenShown(platform::World& world, const char* name) {
    for (int i = 0; i < 2000; ++i) {
        if (Press(world, name)) return;
        world.Frame(kFrame);
    }
}

} // namespace game_bench
