#pragma once
// Singleton<T>: the base of service-layer components of which exactly one
// instance is wanted (SDKBinding, SDKService, KXParamManager, SDKRateUs, ...).
//
//   class SDKService : public Singleton<SDKService> { GIANTS_COMPONENT(SDKService) ... };
//   SDKService::Instance()->startRegister(...);
//
// Lifecycle: the instance lives from its first lookup (or from the scene load
// that created it) to the end of the application, since the lookup marks its
// object to survive scene loads. A destroyed instance reads as absent, so the
// next lookup finds or creates a new one. A second T found later in a scene
// is left alone; classes that care (SDKBinding) remove their duplicates.
//
// Threading: which form to use.
//   - Main thread: Instance(). The pointer is good until the end of the
//     frame in which the instance is destroyed; keep a Ref across frames.
//   - Any other thread: OnMainThread([](T& t) { ... }). The action runs on
//     the main thread in the loom's next frame step with the instance found
//     (or made) then, so it never sees a freed one. A worker must not keep or
//     use the pointer Instance() returns: the main thread may destroy the
//     instance right after the lookup, and nothing holds it back.
// Instance() itself may still be called from any thread (it answers "is
// there one?" without touching the world's tables): the fast path takes no
// lock. Finding or creating the instance takes the per-type lock and touches
// the world, so the first lookup must happen on the main thread. The lock is
// recursive because T's OnCreated runs inside it (creating the component
// creates it at once) and may look itself up.

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "sdk/core/BareClassName.h"
#include "sdk/core/UFThreadLoom.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <typeinfo>

namespace sdk_detail {

/// A weak, thread-safe handle to a singleton component: the component and
/// its world in atomic words, cleared by the component's own destructor.
/// Reading it touches neither the world's object tables nor the object's
/// component list, which the main thread may be growing meanwhile. Reads as
/// null once the component or its object is destroyed (a pending destroy
/// included) or when another world is current.
template <class T>
class SingletonSlot {
public:
    /// The live instance, or null.
    T* Get() const {
        const platform::World* world = world_.load(std::memory_order_acquire);
        T* instance = instance_.load(std::memory_order_acquire);
        if (!world || !instance || world != platform::World::Current()) return nullptr;
        if (instance->IsDestroyed() || instance->Object().IsDestroyed()) return nullptr;
        return instance;
    }
    /// Stores `instance` (null clears).
    void Set(T* instance) {
        if (!instance) {
            Clear();
            return;
        }
        instance_.store(nullptr, std::memory_order_release);
        world_.store(&instance->GetWorld(), std::memory_order_release);
        owner_.store(static_cast<const void*>(static_cast<const platform::Component*>(instance)),
                     std::memory_order_release);
        instance_.store(instance, std::memory_order_release);
    }
    /// Clears the slot when it holds the component at `component` (its destructor calls this).
    void ClearIf(const platform::Component* component) {
        const void* expected = component;
        if (owner_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
            instance_.store(nullptr, std::memory_order_release);
            world_.store(nullptr, std::memory_order_release);
        }
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    void Clear() {
        instance_.store(nullptr, std::memory_order_release);
        owner_.store(nullptr, std::memory_order_release);
        world_.store(nullptr, std::memory_order_release);
    }
    std::atomic<const platform::World*> world_{nullptr};
    std::atomic<T*> instance_{nullptr};
    // The instance as a component, compared in ~Singleton when T is already gone.
    std::atomic<const void*> owner_{nullptr};
};

} // namespace sdk_detail

template <class T>
class Singleton : public platform::Component {
public:
    /// The one T: the stored instance, else the first active T in the scenes,
    /// else a new object named after the class carrying a new T. Found or
    /// created, its object is marked to survive scene loads. Null only when
    /// no world exists.
    static T* Instance() {
        if (T* t = _Instance.Get()) return t;
        std::lock_guard<std::recursive_mutex> guard(_lock());
        if (T* t = _Instance.Get()) return t;
        platform::World* world = platform::World::Current();
        if (!world) {
            platform::Log::Error("Singleton: no world exists, cannot create " +
                                 sdk_detail::BareClassName(typeid(T)));
            return nullptr;
        }
        T* found = world->FindObjectOfType<T>();
        if (!found) {
            platform::SceneObject& object = world->CreateObject(sdk_detail::BareClassName(typeid(T)));
            found = &object.AddComponent<T>();
            // T's OnCreated may already have stored itself (and may even have
            // removed itself); the stored instance wins.
            if (T* stored = _Instance.Get()) found = stored;
        }
        _Instance.Set(found);
        world->DontDestroyOnLoad(found->Object());
        return found;
    }

    /// Any thread: runs `action` on the main thread in the loom's next frame
    /// step with the instance of then (found or made as by Instance()). The
    /// form for worker threads: the instance cannot be freed under it. Dropped
    /// with an error line when there is no loom (UFThreadLoom::QueueOnMainThread)
    /// or no world by then.
    static void OnMainThread(std::function<void(T&)> action) {
        UFThreadLoom::QueueOnMainThread([action = std::move(action)] {
            if (T* t = Instance()) action(*t);
        });
    }

protected:
    Singleton() = default;
    Singleton(const Singleton&) = default;
    /// A destroyed instance leaves the slot empty, so no lookup sees freed memory.
    ~Singleton() override { _Instance.ClearIf(this); }

    /// The one instance; subclasses may set it themselves.
    static inline sdk_detail::SingletonSlot<T> _Instance;

private:
    static std::recursive_mutex& _lock() {
        static std::recursive_mutex lock;
        return lock;
    }
};
