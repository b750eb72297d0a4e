#include "platform/core/World.h"

#include "platform/core/GameClock.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace platform {

// ---------------------------------------------------------------------------
// [SECTION] Current world and Ref resolution

namespace {

// The live worlds, oldest first (main thread). The newest is the current
// one, published in g_current for other threads.
std::vector<World*> g_worlds;
std::atomic<World*> g_current{nullptr};
std::uint32_t g_lastSerial = 0;

void PublishCurrent() {
    g_current.store(g_worlds.empty() ? nullptr : g_worlds.back(), std::memory_order_release);
}

// The remap table of the copy in progress (main thread only).
struct CopyRemap {
    std::uint32_t world = 0; // the copying world: ids of other worlds are never remapped
    std::unordered_map<std::uint64_t, ObjectId> map;
};
thread_local CopyRemap* t_remap = nullptr;

std::uint64_t Key(ObjectId id) {
    return (std::uint64_t(id.index) << 32) | id.generation;
}

// Every concrete component type gets an index, shared by all worlds: a
// world keeps one list per index.
std::uint32_t ComponentTypeIndex(const std::type_info& type) {
    static std::mutex lock;
    static std::unordered_map<std::type_index, std::uint32_t> indices;
    std::lock_guard<std::mutex> guard(lock);
    return indices.try_emplace(std::type_index(type), static_cast<std::uint32_t>(indices.size()))
        .first->second;
}

} // namespace

World* World::Current() {
    return g_current.load(std::memory_order_acquire);
}

World* World::FromSerial(std::uint32_t serial) {
    // Newest first: the current world is the usual answer.
    for (auto it = g_worlds.rbegin(); it != g_worlds.rend(); ++it)
        if ((*it)->serial_ == serial) return *it;
    return nullptr;
}

namespace detail {

SceneObject* ResolveObject(ObjectId id) {
    if (!id.IsValid()) return nullptr;
    World* w = World::FromSerial(id.world);
    return w ? w->Resolve(id) : nullptr;
}

Component* ResolveComponent(ObjectId id, std::uint32_t slot) {
    SceneObject* o = ResolveObject(id);
    if (!o || slot >= o->Components().size()) return nullptr;
    return o->Components()[slot].get();
}

ObjectId IdOf(const SceneObject* object) {
    return object->Id();
}

const LiveCell* CellOf(const SceneObject* object) {
    return object->cell_;
}

const LiveCell* CellOf(const Component* component) {
    return component->cell_;
}

ObjectId IdOf(const Component* component, std::uint32_t* slot) {
    *slot = component->slot_;
    return component->object_ ? component->object_->Id() : ObjectId{};
}

ObjectId RemapForCopy(ObjectId id) {
    if (!t_remap || !id.IsValid() || id.world != t_remap->world) return id;
    auto it = t_remap->map.find(Key(id));
    return it == t_remap->map.end() ? id : it->second;
}

} // namespace detail

// ---------------------------------------------------------------------------
// [SECTION] Construction

World::World() : routines_(std::make_unique<RoutineScheduler>()) {
    serial_ = ++g_lastSerial;
    if (serial_ == 0) serial_ = ++g_lastSerial; // 0 never names a world
    g_worlds.push_back(this);
    PublishCurrent();
}

World::~World() {
    tearingDown_ = true;
    // Current while it tears down: OnDestroyed handlers that look up the
    // current world (a singleton, say) see this one, as they did in play.
    std::erase(g_worlds, this);
    g_worlds.push_back(this);
    PublishCurrent();
    // Stop every routine first so none resumes into a half-destroyed scene.
    routines_.reset();
    routines_ = std::make_unique<RoutineScheduler>();
    for (SceneObject* root : RootObjects())
        DestroyNow(*root);
    for (auto& slot : slots_)
        if (slot.object) slot.object.reset(); // templates: no lifecycle
    objectGraveyard_.clear();
    componentGraveyard_.clear();
    routines_.reset();
    systems_.clear();
    // Gone: its Refs read as empty from now on, and the newest world left is current.
    std::erase(g_worlds, this);
    PublishCurrent();
}

// ---------------------------------------------------------------------------
// [SECTION] Objects

SceneObject& World::NewObject(std::string name, SceneKind scene, SceneObject* parent) {
    ++sceneChanges_;
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& slot = slots_[index];
    const ObjectId id{index, slot.generation, serial_};
    slot.object.reset(new SceneObject(*this, id, std::move(name), scene));
    SceneObject& o = *slot.object;
    if (parent) {
        o.parent_ = parent->id_;
        o.parentObject_ = parent;
        parent->children_.push_back(id);
    }
    if (scene != SceneKind::Template) {
        o.activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
        o.orderIndex_ = static_cast<std::uint32_t>(creationOrder_.size());
        creationOrder_.push_back(id);
    }
    return o;
}

SceneObject& World::CreateObject(std::string name, SceneObject* parent) {
    const SceneKind scene = parent ? parent->scene_ : SceneKind::Loaded;
    return NewObject(std::move(name), scene, parent);
}

SceneObject& World::CreateTemplate(std::string name) {
    return NewObject(std::move(name), SceneKind::Template, nullptr);
}

void World::CollectSubtree(const SceneObject& root, std::vector<const SceneObject*>& out) const {
    out.push_back(&root);
    for (ObjectId id : root.children_)
        if (SceneObject* c = Resolve(id)) CollectSubtree(*c, out);
}

SceneObject& World::Instantiate(const SceneObject& original, SceneObject* parent) {
    // What is on its way out is not copied: a child that was destroyed is
    // left out with its subtree, a component that was removed is left out.
    // An original that is itself marked is copied whole, with what is marked
    // only along with it (the caller asked for it).
    std::vector<const SceneObject*> sources;
    const auto collect = [&](const auto& self, const SceneObject& o) -> void {
        sources.push_back(&o);
        for (ObjectId id : o.children_)
            if (SceneObject* c = Resolve(id); c && !c->destroyCalled_) self(self, *c);
    };
    collect(collect, original);

    const SceneKind scene = parent ? parent->scene_ : SceneKind::Loaded;
    CopyRemap remap;
    remap.world = serial_;
    std::vector<SceneObject*> copies;
    copies.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const SceneObject& src = *sources[i];
        SceneObject* copyParent = parent;
        if (i > 0) copyParent = Resolve(remap.map.at(Key(src.parent_)));
        std::string name = i == 0 ? src.name_ + "(Clone)" : src.name_;
        // Built inactive, activated below once every component exists.
        SceneObject& dst =
            NewObject(std::move(name), scene == SceneKind::Template ? SceneKind::Loaded : scene, copyParent);
        dst.tag_ = src.tag_;
        dst.layer_ = src.layer_;
        dst.activeSelf_ = src.activeSelf_;
        dst.activeInHierarchy_ = false;
        dst.localPosition_ = src.localPosition_;
        dst.localRotation_ = src.localRotation_;
        dst.localScale_ = src.localScale_;
        remap.map[Key(src.id_)] = dst.id_;
        copies.push_back(&dst);
    }

    // Copy components with the remap table in force: Refs into the copied
    // hierarchy are redirected by Ref's copy constructor.
    CopyRemap* saved = t_remap;
    t_remap = &remap;
    for (size_t i = 0; i < sources.size(); ++i) {
        for (const auto& c : sources[i]->components_) {
            std::unique_ptr<Component> copy;
            if (c && !c->removeCalled_) copy = c->CloneComponent();
            SceneObject& dst = *copies[i];
            if (copy) {
                copy->object_ = &dst;
                copy->world_ = this;
                copy->slot_ = static_cast<std::uint32_t>(dst.components_.size());
                copy->live_ = true;
            }
            dst.components_.push_back(std::move(copy)); // keep slots aligned with the original
        }
    }
    t_remap = saved;

    // Register in creation order, then activate the copy as one piece.
    for (SceneObject* dst : copies)
        for (auto& c : dst->components_)
            if (c) List(*c);
    SceneObject& root = *copies.front();
    ++buildDepth_;
    for (SceneObject* dst : copies)
        for (auto& c : dst->components_)
            if (c) buildQueue_.push_back(Ref<Component>(c.get()));
    RefreshActive(root, parent ? parent->activeInHierarchy_ : true);
    EndBuild();
    return root;
}

SceneObject& World::Instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                                SceneObject* parent) {
    // Placed before its components hear OnCreated, so they see the final pose.
    ++buildDepth_;
    SceneObject& copy = Instantiate(original, parent);
    copy.SetPositionAndRotation(position, rotation);
    EndBuild();
    return copy;
}

void World::Destroy(SceneObject& object, float delaySeconds) {
    if (!(delaySeconds > 0.0f)) delaySeconds = 0.0f; // NaN: at the end of this frame, not never
    if (delaySeconds > 0.0f) {
        // An endless delay (infinity) is never due.
        const double due = std::isinf(delaySeconds) ? std::numeric_limits<double>::infinity()
                                                    : GameClock::DueAt(time_.time, delaySeconds);
        delayedDestroys_.Schedule(due, object.id_);
        return;
    }
    if (object.IsTemplate()) {
        // A template is not in a scene: it goes at once, with no lifecycle.
        destroyQueue_.push_back(object.id_);
        return;
    }
    object.destroyCalled_ = true;
    if (object.destroyPending_) return;
    std::vector<const SceneObject*> subtree;
    CollectSubtree(object, subtree);
    for (const SceneObject* o : subtree) {
        const_cast<SceneObject*>(o)->destroyPending_ = true;
        for (auto& c : o->components_)
            if (c) MarkDestroyed(*c);
    }
    destroyQueue_.push_back(object.id_);
}

void World::Destroy(Component& component) {
    component.removeCalled_ = true;
    if (component.destroyPending_) return;
    MarkDestroyed(component);
    componentDestroyQueue_.push_back(Ref<Component>(&component));
}

void World::MarkDestroyed(Component& c) {
    if (c.destroyPending_) return;
    c.destroyPending_ = true;
    // Destroyed during a frame, it keeps its steps of that frame; destroyed
    // between frames, it is as good as gone for the next one.
    c.destroyFrame_ = inFrame_ ? time_.frameCount : 0;
}

void World::DontDestroyOnLoad(SceneObject& object) {
    SceneObject& root = object.Root();
    if (root.IsTemplate()) return;
    std::vector<const SceneObject*> subtree;
    CollectSubtree(root, subtree);
    for (const SceneObject* o : subtree)
        const_cast<SceneObject*>(o)->scene_ = SceneKind::Persistent;
}

SceneObject* World::Resolve(ObjectId id) const {
    if (!id.IsValid() || id.world != serial_ || id.index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[id.index];
    return (slot.generation == id.generation && slot.object) ? slot.object.get() : nullptr;
}

SceneObject* World::Find(std::string_view name) const {
    const size_t slash = name.find('/');
    const std::string_view head = name.substr(0, slash);
    for (ObjectId id : creationOrder_) {
        SceneObject* o = Resolve(id);
        if (!o || !o->activeInHierarchy_ || o->destroyPending_) continue;
        if (slash == std::string_view::npos) {
            if (o->name_ == name) return o;
        } else if (!o->parent_.IsValid() && o->name_ == head) {
            if (SceneObject* f = o->Find(name.substr(slash + 1)); f && f->activeInHierarchy_) return f;
        }
    }
    return nullptr;
}

std::vector<SceneObject*> World::Objects() const {
    std::vector<SceneObject*> out;
    for (ObjectId id : creationOrder_)
        if (SceneObject* o = Resolve(id)) out.push_back(o);
    return out;
}

std::vector<SceneObject*> World::RootObjects() const {
    std::vector<SceneObject*> out;
    for (ObjectId id : creationOrder_)
        if (SceneObject* o = Resolve(id); o && !o->parent_.IsValid()) out.push_back(o);
    return out;
}

// ---------------------------------------------------------------------------
// [SECTION] Lifecycle

void World::List(Component& c) {
    c.live_ = true;
    c.creationOrder_ = ++componentsAttached_;
    const std::uint32_t type = ComponentTypeIndex(typeid(c));
    if (type >= typeLists_.size()) typeLists_.resize(type + 1);
    ComponentList& list = typeLists_[type];
    c.typeList_ = type;
    c.typeIndex_ = static_cast<std::uint32_t>(list.items.size());
    list.items.push_back(&c);
    // Only components whose class has the step join its walk (Component::Steps).
    const Component::StepTraits steps = c.Steps();
    const bool known = steps.type && *steps.type == typeid(c);
    if (!known || steps.frame) {
        c.frameIndex_ = static_cast<std::uint32_t>(frameList_.items.size());
        frameList_.items.push_back(&c);
    }
    if (!known || steps.physics) {
        c.physicsIndex_ = static_cast<std::uint32_t>(physicsList_.items.size());
        physicsList_.items.push_back(&c);
    }
}

void World::Unlist(Component& c) {
    if (c.typeList_ != Component::kUnlisted) {
        ComponentList& list = typeLists_[c.typeList_];
        list.items[c.typeIndex_] = nullptr;
        if (list.holes++ == 0) holedTypeLists_.push_back(c.typeList_);
        c.typeList_ = c.typeIndex_ = Component::kUnlisted;
    }
    if (c.frameIndex_ != Component::kUnlisted) {
        frameList_.items[c.frameIndex_] = nullptr;
        ++frameList_.holes;
        c.frameIndex_ = Component::kUnlisted;
    }
    if (c.physicsIndex_ != Component::kUnlisted) {
        physicsList_.items[c.physicsIndex_] = nullptr;
        ++physicsList_.holes;
        c.physicsIndex_ = Component::kUnlisted;
    }
}

void World::ComponentAttached(Component& c) {
    List(c);
    if (buildDepth_ > 0) {
        buildQueue_.push_back(Ref<Component>(&c));
        return;
    }
    Activate(c);
}

void World::Activate(Component& c) {
    if (tearingDown_ || c.destroyPending_ || !c.object_->activeInHierarchy_) return;
    if (!c.created_) {
        c.created_ = true;
        c.OnCreated();
        if (c.destroyPending_ || !c.object_->activeInHierarchy_) return;
    }
    if (c.enabled_ && !c.enabledState_) {
        c.enabledState_ = true;
        c.OnEnabled();
    }
    if (c.enabledState_ && !c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        pendingStart_.push_back(Ref<Component>(&c));
    }
}

void World::Deactivate(Component& c, bool stopRoutines) {
    if (c.enabledState_) {
        c.enabledState_ = false;
        c.OnDisabled();
    }
    if (stopRoutines) c.StopAllRoutines();
}

void World::RefreshActive(SceneObject& object, bool parentActive) {
    const bool now = object.activeSelf_ && parentActive;
    const bool before = object.activeInHierarchy_;
    ++sceneChanges_;
    object.activeInHierarchy_ = now;
    if (before != now && buildDepth_ == 0) {
        for (size_t i = 0; i < object.components_.size(); ++i) {
            Component* c = object.components_[i].get();
            if (!c || c->destroyPending_) continue;
            if (now)
                Activate(*c);
            else
                Deactivate(*c, true);
        }
    }
    // The children as they were now, as if copied: a handler below may add,
    // move or remove children. They go on one stack shared by the whole walk
    // (each level reads its own stretch by index, the vector may grow under
    // it), so an activation change allocates nothing once the stack has grown.
    const size_t base = refreshStack_.size();
    refreshStack_.insert(refreshStack_.end(), object.children_.begin(), object.children_.end());
    const size_t end = refreshStack_.size();
    for (size_t i = base; i < end; ++i)
        if (SceneObject* child = Resolve(refreshStack_[i])) RefreshActive(*child, object.activeInHierarchy_);
    refreshStack_.resize(base);
}

void World::BeginBuild() {
    ++buildDepth_;
}

void World::EndBuild() {
    assert(buildDepth_ > 0);
    if (--buildDepth_ > 0) return;
    std::vector<Ref<Component>> queue;
    std::swap(queue, buildQueue_);
    // OnCreated/OnEnabled in creation order, now that the whole batch exists.
    for (auto& r : queue)
        if (Component* c = r.Get()) Activate(*c);
}

void World::FlushStarts() {
    // First frames can create objects whose first frame comes before the same
    // per-frame step, so keep going until nothing is pending. The batch and
    // the pending list trade storage, so a frame's starts (an object taken
    // from a pool and given back before its first frame is queued again at
    // every activation) allocate nothing once both have grown.
    while (!pendingStart_.empty()) {
        std::vector<Ref<Component>> batch;
        std::swap(batch, startBatch_); // empty, with the storage of an earlier batch
        std::swap(batch, pendingStart_);
        for (auto& r : batch) {
            Component* c = r.Get();
            if (!c) continue;
            c->startQueued_ = false;
            if (c->started_ || c->destroyPending_ || !c->enabledState_) continue;
            c->started_ = true;
            c->OnFirstFrame();
        }
        batch.clear();
        if (batch.capacity() > startBatch_.capacity()) std::swap(batch, startBatch_);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Destruction

void World::DestroyNow(SceneObject& object) {
    ++sceneChanges_;
    std::vector<const SceneObject*> subtree;
    CollectSubtree(object, subtree);
    std::vector<ObjectId> ids;
    for (const SceneObject* o : subtree) {
        ids.push_back(o->id_);
        const_cast<SceneObject*>(o)->destroyPending_ = true;
        for (auto& c : o->components_)
            if (c) c->destroyPending_ = true;
    }
    // Everything is disabled first, then destroyed, so OnDestroyed can still
    // read siblings and children.
    // By index: a handler may add components to these objects (and so move the list).
    for (ObjectId id : ids)
        if (SceneObject* o = Resolve(id))
            for (size_t i = 0; i < o->components_.size(); ++i)
                if (Component* c = o->components_[i].get()) Deactivate(*c, true);
    for (ObjectId id : ids)
        if (SceneObject* o = Resolve(id))
            for (size_t i = 0; i < o->components_.size(); ++i)
                if (Component* c = o->components_[i].get(); c && c->created_ && !c->destroyedCalled_) {
                    c->destroyedCalled_ = true;
                    c->OnDestroyed();
                }
    if (SceneObject* p = object.Parent()) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), object.id_), sib.end());
    }
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        if (SceneObject* o = Resolve(*it)) FreeObject(*o);
}

void World::FreeObject(SceneObject& object) {
    ++sceneChanges_;
    for (size_t i = 0; i < object.components_.size(); ++i)
        if (Component* c = object.components_[i].get()) {
            c->StopAllRoutines();
            c->live_ = false;
            Unlist(*c);
            detail::KillCell(c->cell_);
        }
    detail::KillCell(object.cell_);
    if (object.orderIndex_ != 0xffffffffu) {
        creationOrder_[object.orderIndex_] = ObjectId{};
        ++creationOrderHoles_;
        object.orderIndex_ = 0xffffffffu;
    }
    Slot& slot = slots_[object.id_.index];
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    freeSlots_.push_back(object.id_.index);
    objectGraveyard_.push_back(std::move(slot.object));
}

void World::DestroyComponentNow(Component& c) {
    Deactivate(c, true);
    if (c.created_ && !c.destroyedCalled_) {
        c.destroyedCalled_ = true;
        c.OnDestroyed();
    }
    c.StopAllRoutines(); // any OnDestroyed started goes with the component
    c.live_ = false;
    Unlist(c);
    detail::KillCell(c.cell_);
    SceneObject& o = *c.object_;
    // The slot stays (empty), so other components of the object keep their Refs.
    componentGraveyard_.push_back(std::move(o.components_[c.slot_]));
}

void World::Close(ComponentList& list, std::uint32_t Component::*index) {
    size_t w = 0;
    for (size_t i = 0; i < list.items.size(); ++i)
        if (Component* c = list.items[i]) {
            if (w != i) {
                list.items[w] = c;
                c->*index = static_cast<std::uint32_t>(w);
            }
            ++w;
        }
    list.items.resize(w);
    list.holes = 0;
}

void World::CompactComponents() {
    // A list is closed up once a quarter of it is empty (the frame's walks
    // skip empty entries meanwhile): each closing moves at most three live
    // entries per empty one, and only lists that lost something are looked at.
    const auto sparse = [](size_t holes, size_t size) { return holes != 0 && holes * 4 >= size; };
    size_t kept = 0;
    for (std::uint32_t type : holedTypeLists_) {
        ComponentList& list = typeLists_[type];
        if (sparse(list.holes, list.items.size()))
            Close(list, &Component::typeIndex_);
        else if (list.holes != 0)
            holedTypeLists_[kept++] = type;
    }
    holedTypeLists_.resize(kept);
    // The step lists are closed up by their walks too; this catches a list
    // no walk goes through (physics at time scale 0).
    if (sparse(frameList_.holes, frameList_.items.size())) Close(frameList_, &Component::frameIndex_);
    if (sparse(physicsList_.holes, physicsList_.items.size())) Close(physicsList_, &Component::physicsIndex_);
    if (sparse(creationOrderHoles_, creationOrder_.size())) {
        size_t w = 0;
        for (size_t i = 0; i < creationOrder_.size(); ++i)
            if (creationOrder_[i].IsValid()) {
                if (w != i) {
                    creationOrder_[w] = creationOrder_[i];
                    Resolve(creationOrder_[w])->orderIndex_ = static_cast<std::uint32_t>(w);
                }
                ++w;
            }
        creationOrder_.resize(w);
        creationOrderHoles_ = 0;
    }
    if (objectGraveyard_.empty() && componentGraveyard_.empty()) return;
    // Destructors run last: a component's destructor may not touch the world.
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<std::unique_ptr<Component>> comps;
    std::swap(objects, objectGraveyard_);
    std::swap(comps, componentGraveyard_);
}

void World::Reap() {
    // Delayed destructions that are due join this frame's, in the order they
    // were asked for.
    if (!delayedDestroys_.Empty()) {
        dueDestroys_.clear();
        delayedDestroys_.Collect(time_.time, dueDestroys_, TimerWheel<ObjectId>::Order::Scheduled);
        for (const auto& e : dueDestroys_)
            if (SceneObject* o = Resolve(e.payload)) {
                if (o->IsTemplate())
                    destroyQueue_.push_back(e.payload);
                else
                    Destroy(*o);
            }
        dueDestroys_.clear();
    }
    // OnDestroyed may destroy more; keep reaping until the queues are empty.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Ref<Component>> comps;
        std::swap(comps, componentDestroyQueue_);
        for (auto& r : comps)
            if (Component* c = r.Get(); c && c->live_) DestroyComponentNow(*c);
        std::vector<ObjectId> objs;
        std::swap(objs, destroyQueue_);
        for (ObjectId id : objs) {
            SceneObject* o = Resolve(id);
            if (!o) continue;
            if (o->IsTemplate()) {
                std::vector<const SceneObject*> subtree;
                CollectSubtree(*o, subtree);
                if (SceneObject* p = o->Parent()) {
                    auto& sib = p->children_;
                    sib.erase(std::remove(sib.begin(), sib.end(), id), sib.end());
                }
                for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
                    FreeObject(*const_cast<SceneObject*>(*it));
            } else {
                DestroyNow(*o);
            }
        }
    }
    CompactComponents();
}

// ---------------------------------------------------------------------------
// [SECTION] Scenes

void World::RegisterScene(std::string name, SceneBuilder build) {
    for (auto& s : scenes_)
        if (s.first == name) {
            s.second = std::move(build);
            return;
        }
    scenes_.emplace_back(std::move(name), std::move(build));
}

bool World::HasScene(std::string_view name) const {
    return std::any_of(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s.first == name; });
}

std::shared_ptr<SceneLoad> World::LoadSceneAsync(std::string name) {
    auto load = std::make_shared<SceneLoad>();
    load->sceneName = std::move(name);
    if (!HasScene(load->sceneName)) {
        Log::Error("scene \"" + load->sceneName + "\" is not registered; nothing is loaded");
        load->isDone = true;
        return load;
    }
    if (pendingLoad_) pendingLoad_->isDone = true; // superseded by the later request
    pendingLoad_ = load;
    return load;
}

bool World::LoadScene(std::string_view name) {
    auto load = LoadSceneAsync(std::string(name));
    if (load->isDone) return false;
    FinishSceneLoad();
    return load->succeeded;
}

void World::FinishSceneLoad() {
    std::shared_ptr<SceneLoad> load = std::move(pendingLoad_);
    pendingLoad_.reset();
    if (!load) return;
    // Every object of the loaded scene goes now; persistent ones and templates stay.
    // Freed objects stay in the graveyard until the frame compacts: a load
    // may come from inside a step that is still walking the component lists.
    for (SceneObject* root : RootObjects())
        if (root->scene_ == SceneKind::Loaded) DestroyNow(*root);
    SceneBuilder build;
    for (auto& s : scenes_)
        if (s.first == load->sceneName) build = s.second;
    activeScene_ = load->sceneName;
    BeginBuild();
    build(*this);
    EndBuild();
    ++sceneLoads_;
    load->succeeded = true;
    load->isDone = true;
    ForEachSystem([&](FrameSystem& s) { s.OnSceneLoaded(*this, activeScene_); });
}

// ---------------------------------------------------------------------------
// [SECTION] The frame

namespace {
constexpr size_t kStepsAhead = 4;
} // namespace

void World::RunSteps(ComponentList& list, bool Component::*noStep, std::uint32_t Component::*index,
                     void (Component::*step)()) {
    // Components added during the loop wait for the next one (they need their
    // first frame first). Empty entries and components that turned out to
    // have no such step are closed up on the way: an entry moves down only
    // after the first gap, so a list without gaps is only read.
    const size_t n = list.items.size();
    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
        // The components a few places on are fetched while this one steps:
        // in a large world their lines left the cache since the last frame.
        if (i + kStepsAhead < n)
            if (const Component* next = list.items[i + kStepsAhead]) __builtin_prefetch(next);
        Component* c = list.items[i];
        if (!c) {
            --list.holes;
            continue;
        }
        // A component destroyed during this frame keeps working until its end.
        if (!(c->*noStep) && c->started_ && c->enabledState_ && c->live_ &&
            (!c->destroyPending_ || c->destroyFrame_ == time_.frameCount)) {
            (c->*step)();
            // Its step may have freed it (a scene load): its entry is empty now.
            if (!list.items[i]) {
                --list.holes;
                continue;
            }
        }
        if (c->*noStep) {
            c->*index = Component::kUnlisted;
            continue;
        }
        if (w != i) {
            list.items[w] = c;
            c->*index = static_cast<std::uint32_t>(w);
        }
        ++w;
    }
    if (w == n) return;
    // Close the gap behind the walk: components added during it come next.
    for (size_t i = n; i < list.items.size(); ++i) {
        Component* c = list.items[i];
        if (!c) {
            --list.holes;
            continue;
        }
        list.items[w] = c;
        c->*index = static_cast<std::uint32_t>(w);
        ++w;
    }
    list.items.resize(w);
}

void World::RunPhysicsStep() {
    time_.inPhysicsStep = true;
    FlushStarts();
    RunSteps(physicsList_, &Component::noPhysicsStep_, &Component::physicsIndex_, &Component::OnPhysicsStep);
    ForEachSystem([&](FrameSystem& s) { s.PhysicsStep(*this, time_.fixedDeltaTime); });
    ForEachSystem([&](FrameSystem& s) { s.AfterPhysicsStep(*this); });
    ++time_.physicsStepCount;
    time_.fixedTime += time_.fixedDeltaTime;
    routines_->ResumePhysicsWaiters(time_.physicsStepCount);
    time_.inPhysicsStep = false;
}

void World::RunDelayedCalls() {
    if (delayedCalls_.Empty() && heldCalls_.empty()) return;
    // Moved (not copied) into the reused list, so a frame with calls due
    // allocates nothing once the lists have grown.
    dueCalls_.clear();
    delayedCalls_.Collect(time_.time, dueCalls_, TimerWheel<DelayedCall>::Order::Due);
    if (!heldCalls_.empty()) {
        // Held ones made before this frame are due; those made in it wait.
        const size_t fromWheel = dueCalls_.size();
        size_t kept = 0;
        for (size_t i = 0; i < heldCalls_.size(); ++i) {
            CallEntry& c = heldCalls_[i];
            if (c.payload.frame < time_.frameCount)
                dueCalls_.push_back(std::move(c));
            else if (kept++ != i)
                heldCalls_[kept - 1] = std::move(c);
        }
        heldCalls_.resize(kept);
        // Earliest due first, in scheduling order among equals, wherever they waited.
        if (dueCalls_.size() != fromWheel)
            std::sort(dueCalls_.begin(), dueCalls_.end(), [](const CallEntry& a, const CallEntry& b) {
                return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
            });
    }
    for (dueRun_ = 0; dueRun_ < dueCalls_.size();) {
        // Moved out: the call may cancel (and so erase) the ones after it;
        // the ones before dueRun_ are never read again.
        const DelayedCall c = std::move(dueCalls_[dueRun_++].payload);
        Component* target = c.target.Get();
        if (!target) continue; // destroyed meanwhile: dropped
        if (!target->CallOperation(c.name))
            Log::Error(std::string(target->TypeName()) + " of \"" + target->Object().Name() +
                       "\" has no operation named \"" + c.name + "\"");
    }
    dueCalls_.clear();
    dueRun_ = 0;
}

void World::Frame(float unscaledDelta) {
    using PhaseClock = std::chrono::steady_clock;
    const auto frameStart = PhaseClock::now();
    auto seconds = [](PhaseClock::time_point a, PhaseClock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    if (unscaledDelta < 0.0f) unscaledDelta = 0.0f;
    ++time_.frameCount;
    inFrame_ = true;
    time_.unscaledDeltaTime = unscaledDelta;
    time_.unscaledTime += unscaledDelta;
    time_.deltaTime = unscaledDelta * time_.timeScale;
    time_.time += time_.deltaTime;
    routines_->BeginFrame(time_.frameCount, time_.time);

    // 1. Scene load.
    if (pendingLoad_) {
        FinishSceneLoad();
        CompactComponents(); // nothing walks the lists here
    }

    // 2. Physics steps.
    const auto physicsStart = PhaseClock::now();
    physicsAccumulator_ += std::min<double>(time_.deltaTime, time_.maximumCatchUp);
    const double step = time_.fixedDeltaTime;
    while (time_.timeScale > 0.0f && physicsAccumulator_ + 1e-7 >= step) {
        physicsAccumulator_ -= step;
        RunPhysicsStep();
    }
    if (physicsAccumulator_ < 0.0) physicsAccumulator_ = 0.0;
    const auto physicsEnd = PhaseClock::now();

    // 3. Input.
    ForEachSystem([&](FrameSystem& s) { s.SampleInput(*this); });

    // 4. Per-frame steps.
    FlushStarts();
    RunSteps(frameList_, &Component::noFrameStep_, &Component::frameIndex_, &Component::OnFrame);
    const auto navigationStart = PhaseClock::now();
    ForEachSystem([&](FrameSystem& s) { s.AfterFrameStep(*this, time_.deltaTime); });
    const auto navigationEnd = PhaseClock::now();

    // 5. Routines and delayed calls.
    routines_->ResumeFrameWaiters(time_.frameCount, time_.time);
    RunDelayedCalls();

    // 6. Animation.
    ForEachSystem([&](FrameSystem& s) { s.Animate(*this, time_.deltaTime); });

    // 7. Rendering and GUI.
    const auto renderStart = PhaseClock::now();
    ForEachSystem([&](FrameSystem& s) { s.Render(*this); });
    ForEachSystem([&](FrameSystem& s) { s.Gui(*this); });
    const auto renderEnd = PhaseClock::now();

    // 8. Deferred destruction.
    inFrame_ = false;
    Reap();
    ForEachSystem([&](FrameSystem& s) { s.EndFrame(*this); });

    phases_.physics = seconds(physicsStart, physicsEnd);
    phases_.navigation = seconds(navigationStart, navigationEnd);
    phases_.rendering = seconds(renderStart, renderEnd);
    phases_.logic = std::max(0.0, seconds(frameStart, PhaseClock::now()) - phases_.physics -
                                      phases_.navigation - phases_.rendering);
}

void StepFrames(World& world, int frames, float delta) {
    for (int i = 0; i < frames && !world.QuitRequested(); ++i)
        world.Frame(delta);
}

void RunFor(World& world, double seconds, float delta, int maxFrames) {
    if (!(seconds > 0.0)) return;
    const double end = GameClock::DueAt(world.Time().time, seconds);
    for (int i = 0; i < maxFrames && world.Time().time < end && !world.QuitRequested(); ++i)
        world.Frame(delta);
}

} // namespace platform
