#pragma once
// EventTable: typed events sent by gameplay code to whoever listens, on the
// world that runs them (World::Events()).
//
// The contract:
//   - An event is any copyable struct. Send<E>(e) calls every listener of E
//     at once, in the order they started listening, before Send returns; so
//     an operation that sends several events keeps its steps in the order it
//     wrote them, exactly as if it had called the listeners itself.
//   - A listener is a member function `void C::On(const E&)` of a component C.
//     The table holds the component by id (as a Ref does): once the component
//     is gone (its object reaped at the end of the frame it was destroyed in,
//     or the component removed) it drops out. Until then it still hears
//     events, as a destroyed object keeps working until the frame ends.
//     Listeners hear events whether or not their object is active: a hidden
//     HUD still keeps its counters.
//   - A listener added while an event of the same type is being delivered
//     hears the next event, not this one. A listener removed meanwhile
//     (Unlisten) hears nothing more, not even the rest of this delivery.
//   - A listener may send events itself (of the same type too); they are
//     delivered before its own call returns.
//   - Steady state allocates nothing: one vector per event type, grown when a
//     listener is added, compacted in place once no delivery of that type is
//     running.
// Main thread only, like the rest of the world.

#include "platform/core/Ref.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace platform {

class EventTable {
public:
    EventTable() = default;
    EventTable(const EventTable&) = delete;
    EventTable& operator=(const EventTable&) = delete;

    /// Starts calling `Method` on `listener` for every E sent (see the contract above).
    /// Listening twice with the same method adds nothing.
    template <auto Method, class C>
    void Listen(C& listener) {
        using Traits = MethodTraits<decltype(Method)>;
        using E = typename Traits::Event;
        static_assert(std::is_base_of_v<typename Traits::Class, C>, "the listener must have the method");
        List& list = ListOf<E>();
        const Entry entry = MakeEntry(listener, &Thunk<Method, typename Traits::Class, E>);
        for (const Entry& e : list.entries)
            if (e.Same(entry)) return;
        list.entries.push_back(entry);
    }

    /// Stops calling `Method` on `listener`. Unknown pairs are ignored.
    template <auto Method, class C>
    void Unlisten(C& listener) {
        using Traits = MethodTraits<decltype(Method)>;
        using E = typename Traits::Event;
        List& list = ListOf<E>();
        const Entry entry = MakeEntry(listener, &Thunk<Method, typename Traits::Class, E>);
        for (Entry& e : list.entries)
            if (e.Same(entry)) e.thunk = nullptr;
        list.dirty = true;
        Compact(list);
    }

    /// Delivers `event` to every listener of E, in order, before returning.
    template <class E>
    void Send(const E& event) {
        const std::size_t type = TypeIndex<E>();
        if (type >= lists_.size() || !lists_[type]) return;
        List& list = *lists_[type];
        // Only the listeners present now: one added during delivery waits for the next event.
        const std::size_t count = list.entries.size();
        ++list.delivering;
        for (std::size_t i = 0; i < count; ++i) {
            // Indexing, not a held reference: a listener may add listeners (and grow the vector).
            const Entry e = list.entries[i];
            if (!e.thunk) continue;
            Component* c = detail::ResolveComponent(e.object, e.slot);
            if (!c) {
                list.entries[i].thunk = nullptr;
                list.dirty = true;
                continue;
            }
            e.thunk(*c, &event);
        }
        --list.delivering;
        Compact(list);
    }

    /// Listeners of E still held (those whose component is gone count until the next Send).
    template <class E>
    std::size_t ListenerCount() const {
        const std::size_t type = TypeIndex<E>();
        if (type >= lists_.size() || !lists_[type]) return 0;
        std::size_t n = 0;
        for (const Entry& e : lists_[type]->entries)
            if (e.thunk) ++n;
        return n;
    }

private:
    using ThunkFn = void (*)(Component&, const void*);

    struct Entry {
        ObjectId object{};
        std::uint32_t slot = 0;
        ThunkFn thunk = nullptr;
        bool Same(const Entry& o) const { return object == o.object && slot == o.slot && thunk == o.thunk; }
    };
    struct List {
        std::vector<Entry> entries;
        int delivering = 0;
        bool dirty = false;
    };

    template <class M>
    struct MethodTraits;
    template <class C, class E>
    struct MethodTraits<void (C::*)(const E&)> {
        using Class = C;
        using Event = E;
    };

    template <auto Method, class C, class E>
    static void Thunk(Component& c, const void* event) {
        (static_cast<C&>(c).*Method)(*static_cast<const E*>(event));
    }

    static Entry MakeEntry(Component& listener, ThunkFn thunk) {
        Entry e;
        e.object = detail::IdOf(&listener, &e.slot);
        e.thunk = thunk;
        return e;
    }

    static std::size_t NextTypeIndex() {
        // Worlds on other threads (tools, tests) may meet a new event type at the same moment.
        static std::atomic<std::size_t> next{0};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    /// A small dense index per event type, the same in every table.
    template <class E>
    static std::size_t TypeIndex() {
        static const std::size_t index = NextTypeIndex();
        return index;
    }

    template <class E>
    List& ListOf() {
        const std::size_t type = TypeIndex<E>();
        if (type >= lists_.size()) lists_.resize(type + 1);
        if (!lists_[type]) lists_[type] = std::make_unique<List>();
        return *lists_[type];
    }

    static void Compact(List& list) {
        if (list.delivering > 0 || !list.dirty) return;
        std::erase_if(list.entries, [](const Entry& e) { return e.thunk == nullptr; });
        list.dirty = false;
    }

    std::vector<std::unique_ptr<List>> lists_;
};

} // namespace platform
