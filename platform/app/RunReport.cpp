/*
 * Gathers the end state of a run into one JSON document and puts that document on disk. Build
 * fills its own fields first, walking the world's objects once for the interface parts, and then
 * calls the contributors that AddContributor stored earlier. The ordered JSON type keeps insertion
 * order, so the order of assignments in Build is the order in the file. Write knows nothing of the
 * world: it takes a finished document and hands failures back as text for the caller to log.
 */
#include "platform/app/RunReport.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

// Must list each key that Build assigns itself. A key absent here could be taken by a contributor,
// and Build would then overwrite its own value with the contributor's.
const char* const kBuiltIn[] = {"frames", "gameTime", "scene", "headless", "errors",   "log",
                                "panels", "buttons",  "texts", "images",   "joystick", "settings"};

} // namespace

// Only stores the function; Build calls it later. An empty function is refused here because
// calling one in Build would throw.
bool RunReport::AddContributor(const std::string& field, Contributor contributor) {
    bool taken = false;
    for (const char* f : kBuiltIn)
        taken = taken || field == f;
    for (const auto& c : contributors_)
        taken = taken || c.first == field;
    if (taken || field.empty() || !contributor) {
        Log::Error("run report: the field \"" + field + "\" is already taken or invalid");
        return false;
    }
    contributors_.emplace_back(field, std::move(contributor));
    return true;
}

// The entry's type decides which of its value members is read. An empty list gives {} and not
// null, since the result starts as an object.
nlohmann::ordered_json RunReport::SettingsJson(const std::vector<SettingsStore::Entry>& entries) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& e : entries) {
        switch (e.type) {
        case SettingsStore::Type::Int:
            out[e.key] = e.intValue;
            break;
        case SettingsStore::Type::Float:
            out[e.key] = e.floatValue;
            break;
        case SettingsStore::Type::String:
            out[e.key] = e.stringValue;
            break;
        }
    }
    return out;
}

nlohmann::ordered_json RunReport::Build(World& world, bool headless, const std::vector<std::string>& errors,
                                        const std::vector<LogLine>& log) const {
    using json = nlohmann::ordered_json;
    json doc = json::object();
    doc["frames"] = world.Time().frameCount;
    doc["gameTime"] = world.Time().time;
    doc["scene"] = world.ActiveSceneName();
    doc["headless"] = headless;
    // Set to an array before the loop, so a run without errors reports [] instead of null.
    doc["errors"] = json::array();
    for (const auto& e : errors)
        doc["errors"].push_back(e);
    doc["log"] = json::array();
    for (const auto& l : log)
        doc["log"].push_back({{"level", l.level == LogLevel::Error ? "error" : "info"}, {"text", l.text}});

    json panels = json::object(), buttons = json::object(), texts = json::object(), images = json::object();
    json joystick = nullptr;
    // Worked out once for the whole world, since telling same-named siblings apart needs more than
    // the one object. An object not in the map falls back to its own ObjectPath.
    const auto paths = ObjectPaths(world);
    for (SceneObject* o : world.Objects()) {
        const auto found = paths.find(o);
        const std::string path = found != paths.end() ? found->second : ObjectPath(*o);
        if (o->GetComponent<Canvas>() || o->GetComponent<Panel>())
            panels[path] = {{"active", o->ActiveSelf()}, {"visible", o->ActiveInHierarchy()}};
        if (const Button* b = o->GetComponent<Button>())
            buttons[path] = {{"visible", b->IsActiveAndEnabled()},
                             {"interactable", b->interactable},
                             {"clicks", b->ClickCount()}};
        if (const Text* t = o->GetComponent<Text>()) texts[path] = t->text;
        if (const Image* i = o->GetComponent<Image>()) images[path] = i->FillAmount();
        // Null doubles as "none found yet", so later joysticks are ignored once the first has
        // filled the value.
        if (const Joystick* j = o->GetComponent<Joystick>(); j && joystick.is_null()) {
            const Vec2 d = j->Deflection();
            joystick = {
                {"visible", j->IsActiveAndEnabled()}, {"pressed", j->IsPressed()}, {"x", d.x}, {"y", d.y}};
        }
    }
    doc["panels"] = std::move(panels);
    doc["buttons"] = std::move(buttons);
    doc["texts"] = std::move(texts);
    doc["images"] = std::move(images);
    doc["joystick"] = std::move(joystick);
    // Without a settings source the field is still present, as an empty object.
    doc["settings"] = settings_ ? SettingsJson(settings_()) : json::object();
    // Contributors get the world after the walk above, so a change one of them makes does not show
    // in the fields already gathered.
    for (const auto& [field, contributor] : contributors_)
        doc[field] = contributor(world);
    return doc;
}

bool RunReport::Write(const std::string& path, const nlohmann::ordered_json& document, std::string& error) {
    namespace fs = std::filesystem;
    std::string text;
    try {
        // Invalid UTF-8 in a log line or label is replaced, not a reason to lose the report.
        text = document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    } catch (const std::exception& e) {
        error = std::string("cannot encode the report: ") + e.what();
        return false;
    }
    std::error_code ec;
    const fs::path target(path);
    // A failure here is not reported by itself; it surfaces when the temporary file below cannot
    // be opened.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const fs::path temp = target.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write the report to " + temp.string();
            return false;
        }
        out << text;
        // Buffered text may fail only when it is flushed, so the stream is checked again after
        // this.
        out.flush();
        if (!out) {
            error = "cannot write the report to " + temp.string();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        // The message is built before the temporary file is removed, because that removal
        // overwrites ec.
        error = "cannot move the report to " + path + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace platform
