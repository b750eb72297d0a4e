#pragma once
// ObjectPool: keeps deactivated instances of short-lived shot objects
// (bullets, impact effects) and hands them out again instead of copying a
// template per shot.
//
// Objects are keyed by name. A registry remembers the first template seen for
// each name; copies are renamed to that name (no "(Clone)" suffix) so they
// recycle into the same list. A pooled object is either *out* (active, owned
// by the caller, in no list) or *pooled* (inactive, in its name's list).
//
// Lifetime: one process-wide instance, made on first use, that outlives every
// scene and world. The scene owns the objects themselves, so a scene load
// destroys the pooled ones while the lists and the registry stay: the lists
// hold Refs, a destroyed entry reads empty, is never handed out and is dropped
// when a get meets it. A template that is gone (its world ended) is forgotten
// the same way and the next template offered under that name takes its place.
//
// Choices made here:
//   - Recycling an object that is already pooled is ignored, so no object is
//     ever listed twice and two callers never share one instance (a timed
//     recycle can follow a contact's recycle of the same bullet).
//   - Recycling an object the pool never made files it under its own name.
//
// Main thread only; no locking. The lists never shrink their storage, so a
// recycle of a name seen before allocates nothing.

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace giants {

class ObjectPool {
public:
    /// The single instance, created with empty maps on the first call; lives as long as the process.
    static ObjectPool& GetInstance();

    /// An instance of the template `obj`: the oldest pooled one of its name,
    /// returned still inactive, or a new copy of the first template registered
    /// under that name (registering `obj` when there is none) at the scene
    /// root with the template's own transform and active state, renamed to the
    /// name. The caller activates it.
    platform::SceneObject* GetObj(platform::SceneObject& obj);
    /// Returns an instance to the pool: deactivates it and appends it to the
    /// list of its current name. Null, destroyed or already pooled: nothing happens.
    void RecycleObj(platform::SceneObject* obj);
    /// As GetObj(obj) keyed by `objName`: a reused instance is activated; an
    /// unregistered name loads its template from the resources, which for this
    /// game is the content template ASSETS/game/templates/NAME.json of the
    /// current world (null, with the loader's one error line, when there is
    /// none); a new instance goes under `_parent` when given, keeping its
    /// world position. The game itself never calls it.
    platform::SceneObject* GetObj(const std::string& objName, platform::ObjectRef _parent);
    /// Empties the template registry; the pooled lists stay.
    void ResetPool();

    /// Pooled entries listed under `name`, destroyed ones included until a get drops them.
    int PooledCount(std::string_view name) const;
    /// True when a template is registered under `name` (and still exists).
    bool HasPrefab(std::string_view name) const;
    /// Every list's name and entry count (destroyed entries included), by name;
    /// the soak run watches these stay bounded across scene loads.
    std::vector<std::pair<std::string, int>> ListSizes() const;

private:
    ObjectPool() = default;
    /// The oldest live entry of `list`, removed from it; null when none. Drops destroyed entries met on the
    /// way.
    platform::SceneObject* TakeFirst(std::vector<platform::ObjectRef>& list, std::string_view name);
    /// The registered template if it still exists under that name, else null.
    static platform::SceneObject* LivePrefab(const platform::ObjectRef& ref, std::string_view name);
    /// Copies `prefab` at the scene root, renamed to `name`.
    static platform::SceneObject& MakeInstance(const platform::SceneObject& prefab, const std::string& name);

    std::map<std::string, std::vector<platform::ObjectRef>, std::less<>> pool;
    std::map<std::string, platform::ObjectRef, std::less<>> prefabs;
};

} // namespace giants
