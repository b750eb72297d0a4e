#pragma once
// ContentReader: a checked reader over one JSON object of a content file
// (one component's fields, or one nested record).
//
// Every content file starts the same way: ReadContentFile (or
// ParseContentText for text already read) refuses a file larger than
// kMaxContentBytes, nested deeper than kMaxJsonDepth, not JSON or not one
// JSON object, each with one error line "FILE: (root): message", and gives
// the document to read.
//
// Every read names its field; a field that is present but of the wrong kind,
// or required and missing, or outside the range the field allows, logs one
// error line "FILE: FIELD: message" (FILE relative to ASSETS, FIELD a dotted
// path such as "Town/House.Build.State[1].Health") and leaves the target as it
// was, so a loader goes on with what it could read. After a component reader
// has run, every field it did not read is reported as "unknown field" (a typo
// never passes silently).
//
// Optional reads keep the target's current value when the field is absent, so
// a reader written as `r.Float("speed", c.speed)` also serves to merge the
// overrides of a template instance into the copied component. While merging,
// required fields count as optional.
//
// A scene file (a template, a level, a screen) has a world and a root object
// that its references start from. A file of plain records (the weapon
// catalogue, the level list, an animator controller) has neither: a reference
// in it is an error line.
//
// References are strings:
//   ""            the root of the file the field is written in
//   "Body/ArmL"   a descendant of that root, by names
//   "@NAME"       a template (ContentTemplate(world, NAME)), object references only
// A component reference ("Ref") is the first component of the field's type on
// the object the path names. Component references are resolved when the whole
// file has been built (so a reference may name a component added later in the
// file); the target field must stay where it is until then: a component field,
// or an element of a vector sized by Records().

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Color.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class World;
}

namespace giants {

/// Whether a field must be present.
enum class Need { Optional, Required };

/// The largest content file read: a larger one is refused whole (one error line).
inline constexpr std::size_t kMaxContentBytes = std::size_t{4} << 20;
/// How far from the origin a position may lie, and how large a size or scale may be, in units.
inline constexpr float kMaxContentUnits = 1.0e5f;

/// The values a number field accepts; one outside them is one error line and
/// the field keeps its value.
struct Bounds {
    float min;
    float max;
    bool aboveMin; ///< the value must be above `min` (not equal to it)

    /// Positions and centres: -kMaxContentUnits to kMaxContentUnits.
    static constexpr Bounds Coordinate() { return {-kMaxContentUnits, kMaxContentUnits, false}; }
    /// Scales, sizes and radii of solid shapes: above 0, at most kMaxContentUnits.
    static constexpr Bounds Extent() { return {0.0f, kMaxContentUnits, true}; }
    /// Lengths that may be 0: 0 to kMaxContentUnits.
    static constexpr Bounds Length() { return {0.0f, kMaxContentUnits, false}; }
    bool Contains(float v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
    /// "from -100000 to 100000", "above 0 and at most 100000".
    std::string Describe() const;
};

/// The state shared by every reader of one content file while it is built.
class ContentFile {
public:
    /// The template of a name ("@name" in a path), or null; the registry above gives it.
    using TemplateLookup = platform::SceneObject* (*)(platform::World&, std::string_view name);

    /// A file of plain records: no world, no objects; a reference in it is an error.
    /// `file` relative to ASSETS ("game/weapons.json").
    explicit ContentFile(std::string file);
    /// A scene file: `file` relative to ASSETS ("game/levels/level0.json"); `root` the
    /// file's root object; `templates` answers "@name" paths (none: every such path is an error).
    ContentFile(platform::World& world, std::string file, platform::SceneObject& root,
                TemplateLookup templates = nullptr);
    /// The template named `name`, or null (also when the file has no lookup).
    platform::SceneObject* Template(std::string_view name) const {
        return templates_ && world_ ? templates_(*world_, name) : nullptr;
    }
    /// The world a scene file is built in; null for a file of plain records.
    platform::World* World() const { return world_; }
    /// The root object of a scene file; null for a file of plain records.
    platform::SceneObject* Root() const { return root_; }
    const std::string& File() const { return file_; }
    /// Logs "FILE: FIELD: message" as an error line ("(root)" for an empty field); counts it.
    void Error(std::string_view field, std::string_view message);
    int ErrorCount() const { return errors_; }
    /// A quiet file counts its errors without logging them (a template built
    /// again for another instance: its lines were logged the first time).
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    /// Queues a fix-up that runs once the whole file is built.
    void Defer(std::function<void()> fixup) { fixups_.push_back(std::move(fixup)); }
    /// Runs the queued fix-ups (the loader calls it once).
    void RunFixups();

private:
    platform::World* world_ = nullptr;
    std::string file_;
    platform::SceneObject* root_ = nullptr;
    TemplateLookup templates_ = nullptr;
    int errors_ = 0;
    bool quiet_ = false;
    std::vector<std::function<void()>> fixups_;
};

/// The JSON object of a content file's text; nullopt with one error line
/// "FILE: (root): message" when the text is larger than kMaxContentBytes,
/// nests deeper than kMaxJsonDepth, is not JSON or is not an object.
std::optional<nlohmann::json> ParseContentText(const std::string& file, std::string_view text);
/// The same for the file ASSETS/FILE (`file` relative to ASSETS, "game/weapons.json");
/// a file that cannot be read is "missing file". Reads no more than the cap allows.
std::optional<nlohmann::json> ReadContentFile(const std::string& file);

class ContentReader {
public:
    /// Reads `object` (a JSON object) whose fields are named below `fieldPath`.
    ContentReader(ContentFile& file, const nlohmann::json& object, std::string fieldPath,
                  bool merging = false);

    // --- Plain values: true when the field was present and read -------------
    bool Float(std::string_view key, float& out, Need need = Need::Optional);
    bool Int(std::string_view key, int& out, Need need = Need::Optional);
    bool Bool(std::string_view key, bool& out, Need need = Need::Optional);
    bool String(std::string_view key, std::string& out, Need need = Need::Optional);
    /// [x, y].
    bool Vec2(std::string_view key, platform::Vec2& out, Need need = Need::Optional);
    /// A number within `bounds`.
    bool Float(std::string_view key, float& out, Bounds bounds, Need need = Need::Optional);
    /// [x, y, z].
    bool Vec3(std::string_view key, platform::Vec3& out, Need need = Need::Optional);
    /// [x, y, z], each within `bounds` (a position, a size, a scale).
    bool Vec3(std::string_view key, platform::Vec3& out, Bounds bounds, Need need = Need::Optional);
    /// [r, g, b] or [r, g, b, a], each 0..1.
    bool Color(std::string_view key, platform::Color& out, Need need = Need::Optional);
    bool Color(std::string_view key, platform::Vec4& out, Need need = Need::Optional);
    /// Euler degrees [x, y, z] as a rotation.
    bool Euler(std::string_view key, platform::Quat& out, Need need = Need::Optional);
    bool Floats(std::string_view key, std::vector<float>& out, Need need = Need::Optional);
    bool Ints(std::string_view key, std::vector<int>& out, Need need = Need::Optional);
    bool Strings(std::string_view key, std::vector<std::string>& out, Need need = Need::Optional);
    /// A string that must be one of `names`; stores the matching value.
    template <class E>
    bool Enum(std::string_view key, E& out, std::initializer_list<std::pair<const char*, E>> names,
              Need need = Need::Optional) {
        std::string text;
        if (!String(key, text, need)) return false;
        for (const auto& [name, value] : names)
            if (text == name) {
                out = value;
                return true;
            }
        std::string allowed;
        for (const auto& [name, value] : names)
            allowed += (allowed.empty() ? "" : ", ") + std::string(name);
        Error(key, "\"" + text + "\" is not one of " + allowed);
        return false;
    }

    // --- References ------------------------------------------------------------
    /// An object by path, or a template by "@NAME". Resolved at once.
    bool Object(std::string_view key, platform::ObjectRef& out, Need need = Need::Optional);
    bool Objects(std::string_view key, std::vector<platform::ObjectRef>& out, Need need = Need::Optional);
    /// The component of type T on the object a path names (resolved once the file is built).
    template <class T>
    bool Ref(std::string_view key, platform::Ref<T>& out, Need need = Need::Optional) {
        std::string path;
        if (!String(key, path, need)) return false;
        const std::string field = FieldName(key);
        ContentFile* file = file_;
        platform::Ref<T>* target = &out;
        file_->Defer([file, target, path, field] {
            platform::SceneObject* o = ResolvePath(*file, path, field);
            if (!o) return;
            T* c = o->GetComponent<T>();
            if (!c) {
                file->Error(field, "\"" + path + "\" has no component of the field's type");
                return;
            }
            *target = platform::Ref<T>(c);
        });
        return true;
    }
    /// A list of component references; the list is replaced (sized now, filled once the file is built).
    template <class T>
    bool Refs(std::string_view key, std::vector<platform::Ref<T>>& out, Need need = Need::Optional) {
        std::vector<std::string> paths;
        if (!Strings(key, paths, need)) return false;
        out.assign(paths.size(), platform::Ref<T>());
        const std::string field = FieldName(key);
        ContentFile* file = file_;
        std::vector<platform::Ref<T>>* target = &out;
        file_->Defer([file, target, paths, field] {
            std::vector<platform::Ref<T>> found;
            for (size_t i = 0; i < paths.size(); ++i) {
                const std::string f = field + "[" + std::to_string(i) + "]";
                platform::SceneObject* o = ResolvePath(*file, paths[i], f);
                if (!o) continue;
                T* c = o->GetComponent<T>();
                if (!c) {
                    file->Error(f, "\"" + paths[i] + "\" has no component of the field's type");
                    continue;
                }
                found.emplace_back(c);
            }
            *target = std::move(found);
        });
        return true;
    }

    // --- Nested records ----------------------------------------------------------
    /// A nested object, read by `fill`.
    bool Record(std::string_view key, const std::function<void(ContentReader&)>& fill,
                Need need = Need::Optional);
    /// An array of objects, each read by `fill` (its unknown fields reported after it).
    bool Each(std::string_view key, const std::function<void(ContentReader&)>& fill,
              Need need = Need::Optional);
    /// An array of objects: `out` is resized to the array's length first, then
    /// each element is filled by `fill` (so references into elements stay put).
    template <class T>
    bool Records(std::string_view key, std::vector<T>& out,
                 const std::function<void(ContentReader&, T&)>& fill, Need need = Need::Optional) {
        const nlohmann::json* array = Take(key, need, "an array of objects", &nlohmann::json::is_array);
        if (!array) return false;
        out.clear();
        out.resize(array->size());
        for (size_t i = 0; i < array->size(); ++i) {
            const std::string f = FieldName(key) + "[" + std::to_string(i) + "]";
            if (!(*array)[i].is_object()) {
                file_->Error(f, "expected an object");
                continue;
            }
            ContentReader sub(*file_, (*array)[i], f, merging_);
            fill(sub, out[i]);
            sub.ReportUnread();
        }
        return true;
    }

    // --- Misc ------------------------------------------------------------------
    /// True when the field is present.
    bool Has(std::string_view key) const;
    /// The raw JSON of a field (marks it read), or null.
    const nlohmann::json* Raw(std::string_view key);
    /// Logs an error about a field of this object.
    void Error(std::string_view key, std::string_view message);
    /// The dotted path of a field of this object.
    std::string FieldName(std::string_view key) const;
    const std::string& Path() const { return path_; }
    ContentFile& File() const { return *file_; }
    bool Merging() const { return merging_; }
    /// Marks a field as read without reading it (fields the loader itself handles).
    void Skip(std::string_view key);
    /// Marks every field as read: a record given up whole (its type unknown,
    /// what it names missing) reports nothing more.
    void SkipRest();
    /// Logs "unknown field" for every field nothing read, once (the fields
    /// count as read afterwards, so a second call logs nothing).
    void ReportUnread();

    /// The object a reference path names (null with one error line).
    static platform::SceneObject* ResolvePath(ContentFile& file, const std::string& path,
                                              const std::string& field);

private:
    /// The field if present with the right kind; logs and returns null otherwise.
    const nlohmann::json* Take(std::string_view key, Need need, const char* expected,
                               bool (nlohmann::json::*isKind)() const noexcept);

    ContentFile* file_;
    const nlohmann::json* object_;
    std::string path_;
    bool merging_;
    std::set<std::string, std::less<>> read_;
};

} // namespace giants
