#pragma once
// World: the engine. It owns every scene object, the scenes, the clock, the
// frame routines and the frame systems, and runs the frame.
//
// One frame (World::Frame), in order:
//   1. A scene load that was requested earlier completes: every object of the
//      loaded scene is destroyed at once, the new scene is built, its
//      components are created and enabled, systems hear OnSceneLoaded.
//   2. Physics: as many fixed 0.02 s steps as the scaled time accumulated
//      allows (at most 0.1 s of catch-up per frame). Each step: pending first
//      frames; every active component's OnPhysicsStep; each system's
//      PhysicsStep, then AfterPhysicsStep (trigger contacts); routines waiting
//      for the next physics step resume.
//   3. Input is sampled (systems' SampleInput).
//   4. Pending first frames, then every active component's OnFrame in
//      creation order; then systems' AfterFrameStep (navigation).
//   5. Routines waiting for the next frame, for seconds or for a condition
//      resume; delayed calls by name that are due run.
//   6. Animation (systems' Animate).
//   7. Rendering, then the GUI pass.
//   8. Deferred destruction takes effect (objects and components destroyed
//      this frame, and delayed destructions now due); systems' EndFrame.
//      Until then a destroyed object keeps working: one destroyed by an
//      earlier step of this frame still gets its own steps. One destroyed
//      between frames (tests, start-up code) gets no steps in the next.
//
// Time: the game clock (Time().time) is the scaled time at the start of the
// frame; Time().DeltaTime() is the frame's scaled delta, or the fixed step
// inside a physics step. A time scale of 0 stops physics steps, second-waits
// and the clock. The target frame rate only paces real-time runs; headless
// runs step frames with a fixed delta.
//
// Several worlds may exist at once (tests, tools). The current one
// (World::Current()) is the newest that is still alive, whatever order the
// others ended in; a world being torn down is current while it tears down.
// Refs do not depend on it: each names its object's own world and reads as
// empty once that world is gone. Everything here runs on the main thread,
// except Current(), which any thread may read.

#include "platform/core/EventTable.h"
#include "platform/core/FrameSystem.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TimerWheel.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace platform {

/// The clock and counters of the running world.
struct FrameTime {
    double time = 0.0;      ///< game clock: scaled time at the start of this frame
    float deltaTime = 0.0f; ///< scaled delta of this frame
    float unscaledDeltaTime = 0.0f;
    double unscaledTime = 0.0;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f; ///< the physics step
    float maximumCatchUp = 0.1f;  ///< at most this much scaled time is simulated per frame
    double fixedTime = 0.0;       ///< scaled time simulated by physics so far
    std::uint64_t frameCount = 0; ///< frames begun so far (1 during the first frame)
    std::uint64_t physicsStepCount = 0;
    bool inPhysicsStep = false;
    int targetFrameRate = -1; ///< -1: as fast as the display allows

    /// The delta to use right now: the fixed step inside a physics step, else the frame's.
    float DeltaTime() const { return inPhysicsStep ? fixedDeltaTime : deltaTime; }
};

/// Wall-clock seconds the last frame spent in each part (for the --stats line).
struct FramePhases {
    double physics = 0.0;    ///< the physics steps (components' fixed steps, simulation, contacts)
    double navigation = 0.0; ///< systems' AfterFrameStep (navigation agents)
    double rendering = 0.0;  ///< systems' Render and Gui
    double logic = 0.0;      ///< the rest: scene load, input, per-frame steps, routines, animation
};

/// The state of an asynchronous scene load.
struct SceneLoad {
    std::string sceneName;
    bool isDone = false;
    bool succeeded = false;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The newest world still alive (the one being torn down while it tears down), or null.
    static World* Current();
    /// The live world with that serial (ObjectId::world), or null once it is gone.
    static World* FromSerial(std::uint32_t serial);
    /// This world's serial, the world part of its objects' ids.
    std::uint32_t Serial() const { return serial_; }

    // --- Objects ----------------------------------------------------------
    /// A new active object in the loaded scene (or under `parent`, in its scene).
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    /// A new object stored outside every scene, for copying. Its components
    /// never run; children made under it are template objects too.
    SceneObject& CreateTemplate(std::string name);
    /// Copies `original` and its whole hierarchy with every component; the
    /// copy's root is named like the original plus "(Clone)", keeps the
    /// original's local transform and is placed under `parent` (none: root of
    /// the loaded scene). Refs inside the copied hierarchy are remapped.
    /// Children marked for destruction are left out whole (with their own
    /// children), components removed this frame are left out; an original
    /// that is itself marked is still copied whole.
    SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    /// As above, then places the copy at a world position and rotation.
    SceneObject& Instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                             SceneObject* parent = nullptr);
    /// Marks the object (and its children) for destruction at the end of the
    /// frame, or `delaySeconds` of game time from now.
    void Destroy(SceneObject& object, float delaySeconds = 0.0f);
    /// Removes one component at the end of the frame.
    void Destroy(Component& component);
    /// Moves a root object (the root of `object`) to the persistent scene.
    void DontDestroyOnLoad(SceneObject& object);

    /// The live object of an id, or null.
    SceneObject* Resolve(ObjectId id) const;
    /// First active object of that name, in creation order ("A/B" finds B under a root A).
    SceneObject* Find(std::string_view name) const;
    /// First component of type T on an active object, in creation order.
    template <class T>
    T* FindObjectOfType() const {
        // Each list holds one concrete type in creation order: its first
        // component on an active object is its candidate.
        Component* best = nullptr;
        for (const ComponentList& list : typeLists_) {
            if (!ListHolds<T>(list)) continue;
            for (Component* c : list.items)
                if (c && !c->destroyPending_ && c->object_->activeInHierarchy_) {
                    if (!best || c->creationOrder_ < best->creationOrder_) best = c;
                    break;
                }
        }
        return best ? CastTo<T>(best) : nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<Component*> found;
        int lists = 0;
        for (const ComponentList& list : typeLists_) {
            if (!ListHolds<T>(list)) continue;
            const size_t before = found.size();
            for (Component* c : list.items)
                if (c && !c->destroyPending_ && c->object_->activeInHierarchy_) found.push_back(c);
            lists += found.size() != before ? 1 : 0;
        }
        if (lists > 1)
            std::sort(found.begin(), found.end(), [](const Component* a, const Component* b) {
                return a->creationOrder_ < b->creationOrder_;
            });
        std::vector<T*> out;
        out.reserve(found.size());
        for (Component* c : found)
            out.push_back(CastTo<T>(c));
        return out;
    }
    /// Counts every change of a transform, a parent or an active flag of any
    /// object of this world (and object creation and destruction). Two equal
    /// readings mean nothing moved in between; the value itself means nothing.
    std::uint64_t SceneChanges() const { return sceneChanges_; }
    /// Every object in the scenes (not templates), in creation order.
    std::vector<SceneObject*> Objects() const;
    /// Root objects of the scenes, in creation order.
    std::vector<SceneObject*> RootObjects() const;

    // --- Scenes -----------------------------------------------------------
    using SceneBuilder = std::function<void(World&)>;
    /// Registers a scene: `build` creates its objects when it is loaded.
    void RegisterScene(std::string name, SceneBuilder build);
    bool HasScene(std::string_view name) const;
    /// Starts loading a scene; it completes at the start of a later frame.
    /// An unknown name logs an error and the load completes unsuccessfully.
    std::shared_ptr<SceneLoad> LoadSceneAsync(std::string name);
    /// Loads a scene now (start-up, tests). False for an unknown name.
    bool LoadScene(std::string_view name);
    const std::string& ActiveSceneName() const { return activeScene_; }
    /// Number of scene loads completed.
    int SceneLoadCount() const { return sceneLoads_; }

    /// While building, new objects and components wait; EndBuild creates and
    /// enables them all in creation order (scene loads build this way).
    void BeginBuild();
    void EndBuild();

    // --- Frame ------------------------------------------------------------
    /// Runs one frame with `unscaledDelta` seconds since the previous one.
    void Frame(float unscaledDelta);
    const FrameTime& Time() const { return time_; }
    /// Where the last frame's wall-clock time went.
    const FramePhases& LastPhases() const { return phases_; }
    void SetTimeScale(float scale) { time_.timeScale = scale < 0.0f ? 0.0f : scale; }
    void SetTargetFrameRate(int fps) { time_.targetFrameRate = fps; }
    RoutineScheduler& Routines() { return *routines_; }
    /// The game's typed events (EventTable.h): sent at once, in order, to listening components.
    EventTable& Events() { return events_; }
    /// Asks the program to end after this frame.
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // --- Systems ----------------------------------------------------------
    template <class T, class... Args>
    T& AddSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        systems_.push_back({std::type_index(typeid(T)), std::move(s)});
        return ref;
    }
    template <class T>
    T* GetSystem() const {
        for (const auto& s : systems_)
            if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.system.get());
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.system.get())) return t;
        return nullptr;
    }
    template <class T>
    T& GetOrAddSystem() {
        if (T* t = GetSystem<T>()) return *t;
        return AddSystem<T>();
    }

private:
    friend class SceneObject;
    friend class Component;
    friend SceneObject* detail::ResolveObject(ObjectId);
    friend Component* detail::ResolveComponent(ObjectId, std::uint32_t);

    struct Slot {
        std::unique_ptr<SceneObject> object;
        std::uint32_t generation = 1;
    };
    // Live components in creation order; an entry is emptied (null) when its
    // component goes and the list is closed up later (see CompactComponents),
    // so taking one out touches nothing else.
    struct ComponentList {
        std::vector<Component*> items;
        std::uint32_t holes = 0; // null entries
    };
    /// Whether `list` holds Ts (its components are all of one concrete type).
    template <class T>
    static bool ListHolds(const ComponentList& list) {
        for (Component* c : list.items)
            if (c) return dynamic_cast<T*>(c) != nullptr;
        return false;
    }
    template <class T>
    static T* CastTo(Component* c) {
        if constexpr (requires { static_cast<T*>(c); })
            return static_cast<T*>(c);
        else
            return dynamic_cast<T*>(c);
    }
    struct SystemEntry {
        std::type_index type;
        std::unique_ptr<FrameSystem> system;
    };
    struct DelayedCall {
        Ref<Component> target;
        std::string name;
        std::uint64_t frame; // the frame it was made in (frameCount then)
    };
    using CallEntry = TimerWheel<DelayedCall>::Entry;

    SceneObject& NewObject(std::string name, SceneKind scene, SceneObject* parent);
    void FreeObject(SceneObject& object);
    void ComponentAttached(Component& c);
    void Activate(Component& c);
    void Deactivate(Component& c, bool stopRoutines);
    void RefreshActive(SceneObject& object, bool parentActive);
    void FlushStarts();
    void RunPhysicsStep();
    void RunSteps(ComponentList& list, bool Component::*noStep, std::uint32_t Component::*index,
                  void (Component::*step)());
    /// Lists a new live component in its type's list and both step lists.
    void List(Component& c);
    /// Empties a component's places in the lists (it is gone for the frame's walks and Find).
    void Unlist(Component& c);
    /// Closes up `list`'s empty entries, telling each moved component its new place.
    static void Close(ComponentList& list, std::uint32_t Component::*index);
    void RunDelayedCalls();
    void Reap();
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(Component& c);
    void MarkDestroyed(Component& c);
    void CompactComponents();
    /// Runs `hook` on the systems there were when the phase began, by index:
    /// a hook (or a component it calls, say a button handler that copies a
    /// level) may add a system, which moves the list; it joins from the next phase.
    template <class Hook>
    void ForEachSystem(Hook hook) {
        for (size_t i = 0, n = systems_.size(); i < n; ++i)
            hook(*systems_[i].system);
    }
    void FinishSceneLoad();
    void CollectSubtree(const SceneObject& root, std::vector<const SceneObject*>& out) const;

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    // Scene objects in creation order, for Objects() / Find; an invalid id
    // where one was freed, until the list is closed up.
    std::vector<ObjectId> creationOrder_;
    std::uint32_t creationOrderHoles_ = 0;
    // One list per concrete component type (by detail::ComponentTypeIndex),
    // and the indices of those with empty entries.
    std::vector<ComponentList> typeLists_;
    std::vector<std::uint32_t> holedTypeLists_;
    std::uint64_t componentsAttached_ = 0; // the last Component::CreationOrder given out
    std::uint64_t sceneChanges_ = 0;       // see SceneChanges; SceneObject's setters count here
    // The components that have a per-frame / physics step, in creation order;
    // one whose base step ran (it has none) drops out. The walks close up
    // empty entries as they go.
    ComponentList frameList_;
    ComponentList physicsList_;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<Component>> startBatch_; // spare storage for FlushStarts' batches
    std::vector<ObjectId> destroyQueue_;
    // The children RefreshActive walks, level after level (reused: no allocation per change).
    std::vector<ObjectId> refreshStack_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    // Delayed destructions, due in the order they were asked for.
    TimerWheel<ObjectId> delayedDestroys_;
    std::vector<TimerWheel<ObjectId>::Entry> dueDestroys_; // reused by Reap
    // Delayed calls by name. One due already when it is made (no delay, or
    // one too short to move the clock) waits in heldCalls_ for the call
    // phase of a later frame than its own; the rest wait in the wheel, whose
    // due times lie beyond the clock of the frame they were made in.
    TimerWheel<DelayedCall> delayedCalls_;
    std::vector<CallEntry> heldCalls_;
    // The calls being run by RunDelayedCalls, and how many of them have run:
    // a call may cancel the ones still to come.
    std::vector<CallEntry> dueCalls_;
    size_t dueRun_ = 0;
    std::vector<SystemEntry> systems_;
    std::unique_ptr<RoutineScheduler> routines_;
    EventTable events_;

    std::vector<std::pair<std::string, SceneBuilder>> scenes_;
    std::string activeScene_;
    std::shared_ptr<SceneLoad> pendingLoad_;
    int sceneLoads_ = 0;

    int buildDepth_ = 0;
    std::vector<Ref<Component>> buildQueue_;
    // Freed objects and components wait here until the end of the frame: a
    // step that freed them (a scene load) may still be running.
    std::vector<std::unique_ptr<SceneObject>> objectGraveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    FrameTime time_;
    FramePhases phases_;
    double physicsAccumulator_ = 0.0;
    bool quitRequested_ = false;
    bool tearingDown_ = false;
    bool inFrame_ = false; // from the start of Frame until its deferred destruction

    std::uint32_t serial_ = 0; // the world part of every ObjectId made here
};

/// Steps `frames` frames of `delta` seconds each (headless runs and tests).
void StepFrames(World& world, int frames, float delta = 1.0f / 60.0f);
/// Steps frames of `delta` until the game clock reached `seconds` more, or `maxFrames`.
void RunFor(World& world, double seconds, float delta = 1.0f / 60.0f, int maxFrames = 1000000);

} // namespace platform
