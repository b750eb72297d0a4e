/*
 * Builds scene objects and animator controllers from JSON content files. ContentTemplate and
 * LoadContentFile check the name and go through LoadFile, which answers from a cache kept per
 * world or builds the file. BuildFile makes the object tree, then reads the components, and last
 * runs the deferred references; a node that names a template runs a nested BuildFile on itself.
 * Animator controllers take a separate path through BuildAnimator, with a cache shared by all
 * worlds behind a mutex. Readers must be registered before a file that names their type is built,
 * or the type is reported as unknown.
 */
#include "game/content/ContentRegistry.h"

#include "platform/core/FrameSystem.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

#include <map>
#include <mutex>
#include <optional>

namespace giants {

using nlohmann::json;

namespace {

// The map is created on the first call, so a registration made during static initialization finds
// it ready. std::less<> lets a string_view be looked up without making a string.
std::map<std::string, ComponentReaderFn, std::less<>>& ComponentReaders() {
    static std::map<std::string, ComponentReaderFn, std::less<>> readers;
    return readers;
}

std::map<std::string, BehaviourReaderFn, std::less<>>& BehaviourReaders() {
    static std::map<std::string, BehaviourReaderFn, std::less<>> readers;
    return readers;
}

/// The templates and parsed files of one world; dies with the world.
class ContentCache final : public platform::FrameSystem {
public:
    /// Loaded file templates by path relative to ASSETS/game (null: failed once).
    std::map<std::string, platform::ObjectRef, std::less<>> templates;
    // Files whose document could not be loaded; LoadFile gives null for them without another try.
    // Only the presence of a key counts, not the value.
    std::map<std::string, bool, std::less<>> failed;
    /// Parsed documents by path relative to ASSETS/game (nullopt: unreadable).
    std::map<std::string, std::optional<json>, std::less<>> documents;
    /// Files built at least once in this world (their error lines were logged).
    std::map<std::string, bool, std::less<>> built;
    /// Files being built right now (a template that contains itself is refused).
    std::vector<std::string> building;
};

// Creates the cache on first use, so callers need no set-up step for a new world.
ContentCache& CacheOf(platform::World& world) {
    return world.GetOrAddSystem<ContentCache>();
}

std::string AssetLabel(const std::string& relativePath) {
    return "game/" + relativePath;
}

/// The parsed document of a file under ASSETS/game, or null (one error line per world and file).
const json* Document(platform::World& world, const std::string& relativePath) {
    ContentCache& cache = CacheOf(world);
    auto it = cache.documents.find(relativePath);
    // An entry holding nullopt is a remembered failure: it gives null without reading the file or
    // logging again.
    if (it != cache.documents.end()) return it->second ? &*it->second : nullptr;
    // References into a std::map survive later insertions, so `slot` and the returned pointer stay
    // valid while templates loaded during a build add more documents.
    auto& slot = cache.documents[relativePath];
    slot = ReadContentFile(AssetLabel(relativePath));
    return slot ? &*slot : nullptr;
}

// A node whose components are still to be read. It only points at the JSON and the object, so the
// document must outlive the BuildFile call that fills and uses the list. `instance` is true when a
// template was built into the object.
struct PendingNode {
    const json* node;
    platform::SceneObject* object;
    std::string path;
    bool instance;
};

// Declared ahead because the calls form a ring: BuildFile calls BuildNode, which calls
// BuildTemplateInto, which calls BuildFile for the inner file.
void BuildFile(ContentFile& file, const json& root);

/// Builds the template file `relativePath` into `target` (as that file's root).
bool BuildTemplateInto(ContentFile& outer, const std::string& field, const std::string& name,
                       platform::SceneObject& target) {
    // Each instance is built afresh from the cached document, not copied from a finished template.
    // The whole inner file, with its components and fix-ups, is complete when this returns.
    const std::string rel = "templates/" + name + ".json";
    platform::World& world = *outer.World();
    ContentCache& cache = CacheOf(world);
    // `building` is the chain of files now open. If a.json contains b and b contains a, the chain
    // is a, b when a is asked for again, and the request is refused instead of recursing without
    // end.
    for (const auto& b : cache.building)
        if (b == rel) {
            outer.Error(field, "template \"" + name + "\" contains itself");
            return false;
        }
    const json* doc = Document(world, rel);
    if (!doc) {
        outer.Error(field, "no template \"" + name + "\"");
        return false;
    }
    cache.building.push_back(rel);
    // `target` becomes the inner file's root, so paths written in the template start at this
    // instance and not at the outer file's root.
    ContentFile inner(world, AssetLabel(rel), target, &ContentTemplate);
    // Must be read before the next line sets the mark. The first build of a file logs its errors
    // and later ones in the same world are quiet.
    inner.SetQuiet(cache.built.contains(rel));
    cache.built[rel] = true;
    BuildFile(inner, *doc);
    // Nested builds push and pop in pairs, so the last entry is this file again. The refusals
    // above return before the push and need no pop.
    CacheOf(world).building.pop_back();
    return true;
}

/// Reads a node's own keys onto `object` and makes its children; collects every node for the component pass.
void BuildNode(ContentFile& file, const json& node, platform::SceneObject& object, const std::string& path,
               bool isFileRoot, std::vector<PendingNode>& pending) {
    ContentReader r(file, node, path);
    bool instance = false;
    std::string templateName;
    // The template comes first, so the name, tag, layer and transform read below override what it
    // set on the object.
    if (r.String("template", templateName)) {
        if (isFileRoot) {
            // The node is still built from its other keys; only the template is ignored.
            r.Error("template", "a file's root cannot be a template instance");
        } else {
            instance = BuildTemplateInto(file, r.FieldName("template"), templateName, object);
        }
    }
    std::string name;
    if (r.String("name", name)) object.SetName(name);
    std::string tag;
    if (r.String("tag", tag)) object.SetTag(tag);
    // Starts from the object's current value, and the setter runs only when the field was read, so
    // an instance keeps the template's layer unless it names its own. The fields below follow the
    // same pattern.
    int layer = object.Layer();
    if (r.Int("layer", layer)) {
        if (layer < 0 || layer > 31)
            r.Error("layer", "must be 0 to 31");
        else
            object.SetLayer(layer);
    }
    bool active = object.ActiveSelf();
    if (r.Bool("active", active)) object.SetActive(active);
    platform::Vec3 v = object.LocalPosition();
    if (r.Vec3("position", v, Bounds::Coordinate())) object.SetLocalPosition(v);
    v = object.LocalEulerAngles();
    if (r.Vec3("euler", v)) object.SetLocalEulerAngles(v);
    v = object.LocalScale();
    if (r.Vec3("scale", v, Bounds::Extent())) object.SetLocalScale(v);
    // Marked as handled here because ReadComponents reads them in a later pass; otherwise
    // ReportUnread would call them unknown.
    r.Skip("components");
    r.Skip("children");
    // Queued before the children, so a parent's components are read before those of its
    // descendants. If the template could not be built, `instance` is false and the components'
    // required fields are enforced.
    pending.push_back({&node, &object, path, instance});
    if (const json* children = r.Raw("children")) {
        if (!children->is_array()) {
            r.Error("children", "expected an array of nodes");
        } else {
            for (size_t i = 0; i < children->size(); ++i) {
                const json& child = (*children)[i];
                const std::string at = r.FieldName("children") + "[" + std::to_string(i) + "]";
                if (!child.is_object()) {
                    file.Error(at, "expected a node object");
                    continue;
                }
                // The object is created with its final name where possible: its "name", else its
                // template's name, else "Object". {"template": "Tree"} gives "Tree", which also
                // goes into the path used in error lines.
                std::string childName = "Object";
                if (auto n = child.find("name"); n != child.end() && n->is_string())
                    childName = n->get<std::string>();
                else if (auto t = child.find("template"); t != child.end() && t->is_string())
                    childName = t->get<std::string>();
                platform::SceneObject& c = file.World()->CreateObject(childName, &object);
                // Leaves out the root's own name, as reference paths do: a Door in a House below
                // the root is "House/Door".
                const std::string childPath = isFileRoot ? childName : path + "/" + childName;
                // The recursion within one document is bounded by the nesting limit that
                // ParseContentText checks before parsing.
                BuildNode(file, child, c, childPath, false, pending);
            }
        }
    }
    r.ReportUnread();
}

/// Reads the "components" of one node; a template instance's entries merge into the copied root's.
void ReadComponents(ContentFile& file, const PendingNode& p) {
    auto it = p.node->find("components");
    if (it == p.node->end()) return;
    const std::string base = p.path.empty() ? std::string() : p.path;
    if (!it->is_array()) {
        file.Error(base.empty() ? "components" : base + ".components", "expected an array of components");
        return;
    }
    for (size_t i = 0; i < it->size(); ++i) {
        const json& entry = (*it)[i];
        // Errors about the entry itself name it by index, such as "House.components[2]", because
        // its type is not yet known to be valid.
        const std::string at = (base.empty() ? "" : base + ".") + "components[" + std::to_string(i) + "]";
        if (!entry.is_object()) {
            file.Error(at, "expected a component object");
            continue;
        }
        auto type = entry.find("type");
        if (type == entry.end() || !type->is_string()) {
            file.Error(at + ".type", "missing (required)");
            continue;
        }
        const std::string typeName = type->get<std::string>();
        auto& readers = ComponentReaders();
        auto reader = readers.find(typeName);
        if (reader == readers.end()) {
            file.Error(at + ".type", "unknown component type \"" + typeName + "\"");
            continue;
        }
        // From here on the type name replaces the index, giving paths such as
        // "House.WeaponGun.Force". For a template instance the reader merges: absent required
        // fields are not errors.
        ContentReader r(file, entry, (base.empty() ? "" : base + ".") + typeName, p.instance);
        r.Skip("type");
        // The registered reader finds or adds the component on the object and fills it. The fields
        // it did not ask for are reported right after.
        reader->second(*p.object, r);
        r.ReportUnread();
    }
}

// The order of the passes matters. Object references are resolved while components are read, so
// every object must exist by then; component references wait for the fix-ups, when every component
// exists. Template instances are finished during the first pass, so the second can merge an
// instance's entries into components that are already there.
void BuildFile(ContentFile& file, const json& root) {
    std::vector<PendingNode> pending;
    BuildNode(file, root, *file.Root(), "", true, pending);
    for (const PendingNode& p : pending)
        ReadComponents(file, p);
    file.RunFixups();
}

platform::SceneObject* LoadFile(platform::World& world, const std::string& relativePath,
                                const std::string& templateName) {
    ContentCache& cache = CacheOf(world);
    if (auto it = cache.templates.find(relativePath); it != cache.templates.end())
        if (platform::SceneObject* t = it->second.Get()) return t;
    if (cache.failed.contains(relativePath)) return nullptr;
    const json* doc = Document(world, relativePath);
    if (!doc) {
        cache.failed[relativePath] = true;
        return nullptr;
    }
    // Reached when the file is being built as an instance by BuildTemplateInto, which adds nothing
    // to `templates`, and a reference inside it asks for the same file by "@NAME".
    for (const auto& b : cache.building)
        if (b == relativePath) {
            platform::Log::Error(AssetLabel(relativePath) + ": (root): the file refers to itself");
            return nullptr;
        }
    platform::SceneObject& root = world.CreateTemplate(templateName);
    // Cached before it is built, so a reference to itself ("@NAME") finds it.
    cache.templates[relativePath] = platform::ObjectRef(root);
    cache.building.push_back(relativePath);
    ContentFile file(world, AssetLabel(relativePath), root, &ContentTemplate);
    file.SetQuiet(cache.built.contains(relativePath));
    cache.built[relativePath] = true;
    BuildFile(file, *doc);
    CacheOf(world).building.pop_back();
    // The root is returned even when some fields or nodes were refused; their errors have been
    // logged and the rest of the file stands.
    return &root;
}

} // namespace

// Registering a type again replaces its earlier reader.
void RegisterComponentReader(std::string type, ComponentReaderFn fn) {
    ComponentReaders()[std::move(type)] = std::move(fn);
}

void RegisterBehaviourReader(std::string type, BehaviourReaderFn fn) {
    BehaviourReaders()[std::move(type)] = std::move(fn);
}

bool HasComponentReader(std::string_view type) {
    return ComponentReaders().find(type) != ComponentReaders().end();
}

platform::SceneObject* ContentTemplate(platform::World& world, std::string_view name) {
    const std::string n(name);
    // The name becomes part of a file path, so an empty one, one with ".." anywhere or one
    // starting with '/' is refused before any lookup. A subfolder such as "props/Tree" is
    // accepted.
    if (n.empty() || n.find("..") != std::string::npos || n.front() == '/') {
        platform::Log::Error("game/templates: (root): bad template name \"" + n + "\"");
        return nullptr;
    }
    return LoadFile(world, "templates/" + n + ".json", n);
}

platform::SceneObject* LoadContentFile(platform::World& world, const std::string& relativePath) {
    if (relativePath.empty() || relativePath.find("..") != std::string::npos || relativePath.front() == '/') {
        platform::Log::Error("game/" + relativePath + ": (root): bad content path");
        return nullptr;
    }
    // The root is named after the file: "levels/level0.json" gives "level0". The folders are cut
    // first, so a dot in a folder name cannot be taken for the extension.
    std::string stem = relativePath;
    if (auto slash = stem.rfind('/'); slash != std::string::npos) stem = stem.substr(slash + 1);
    if (auto dot = stem.rfind('.'); dot != std::string::npos) stem = stem.substr(0, dot);
    return LoadFile(world, relativePath, stem);
}

platform::SceneObject* BuildContentTemplate(platform::World& world, const std::string& file,
                                            const std::string& text) {
    // Uses neither the template cache nor the quiet mark for this text: each call makes a new root
    // and logs its errors again. `file` serves as the label in error lines and gives the root its
    // name. Templates named inside still go through the world's cache.
    const std::optional<json> doc = ParseContentText(file, text);
    if (!doc) return nullptr;
    std::string stem = file;
    if (auto slash = stem.rfind('/'); slash != std::string::npos) stem = stem.substr(slash + 1);
    if (auto dot = stem.rfind('.'); dot != std::string::npos) stem = stem.substr(0, dot);
    platform::SceneObject& root = world.CreateTemplate(stem);
    ContentFile content(world, file, root, &ContentTemplate);
    BuildFile(content, *doc);
    return &root;
}

// --- Animator controllers ------------------------------------------------------

namespace {

// Guards Animators(), which belongs to the process and not to a world, unlike ContentCache.
std::mutex& AnimatorMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, std::shared_ptr<const platform::AnimatorController>, std::less<>>& Animators() {
    static std::map<std::string, std::shared_ptr<const platform::AnimatorController>, std::less<>> m;
    return m;
}

} // namespace

namespace {

using platform::AnimatorController;

void ReadParameter(ContentReader& r, AnimatorController& c) {
    std::string name, type;
    r.String("name", name, Need::Required);
    // Remembers whether the type was read, so a missing one, already reported, does not also get
    // the "is not one of" line below.
    const bool typed = r.String("type", type, Need::Required);
    if (name.empty()) {
        // Without a name nothing can be added, so the other fields are marked as read and cause no
        // further lines.
        r.SkipRest();
        return;
    }
    if (type == "trigger") {
        r.Skip("default"); // a trigger has no default
        c.AddTrigger(name);
    } else if (type == "bool") {
        bool initial = false;
        r.Bool("default", initial);
        c.AddBool(name, initial);
    } else if (type == "float") {
        float initial = 0.0f;
        r.Float("default", initial);
        c.AddFloat(name, initial);
    } else {
        r.Skip("default");
        if (typed) r.Error("type", "\"" + type + "\" is not one of trigger, bool, float");
    }
}

// Holds one event between reading the array and adding it to the state.
struct StateEvent {
    float time = 0.0f;
    std::string operation;
};

void ReadState(ContentReader& r, AnimatorController& c) {
    std::string name;
    r.String("name", name, Need::Required);
    if (name.empty()) {
        r.SkipRest();
        return;
    }
    std::string clip;
    r.String("clip", clip);
    // A state without a clip of its own plays the clip that has the state's name.
    if (clip.empty()) clip = name;
    float length = 1.0f, speed = 1.0f;
    r.Float("length", length);
    r.Float("speed", speed);
    const int index = c.AddState(name, clip, length, speed);
    // Read straight into the stored state, so an absent "loop" leaves the value AddState gave it.
    r.Bool("loop", c.MutableStates()[static_cast<size_t>(index)].loop);
    std::vector<StateEvent> events;
    r.Records<StateEvent>("events", events, [](ContentReader& er, StateEvent& e) {
        er.Float("time", e.time);
        er.String("operation", e.operation, Need::Required);
    });
    for (StateEvent& e : events)
        if (!e.operation.empty()) c.AddEvent(index, e.time, std::move(e.operation));
    std::vector<std::shared_ptr<const platform::StateMachineBehaviour>> behaviours;
    // The list is first sized with null pointers. An element of unknown type stays null and is
    // passed over in the loop after this, so the other behaviours are still added.
    r.Records<std::shared_ptr<const platform::StateMachineBehaviour>>(
        "behaviours", behaviours,
        [](ContentReader& br, std::shared_ptr<const platform::StateMachineBehaviour>& made) {
            std::string type;
            br.String("type", type, Need::Required);
            auto reader = BehaviourReaders().find(type);
            if (reader == BehaviourReaders().end()) {
                if (!type.empty()) br.Error("type", "unknown behaviour type \"" + type + "\"");
                br.SkipRest();
                return;
            }
            made = reader->second(br);
        });
    for (auto& made : behaviours)
        if (made) c.AddBehaviour(index, std::move(made));
}

void ReadCondition(ContentReader& r, AnimatorController& c, platform::AnimatorTransition& t) {
    std::string parameter, mode;
    r.String("parameter", parameter, Need::Required);
    r.String("mode", mode);
    // A condition without a mode means that the parameter must be set, the same as writing its
    // bare name in the list.
    if (mode.empty()) mode = "if";
    if (parameter.empty()) {
        r.SkipRest();
        return;
    }
    if (c.FindParameter(parameter) < 0) r.Error("parameter", "no parameter \"" + parameter + "\"");
    // Used when "threshold" is absent, so "greater" alone means greater than 0.
    float threshold = 0.0f;
    if (mode == "if") {
        r.Skip("threshold"); // a trigger or a bool has no threshold
        t.When(parameter);
    } else if (mode == "ifNot") {
        r.Skip("threshold");
        t.WhenNot(parameter);
    } else if (mode == "greater") {
        r.Float("threshold", threshold);
        t.WhenGreater(parameter, threshold);
    } else if (mode == "less") {
        r.Float("threshold", threshold);
        t.WhenLess(parameter, threshold);
    } else {
        r.Skip("threshold");
        r.Error("mode", "\"" + mode + "\" is not one of if, ifNot, greater, less");
    }
}

void ReadTransition(ContentReader& r, AnimatorController& c) {
    std::string from, to;
    r.String("from", from, Need::Required);
    r.String("to", to, Need::Required);
    // Looks among the states already added, so the states must be read before the transitions.
    const int toIndex = c.FindState(to);
    if (toIndex < 0) {
        if (!to.empty()) r.Error("to", "no state \"" + to + "\"");
        // The transition is given up before anything is added to the controller, and its other
        // fields cause no more lines.
        r.SkipRest();
        return;
    }
    platform::AnimatorTransition* t = nullptr;
    // Tested before the state lookup, so "Any" means every state here, even if a state has that
    // name.
    if (from == "Any") {
        t = &c.AddAnyStateTransition(toIndex);
    } else {
        const int fromIndex = c.FindState(from);
        if (fromIndex < 0) {
            if (!from.empty()) r.Error("from", "no state \"" + from + "\" (or \"Any\")");
            r.SkipRest();
            return;
        }
        t = &c.AddTransition(fromIndex, toIndex);
    }
    float exitTime = 0.0f;
    // Called only when the field is present; otherwise the transition keeps the setting it was
    // created with.
    if (r.Float("exitTime", exitTime)) t->ExitTime(exitTime);
    bool toSelf = false;
    if (r.Bool("canTransitionToSelf", toSelf)) t->ToSelf(toSelf);
    // Each condition is a trigger or bool name, or an object.
    const json* conditions = r.Raw("conditions");
    if (!conditions) return;
    if (!conditions->is_array()) {
        r.Error("conditions", "expected an array of conditions");
        return;
    }
    for (size_t k = 0; k < conditions->size(); ++k) {
        const json& condition = (*conditions)[k];
        const std::string at = r.FieldName("conditions") + "[" + std::to_string(k) + "]";
        if (condition.is_string()) {
            t->When(condition.get<std::string>());
        } else if (condition.is_object()) {
            ContentReader cr(r.File(), condition, at);
            ReadCondition(cr, c, *t);
            cr.ReportUnread();
        } else {
            r.File().Error(at, "expected a parameter name or an object");
        }
    }
}

/// The controller of a parsed file (a file of plain records).
std::shared_ptr<const AnimatorController> BuildAnimator(ContentFile& file, const json& doc,
                                                        const std::string& name) {
    auto c = std::make_shared<AnimatorController>(name);
    ContentReader r(file, doc, "");
    // Parameters, then states, then transitions, whatever their order in the file: conditions look
    // up parameters and transitions look up states by name.
    r.Each("parameters", [&c](ContentReader& pr) { ReadParameter(pr, *c); });
    r.Each(
        "states", [&c](ContentReader& sr) { ReadState(sr, *c); }, Need::Required);
    std::string defaultState;
    // Read after the states for the same reason. Without this field the controller's own default
    // state stands.
    if (r.String("default", defaultState)) {
        const int index = c->FindState(defaultState);
        if (index < 0)
            r.Error("default", "not the name of a state");
        else
            c->SetDefaultState(index);
    }
    r.Each("transitions", [&c](ContentReader& tr) { ReadTransition(tr, *c); });
    r.ReportUnread();
    file.RunFixups();
    return c;
}

} // namespace

std::shared_ptr<const platform::AnimatorController>
BuildContentAnimator(const std::string& file, const std::string& name, const std::string& text) {
    // Parses and builds on every call without touching the cache; `file` is only the label in
    // error lines.
    const std::optional<json> doc = ParseContentText(file, text);
    if (!doc) return nullptr;
    ContentFile content(file);
    return BuildAnimator(content, *doc, name);
}

std::shared_ptr<const platform::AnimatorController> ContentAnimator(std::string_view name) {
    const std::string n(name);
    {
        std::lock_guard lock(AnimatorMutex());
        // A stored null is returned as well, so a controller that failed is not read again until
        // ClearContentAnimators empties the map.
        if (auto it = Animators().find(n); it != Animators().end()) return it->second;
    }
    const std::string file = "game/animators/" + n + ".json";
    std::shared_ptr<const platform::AnimatorController> made;
    if (n.empty() || n.find("..") != std::string::npos || n.front() == '/') {
        platform::Log::Error(file + ": (root): bad controller name");
    } else if (const std::optional<json> doc = ReadContentFile(file)) {
        // The lock is not held while the file is read and built. Two threads asking for the same
        // new name may each build it; the later store stays in the map, and each caller gets the
        // one it made.
        ContentFile content(file);
        made = BuildAnimator(content, *doc, n);
    }
    std::lock_guard lock(AnimatorMutex());
    Animators()[n] = made; // a failure is remembered too: one line per name
    return made;
}

// Drops only the map's share of each controller, so one still held elsewhere lives on. Remembered
// failures go too, and the next request for a name reads its file again.
void ClearContentAnimators() {
    std::lock_guard lock(AnimatorMutex());
    Animators().clear();
}

} // namespace giants
