#pragma once
// SDKFactory: turns a configured service name into an adapter class name and
// creates an instance of that class by name.
//
// Adapters are reached only by name at run time, through a registry keyed by
// the bare class name (no namespace). Each adapter registers itself where it
// is defined, in a Register...() function that one visible place calls (the
// start-up of the executable, or a test); nothing else names the adapter
// classes, so a build without an adapter simply has no such service. A name
// that is not registered yields empty, creates nothing and logs nothing.
//
// Threading: registration and creation on the main thread (creation makes
// scene objects).

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "sdk/core/BareClassName.h"

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

/// Base of classes that CreateInstance can make as plain (non-scene) objects.
class SDKObject {
public:
    virtual ~SDKObject() = default;
};

class SDKFactory {
public:
    /// How one registered class is made: on a scene object (components) and/or as a plain object.
    struct ClassEntry {
        std::function<platform::Component&(platform::SceneObject&)> addComponent;
        std::function<std::unique_ptr<SDKObject>()> createPlain;
    };

    /// `sdkType` followed by "SDKManager": "FaceBookAnalystic" gives "FaceBookAnalysticSDKManager".
    static std::string GetSDKClassName(const std::string& sdkType);

    /// Registers class C under `className` (its bare class name). A component
    /// class can be made by CreateVireoInstance, a default-constructible
    /// SDKObject by CreateInstance. A second registration of a name replaces the first.
    template <class C>
    static void RegisterClass(const std::string& className) {
        ClassEntry entry;
        if constexpr (std::is_base_of_v<platform::Component, C>)
            entry.addComponent = [](platform::SceneObject& object) -> platform::Component& {
                return object.AddComponent<C>();
            };
        if constexpr (std::is_base_of_v<SDKObject, C> && std::default_initializable<C>)
            entry.createPlain = [] { return std::unique_ptr<SDKObject>(std::make_unique<C>()); };
        Register(className, std::move(entry));
    }
    /// Registers class C under its own bare class name.
    template <class C>
    static void RegisterClass() {
        RegisterClass<C>(sdk_detail::BareClassName(typeid(C)));
    }
    /// Registers a class by its creation functions.
    static void Register(const std::string& className, ClassEntry entry);
    /// Drops a registration (tests).
    static void Unregister(const std::string& className);
    /// True when `className` is registered.
    static bool IsRegistered(const std::string& className);

    /// A new plain object of the named class as T. Empty, silently, when the
    /// name is not registered or names no plain class; empty with an error
    /// line when the class does not implement T.
    template <class T>
    static std::shared_ptr<T> CreateInstance(const std::string& className) {
        const ClassEntry* entry = Find(className);
        if (!entry || !entry->createPlain) return {};
        std::shared_ptr<SDKObject> object(entry->createPlain());
        if (!object) return {};
        T* t = dynamic_cast<T*>(object.get());
        if (!t) {
            platform::Log::Error("SDKFactory: class " + className +
                                 " does not implement the requested interface");
            return {};
        }
        return std::shared_ptr<T>(object, t);
    }

    /// A new scene object named `className` carrying a component of that
    /// class, returned as T (the adapter interface). With `dontDestroy` the
    /// object survives scene loads. An unregistered name creates nothing and
    /// logs nothing. A class that does not implement T logs an error, leaves
    /// its object in the scene and yields null.
    template <class T>
    static T* CreateVireoInstance(const std::string& className, bool dontDestroy) {
        const ClassEntry* entry = Find(className);
        platform::World* world = platform::World::Current();
        if (!entry || !entry->addComponent || !world) return nullptr;
        platform::SceneObject& object = world->CreateObject(className);
        entry->addComponent(object);
        if (dontDestroy) world->DontDestroyOnLoad(object);
        platform::Log::Info("创建Vireo实例：" + className);
        T* t = object.GetComponent<T>();
        if (!t) platform::Log::Error("创建Vireo实例失败，请检查脚本名:" + className);
        return t;
    }

private:
    static const ClassEntry* Find(const std::string& className);
};
