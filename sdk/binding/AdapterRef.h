#pragma once
// AdapterRef<I>: a weak reference to an adapter component through its
// interface I (adapters are components that also implement I). Reads as
// null once the adapter's object is gone.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

template <class I>
class AdapterRef {
public:
    AdapterRef() = default;
    AdapterRef(I* adapter) : ref_(dynamic_cast<platform::Component*>(adapter)) {}
    /// The adapter, or null.
    I* Get() const {
        platform::Component* c = ref_.Get();
        return c ? dynamic_cast<I*>(c) : nullptr;
    }
    I* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    platform::Ref<platform::Component> ref_;
};
