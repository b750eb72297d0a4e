#include "game/combat/ObjectPool.h"

#include "game/content/ContentRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace giants {

ObjectPool& ObjectPool::GetInstance() {
    static ObjectPool instance;
    return instance;
}

platform::SceneObject* ObjectPool::TakeFirst(std::vector<platform::ObjectRef>& list, std::string_view name) {
    // Destroyed entries (a scene load took them) are dropped from the front
    // until a live one turns up; erase keeps the list's storage. An entry that
    // resolves to an object of another name or to a template is a handle
    // outliving its world (a later world reused the slot): dropped the same way.
    while (!list.empty()) {
        platform::SceneObject* e = list.front().Get();
        list.erase(list.begin());
        if (e && !e->IsDestroyed() && !e->IsTemplate() && e->Name() == name) return e;
    }
    return nullptr;
}

platform::SceneObject& ObjectPool::MakeInstance(const platform::SceneObject& prefab,
                                                const std::string& name) {
    platform::SceneObject& copy = prefab.GetWorld().Instantiate(prefab);
    copy.SetName(name);
    return copy;
}

platform::SceneObject* ObjectPool::GetObj(platform::SceneObject& obj) {
    const std::string& k = obj.Name();
    if (auto it = pool.find(k); it != pool.end())
        if (platform::SceneObject* e = TakeFirst(it->second, k)) return e;
    platform::SceneObject* prefab = nullptr;
    auto reg = prefabs.find(k);
    if (reg != prefabs.end()) prefab = LivePrefab(reg->second, k);
    if (!prefab) {
        // First template seen for the name wins; one whose world has gone is replaced.
        prefabs[k] = platform::ObjectRef(obj);
        prefab = &obj;
    }
    return &MakeInstance(*prefab, k);
}

void ObjectPool::RecycleObj(platform::SceneObject* obj) {
    if (!obj || obj->IsDestroyed()) return;
    auto& list = pool[obj->Name()];
    const platform::ObjectRef ref(obj);
    for (const auto& e : list)
        if (e.SameTarget(ref)) return; // already pooled: a second recycle is ignored
    obj->SetActive(false);
    list.push_back(ref);
}

platform::SceneObject* ObjectPool::GetObj(const std::string& objName, platform::ObjectRef _parent) {
    if (auto it = pool.find(objName); it != pool.end())
        if (platform::SceneObject* e = TakeFirst(it->second, objName)) {
            e->SetActive(true);
            return e;
        }
    platform::SceneObject* prefab = nullptr;
    if (auto reg = prefabs.find(objName); reg != prefabs.end()) prefab = LivePrefab(reg->second, objName);
    if (!prefab) {
        // The resources' "prefab/" folder is the content's templates folder.
        platform::World* world = platform::World::Current();
        prefab = world ? ContentTemplate(*world, objName) : nullptr;
        if (!prefab) return nullptr; // the loader logged the missing template
        prefabs[objName] = platform::ObjectRef(prefab);
    }
    platform::SceneObject& copy = MakeInstance(*prefab, objName);
    if (platform::SceneObject* parent = _parent.Get()) copy.SetParent(parent, true);
    return &copy;
}

void ObjectPool::ResetPool() {
    prefabs.clear();
}

int ObjectPool::PooledCount(std::string_view name) const {
    auto it = pool.find(name);
    return it == pool.end() ? 0 : static_cast<int>(it->second.size());
}

std::vector<std::pair<std::string, int>> ObjectPool::ListSizes() const {
    std::vector<std::pair<std::string, int>> out;
    out.reserve(pool.size());
    for (const auto& [name, list] : pool)
        out.emplace_back(name, static_cast<int>(list.size()));
    return out;
}

bool ObjectPool::HasPrefab(std::string_view name) const {
    auto it = prefabs.find(name);
    return it != prefabs.end() && LivePrefab(it->second, name);
}

platform::SceneObject* ObjectPool::LivePrefab(const platform::ObjectRef& ref, std::string_view name) {
    // A Ref of a world that has ended may name a slot that a later world
    // reused for another object: only a live object of the same name counts.
    platform::SceneObject* p = ref.Get();
    return (p && !p->IsDestroyed() && p->Name() == name) ? p : nullptr;
}

} // namespace giants
