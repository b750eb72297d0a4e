#pragma once
// RunReport: the JSON document a scripted (or any reported) run writes at exit.
//
// Fields, in this order:
//   "frames"    frames run
//   "gameTime"  the game clock at exit, seconds
//   "scene"     the loaded scene's name
//   "headless"  whether the run had no window
//   "errors"    the script's error lines ("FILE:LINE: ...: message")
//   "log"       every log line of the run: {"level": "info"|"error", "text": ...}
//   "panels"    every object with a Canvas or a Panel, by hierarchy path:
//               {"active": its own active flag, "visible": active in the hierarchy}
//   "buttons"   every button by path: {"visible", "interactable", "clicks"}
//   "texts"     every text label by path: its text
//   "images"    every image by path: its fill amount as set (not clamped)
//   "joystick"  the first joystick: {"visible", "pressed", "x", "y"} (deflection), or null
//   "settings"  the whole settings store: key -> value (number or string)
// then one field per contributor, in the order added. Later subsystems add
// what they want checked with AddContributor; a contributor that names a
// field already present is refused with an error line.
//
// Paths are ObjectPath's (UISystem.h): names from the root down, where
// siblings that share a name are kept apart by an index suffix, so every entry
// of a list made from one template is there: "Canvas/Guns/GunItem(Clone)",
// "Canvas/Guns/GunItem(Clone)#2", "Canvas/Guns/GunItem(Clone)#3" (the first
// keeps its bare name; `press` takes the same paths).

#include "platform/core/Log.h"
#include "platform/settings/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace platform {

class World;

class RunReport {
public:
    using Contributor = std::function<nlohmann::ordered_json(World&)>;
    using SettingsSource = std::function<std::vector<SettingsStore::Entry>()>;

    /// Adds a field computed at exit. False (and an error line) when the field is taken.
    bool AddContributor(const std::string& field, Contributor contributor);
    /// Where the "settings" field comes from (the app passes the settings store's List()).
    void SetSettingsSource(SettingsSource source) { settings_ = std::move(source); }

    /// The whole document.
    nlohmann::ordered_json Build(World& world, bool headless, const std::vector<std::string>& errors,
                                 const std::vector<LogLine>& log) const;
    /// Writes a document to `path` through a temporary file renamed over it, so a
    /// reader never sees half a report. False with `error` set on failure.
    [[nodiscard]] static bool Write(const std::string& path, const nlohmann::ordered_json& document,
                                    std::string& error);

    /// The settings entries as report values (ints and floats as numbers, strings as strings).
    static nlohmann::ordered_json SettingsJson(const std::vector<SettingsStore::Entry>& entries);

private:
    std::vector<std::pair<std::string, Contributor>> contributors_;
    SettingsSource settings_;
};

} // namespace platform
