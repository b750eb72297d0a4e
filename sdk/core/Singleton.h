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
// Threading: Instance() may be called from any thread. The fast path (the
// instance exists) takes no lock. Finding or creating the instance takes the
// per-type lock and touches the world, so the first lookup must happen on the
// main thread. The lock is recursive because T's OnCreated runs inside it
// (creating the component creates it at once) and may look itself up.

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "sdk/core/BareClassName.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <typeinfo>

namespace sdk_detail {

/// A weak, thread-safe handle to a singleton component: the object's id in
/// one atomic word plus the world it lives in. Reads as null once the object
/// is gone or when another world is current.
template <class T>
class SingletonSlot {
public:
    /// The live instance, or null.
    T* Get() const {
        const platform::World* world = world_.load(std::memory_order_acquire);
        const std::uint64_t packed = id_.load(std::memory_order_acquire);
        if (!world || packed == 0 || world != platform::World::Current()) return nullptr;
        platform::ObjectId id{static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
        platform::SceneObject* object = world->Resolve(id);
        if (!object || object->IsDestroyed()) return nullptr;
        return object->GetComponent<T>();
    }
    /// Stores `instance` (null clears).
    void Set(T* instance) {
        if (!instance) {
            id_.store(0, std::memory_order_release);
            world_.store(nullptr, std::memory_order_release);
            return;
        }
        const platform::ObjectId id = instance->Object().Id();
        world_.store(&instance->GetWorld(), std::memory_order_release);
        id_.store((static_cast<std::uint64_t>(id.index) << 32) | id.generation, std::memory_order_release);
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    std::atomic<const platform::World*> world_{nullptr};
    std::atomic<std::uint64_t> id_{0};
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

protected:
    /// The one instance; subclasses may set it themselves.
    static inline sdk_detail::SingletonSlot<T> _Instance;

private:
    static std::recursive_mutex& _lock() {
        static std::recursive_mutex lock;
        return lock;
    }
};
