#include "game/content/ContentRegistry.h"

#include "platform/core/FrameSystem.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Resources.h"
#include "platform/core/World.h"

#include <map>
#include <mutex>
#include <optional>

namespace giants {

using nlohmann::json;

namespace {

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
    std::map<std::string, bool, std::less<>> failed;
    /// Parsed documents by path relative to ASSETS/game (nullopt: unreadable).
    std::map<std::string, std::optional<json>, std::less<>> documents;
    /// Files built at least once in this world (their error lines were logged).
    std::map<std::string, bool, std::less<>> built;
    /// Files being built right now (a template that contains itself is refused).
    std::vector<std::string> building;
};

ContentCache& CacheOf(platform::World& world) {
    return world.GetOrAddSystem<ContentCache>();
}

// Content files are shallow; one nested deeper than this is refused before parsing.
std::string TooDeep() {
    return "nested more than " + std::to_string(platform::kMaxJsonDepth) + " levels deep";
}

std::string AssetLabel(const std::string& relativePath) {
    return "game/" + relativePath;
}

/// The parsed document of a file under ASSETS/game, or null (one error line per world and file).
const json* Document(platform::World& world, const std::string& relativePath) {
    ContentCache& cache = CacheOf(world);
    auto it = cache.documents.find(relativePath);
    if (it != cache.documents.end()) return it->second ? &*it->second : nullptr;
    std::optional<json> doc;
    const auto path = platform::Paths::AssetsDir() / "game" / relativePath;
    const std::string label = AssetLabel(relativePath);
    auto text = platform::ReadFile(path.string());
    if (text && platform::JsonNestsDeeperThan(*text)) {
        platform::Log::Error(label + ": (root): " + TooDeep());
    } else if (text) {
        try {
            json parsed = json::parse(*text);
            if (parsed.is_object())
                doc = std::move(parsed);
            else
                platform::Log::Error(label + ": (root): expected a JSON object");
        } catch (const json::exception& e) {
            platform::Log::Error(label + ": (root): not valid JSON: " + e.what());
        }
    } else {
        platform::Log::Error(label + ": (root): missing file");
    }
    auto& slot = cache.documents[relativePath];
    slot = std::move(doc);
    return slot ? &*slot : nullptr;
}

struct PendingNode {
    const json* node;
    platform::SceneObject* object;
    std::string path;
    bool instance;
};

void BuildFile(ContentFile& file, const json& root);

/// Builds the template file `relativePath` into `target` (as that file's root).
bool BuildTemplateInto(ContentFile& outer, const std::string& field, const std::string& name,
                       platform::SceneObject& target) {
    const std::string rel = "templates/" + name + ".json";
    ContentCache& cache = CacheOf(outer.World());
    for (const auto& b : cache.building)
        if (b == rel) {
            outer.Error(field, "template \"" + name + "\" contains itself");
            return false;
        }
    const json* doc = Document(outer.World(), rel);
    if (!doc) {
        outer.Error(field, "no template \"" + name + "\"");
        return false;
    }
    cache.building.push_back(rel);
    ContentFile inner(outer.World(), AssetLabel(rel), target, &ContentTemplate);
    inner.SetQuiet(cache.built.contains(rel));
    cache.built[rel] = true;
    BuildFile(inner, *doc);
    CacheOf(outer.World()).building.pop_back();
    return true;
}

/// Reads a node's own keys onto `object` and makes its children; collects every node for the component pass.
void BuildNode(ContentFile& file, const json& node, platform::SceneObject& object, const std::string& path,
               bool isFileRoot, std::vector<PendingNode>& pending) {
    ContentReader r(file, node, path);
    bool instance = false;
    std::string templateName;
    if (r.String("template", templateName)) {
        if (isFileRoot) {
            r.Error("template", "a file's root cannot be a template instance");
        } else {
            instance = BuildTemplateInto(file, r.FieldName("template"), templateName, object);
        }
    }
    std::string name;
    if (r.String("name", name)) object.SetName(name);
    std::string tag;
    if (r.String("tag", tag)) object.SetTag(tag);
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
    if (r.Vec3("position", v)) object.SetLocalPosition(v);
    v = object.LocalEulerAngles();
    if (r.Vec3("euler", v)) object.SetLocalEulerAngles(v);
    v = object.LocalScale();
    if (r.Vec3("scale", v)) object.SetLocalScale(v);
    r.Skip("components");
    r.Skip("children");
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
                std::string childName = "Object";
                if (auto n = child.find("name"); n != child.end() && n->is_string())
                    childName = n->get<std::string>();
                else if (auto t = child.find("template"); t != child.end() && t->is_string())
                    childName = t->get<std::string>();
                platform::SceneObject& c = file.World().CreateObject(childName, &object);
                const std::string childPath = isFileRoot ? childName : path + "/" + childName;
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
        ContentReader r(file, entry, (base.empty() ? "" : base + ".") + typeName, p.instance);
        r.Skip("type");
        reader->second(*p.object, r);
        r.ReportUnread();
    }
}

void BuildFile(ContentFile& file, const json& root) {
    std::vector<PendingNode> pending;
    BuildNode(file, root, file.Root(), "", true, pending);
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
    return &root;
}

} // namespace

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
    std::string stem = relativePath;
    if (auto slash = stem.rfind('/'); slash != std::string::npos) stem = stem.substr(slash + 1);
    if (auto dot = stem.rfind('.'); dot != std::string::npos) stem = stem.substr(0, dot);
    return LoadFile(world, relativePath, stem);
}

namespace {

/// Reads `text` as one JSON object into `doc`; false with one error line naming
/// `file` when it nests too deep, is not JSON or is not an object.
bool ParseContentObject(const std::string& file, const std::string& text, json& doc) {
    if (platform::JsonNestsDeeperThan(text)) {
        platform::Log::Error(file + ": (root): " + TooDeep());
        return false;
    }
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        platform::Log::Error(file + ": (root): not valid JSON: " + e.what());
        return false;
    }
    if (!doc.is_object()) {
        platform::Log::Error(file + ": (root): expected a JSON object");
        return false;
    }
    return true;
}

} // namespace

platform::SceneObject* BuildContentTemplate(platform::World& world, const std::string& file,
                                            const std::string& text) {
    json doc;
    if (!ParseContentObject(file, text, doc)) return nullptr;
    std::string stem = file;
    if (auto slash = stem.rfind('/'); slash != std::string::npos) stem = stem.substr(slash + 1);
    if (auto dot = stem.rfind('.'); dot != std::string::npos) stem = stem.substr(0, dot);
    platform::SceneObject& root = world.CreateTemplate(stem);
    ContentFile content(world, file, root, &ContentTemplate);
    BuildFile(content, doc);
    return &root;
}

// --- Animator controllers ------------------------------------------------------

namespace {

std::mutex& AnimatorMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, std::shared_ptr<const platform::AnimatorController>, std::less<>>& Animators() {
    static std::map<std::string, std::shared_ptr<const platform::AnimatorController>, std::less<>> m;
    return m;
}

} // namespace

std::shared_ptr<const platform::AnimatorController>
BuildContentAnimator(const std::string& file, const std::string& name, const std::string& text) {
    json doc;
    if (!ParseContentObject(file, text, doc)) return nullptr;
    auto c = std::make_shared<platform::AnimatorController>(name);
    auto err = [&](const std::string& field, const std::string& message) {
        platform::Log::Error(file + ": " + field + ": " + message);
    };
    auto number = [&](const json& o, const char* key, float fallback, const std::string& at) -> float {
        auto it = o.find(key);
        if (it == o.end()) return fallback;
        if (!it->is_number()) {
            err(at + "." + key, "expected a number");
            return fallback;
        }
        return it->get<float>();
    };
    auto text_ = [&](const json& o, const char* key, const std::string& at, bool required) -> std::string {
        auto it = o.find(key);
        if (it == o.end()) {
            if (required) err(at + "." + key, "missing (required)");
            return {};
        }
        if (!it->is_string()) {
            err(at + "." + key, "expected a string");
            return {};
        }
        return it->get<std::string>();
    };
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "parameters" && it.key() != "states" && it.key() != "transitions" &&
            it.key() != "default")
            err(it.key(), "unknown field");
    if (auto ps = doc.find("parameters"); ps != doc.end()) {
        if (!ps->is_array())
            err("parameters", "expected an array");
        else
            for (size_t i = 0; i < ps->size(); ++i) {
                const json& p = (*ps)[i];
                const std::string at = "parameters[" + std::to_string(i) + "]";
                if (!p.is_object()) {
                    err(at, "expected an object");
                    continue;
                }
                const std::string pname = text_(p, "name", at, true);
                const std::string type = text_(p, "type", at, true);
                if (pname.empty()) continue;
                if (type == "trigger")
                    c->AddTrigger(pname);
                else if (type == "bool") {
                    bool b = false;
                    if (auto d = p.find("default"); d != p.end()) {
                        if (d->is_boolean())
                            b = d->get<bool>();
                        else
                            err(at + ".default", "expected true or false");
                    }
                    c->AddBool(pname, b);
                } else if (type == "float")
                    c->AddFloat(pname, number(p, "default", 0.0f, at));
                else
                    err(at + ".type", "\"" + type + "\" is not one of trigger, bool, float");
            }
    }
    if (auto ss = doc.find("states"); ss != doc.end() && ss->is_array()) {
        for (size_t i = 0; i < ss->size(); ++i) {
            const json& s = (*ss)[i];
            const std::string at = "states[" + std::to_string(i) + "]";
            if (!s.is_object()) {
                err(at, "expected an object");
                continue;
            }
            const std::string sname = text_(s, "name", at, true);
            if (sname.empty()) continue;
            std::string clip = text_(s, "clip", at, false);
            if (clip.empty()) clip = sname;
            const int index =
                c->AddState(sname, clip, number(s, "length", 1.0f, at), number(s, "speed", 1.0f, at));
            if (auto l = s.find("loop"); l != s.end()) {
                if (l->is_boolean())
                    c->MutableStates()[static_cast<size_t>(index)].loop = l->get<bool>();
                else
                    err(at + ".loop", "expected true or false");
            }
            if (auto evs = s.find("events"); evs != s.end() && evs->is_array()) {
                for (size_t k = 0; k < evs->size(); ++k) {
                    const json& e = (*evs)[k];
                    const std::string eat = at + ".events[" + std::to_string(k) + "]";
                    if (!e.is_object()) {
                        err(eat, "expected an object");
                        continue;
                    }
                    const std::string op = text_(e, "operation", eat, true);
                    if (!op.empty()) c->AddEvent(index, number(e, "time", 0.0f, eat), op);
                }
            }
            if (auto bs = s.find("behaviours"); bs != s.end() && bs->is_array()) {
                for (size_t k = 0; k < bs->size(); ++k) {
                    const json& b = (*bs)[k];
                    const std::string bat = at + ".behaviours[" + std::to_string(k) + "]";
                    if (!b.is_object()) {
                        err(bat, "expected an object");
                        continue;
                    }
                    const std::string type = text_(b, "type", bat, true);
                    auto reader = BehaviourReaders().find(type);
                    if (reader == BehaviourReaders().end()) {
                        if (!type.empty()) err(bat + ".type", "unknown behaviour type \"" + type + "\"");
                        continue;
                    }
                    // Behaviours read plain fields only; the reader's file context has no objects to resolve.
                    platform::World* world = platform::World::Current();
                    if (!world) {
                        err(bat, "no world to read the behaviour in");
                        continue;
                    }
                    platform::SceneObject& scratch = world->CreateTemplate("behaviour");
                    ContentFile bf(*world, file, scratch, &ContentTemplate);
                    ContentReader r(bf, b, bat);
                    r.Skip("type");
                    auto made = reader->second(r);
                    r.ReportUnread();
                    world->Destroy(scratch);
                    if (made) c->AddBehaviour(index, std::move(made));
                }
            }
            for (auto f = s.begin(); f != s.end(); ++f)
                if (f.key() != "name" && f.key() != "clip" && f.key() != "length" && f.key() != "speed" &&
                    f.key() != "loop" && f.key() != "events" && f.key() != "behaviours")
                    err(at + "." + f.key(), "unknown field");
        }
    } else if (ss != doc.end()) {
        err("states", "expected an array");
    } else {
        err("states", "missing (required)");
    }
    if (auto d = doc.find("default"); d != doc.end()) {
        const int index = d->is_string() ? c->FindState(d->get<std::string>()) : -1;
        if (index < 0)
            err("default", "not the name of a state");
        else
            c->SetDefaultState(index);
    }
    if (auto ts = doc.find("transitions"); ts != doc.end() && ts->is_array()) {
        for (size_t i = 0; i < ts->size(); ++i) {
            const json& t = (*ts)[i];
            const std::string at = "transitions[" + std::to_string(i) + "]";
            if (!t.is_object()) {
                err(at, "expected an object");
                continue;
            }
            const std::string from = text_(t, "from", at, true);
            const std::string to = text_(t, "to", at, true);
            const int toIndex = c->FindState(to);
            if (toIndex < 0) {
                if (!to.empty()) err(at + ".to", "no state \"" + to + "\"");
                continue;
            }
            platform::AnimatorTransition* tr = nullptr;
            if (from == "Any") {
                tr = &c->AddAnyStateTransition(toIndex);
            } else {
                const int fromIndex = c->FindState(from);
                if (fromIndex < 0) {
                    if (!from.empty()) err(at + ".from", "no state \"" + from + "\" (or \"Any\")");
                    continue;
                }
                tr = &c->AddTransition(fromIndex, toIndex);
            }
            if (auto e = t.find("exitTime"); e != t.end()) {
                if (e->is_number())
                    tr->ExitTime(e->get<float>());
                else
                    err(at + ".exitTime", "expected a number");
            }
            if (auto e = t.find("canTransitionToSelf"); e != t.end()) {
                if (e->is_boolean())
                    tr->ToSelf(e->get<bool>());
                else
                    err(at + ".canTransitionToSelf", "expected true or false");
            }
            if (auto cs = t.find("conditions"); cs != t.end() && cs->is_array()) {
                for (size_t k = 0; k < cs->size(); ++k) {
                    const json& cond = (*cs)[k];
                    const std::string cat = at + ".conditions[" + std::to_string(k) + "]";
                    if (cond.is_string()) {
                        tr->When(cond.get<std::string>());
                        continue;
                    }
                    if (!cond.is_object()) {
                        err(cat, "expected a parameter name or an object");
                        continue;
                    }
                    const std::string param = text_(cond, "parameter", cat, true);
                    std::string mode = text_(cond, "mode", cat, false);
                    if (mode.empty()) mode = "if";
                    if (param.empty()) continue;
                    if (c->FindParameter(param) < 0)
                        err(cat + ".parameter", "no parameter \"" + param + "\"");
                    if (mode == "if")
                        tr->When(param);
                    else if (mode == "ifNot")
                        tr->WhenNot(param);
                    else if (mode == "greater")
                        tr->WhenGreater(param, number(cond, "threshold", 0.0f, cat));
                    else if (mode == "less")
                        tr->WhenLess(param, number(cond, "threshold", 0.0f, cat));
                    else
                        err(cat + ".mode", "\"" + mode + "\" is not one of if, ifNot, greater, less");
                }
            }
        }
    }
    return c;
}

std::shared_ptr<const platform::AnimatorController> ContentAnimator(std::string_view name) {
    const std::string n(name);
    {
        std::lock_guard lock(AnimatorMutex());
        if (auto it = Animators().find(n); it != Animators().end()) return it->second;
    }
    const std::string file = "game/animators/" + n + ".json";
    std::shared_ptr<const platform::AnimatorController> made;
    if (n.empty() || n.find("..") != std::string::npos || n.front() == '/') {
        platform::Log::Error(file + ": (root): bad controller name");
    } else if (auto text = platform::ReadFile((platform::Paths::AssetsDir() / file).string())) {
        made = BuildContentAnimator(file, n, *text);
    } else {
        platform::Log::Error(file + ": (root): missing file");
    }
    std::lock_guard lock(AnimatorMutex());
    Animators()[n] = made; // a failure is remembered too: one line per name
    return made;
}

void ClearContentAnimators() {
    std::lock_guard lock(AnimatorMutex());
    Animators().clear();
}

} // namespace giants
