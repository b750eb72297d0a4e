// The world's event table: delivery at once and in order, listeners that
// go away, listeners added while an event is delivered, and no allocation
// per event once the listeners are in place.

#include "platform/core/EventTable.h"

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Allocations of this test binary, counted (the count is all this override adds).
std::atomic<long> gAllocations{0};

} // namespace

// Every form of the global allocation functions, so that whatever the
// library asks for is counted and freed the way it was allocated.
namespace {

void* Counted(std::size_t size, std::size_t alignment) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

} // namespace

void* operator new(std::size_t size) {
    if (void* p = Counted(size, 0)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Counted(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = Counted(size, static_cast<std::size_t>(alignment))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Counted(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

using platform::SceneObject;

struct Ping {
    int n = 0;
};
struct Pong {
    int n = 0;
};

/// Every listener writes "<name>:<event>" into one shared journal, so a test reads the order.
std::vector<std::string>* gJournal = nullptr;

class Hearer : public platform::Component {
    GIANTS_COMPONENT(Hearer)
public:
    std::string name;
    /// Sends a Pong from inside its Ping (a listener that sends).
    bool echo = false;
    /// Destroys this object when it hears a Ping.
    bool leaveOnPing = false;
    /// Adds `recruit` as a Ping listener when it hears a Ping.
    Hearer* recruit = nullptr;
    int pings = 0;

    void OnPing(const Ping& e) {
        ++pings;
        if (gJournal) gJournal->push_back(name + ":ping" + std::to_string(e.n));
        if (echo) GetWorld().Events().Send(Pong{e.n});
        if (recruit) GetWorld().Events().Listen<&Hearer::OnPing>(*recruit);
        if (leaveOnPing) GetWorld().Destroy(Object());
    }
    void OnPong(const Pong& e) {
        if (gJournal) gJournal->push_back(name + ":pong" + std::to_string(e.n));
    }
};

class EventTableTest : public testing_support::WorldTest {
protected:
    EventTableTest() { gJournal = &journal; }
    ~EventTableTest() override { gJournal = nullptr; }

    Hearer& Make(const std::string& name) {
        auto& h = world->CreateObject(name).AddComponent<Hearer>();
        h.name = name;
        return h;
    }
    platform::EventTable& Events() { return world->Events(); }

    std::vector<std::string> journal;
};

TEST_F(EventTableTest, DeliversAtOnceInListeningOrderAndNestedSendsBeforeReturning) {
    Hearer& a = Make("a");
    Hearer& b = Make("b");
    Hearer& c = Make("c");
    Events().Listen<&Hearer::OnPing>(b);
    Events().Listen<&Hearer::OnPing>(a);
    Events().Listen<&Hearer::OnPong>(c);
    Events().Listen<&Hearer::OnPing>(a); // twice: still heard once
    b.echo = true;
    Events().Send(Ping{1});
    // b's Pong reaches c before a hears the Ping: a listener's sends finish inside its call.
    EXPECT_EQ(journal, (std::vector<std::string>{"b:ping1", "c:pong1", "a:ping1"}));
    Events().Send(Pong{2});
    EXPECT_EQ(journal.back(), "c:pong2");
    EXPECT_EQ(Events().ListenerCount<Ping>(), 2u);
    EXPECT_EQ(Events().ListenerCount<Pong>(), 1u);
}

TEST_F(EventTableTest, ADestroyedListenerHearsUntilTheFrameEndsThenDropsOut) {
    Hearer& a = Make("a");
    Hearer& b = Make("b");
    Events().Listen<&Hearer::OnPing>(a);
    Events().Listen<&Hearer::OnPing>(b);
    a.leaveOnPing = true; // destroyed in the middle of a frame, during a delivery
    Events().Send(Ping{1});
    EXPECT_EQ(journal, (std::vector<std::string>{"a:ping1", "b:ping1"}));
    Events().Send(
        Ping{2}); // same frame: a's object still stands, as every destroyed object does until the frame ends
    EXPECT_EQ(journal.size(), 4u);
    Step(); // reaped
    journal.clear();
    Events().Send(Ping{3});
    EXPECT_EQ(journal, std::vector<std::string>{"b:ping3"});
    EXPECT_EQ(Events().ListenerCount<Ping>(), 1u);
}

TEST_F(EventTableTest, ARemovedComponentAndAnUnlistenedOneHearNothingMore) {
    Hearer& a = Make("a");
    Hearer& b = Make("b");
    Events().Listen<&Hearer::OnPing>(a);
    Events().Listen<&Hearer::OnPing>(b);
    Events().Unlisten<&Hearer::OnPing>(a);
    world->Destroy(b);
    Step();
    Events().Send(Ping{1});
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(Events().ListenerCount<Ping>(), 0u);
}

TEST_F(EventTableTest, AListenerAddedDuringDeliveryHearsTheNextEvent) {
    Hearer& a = Make("a");
    Hearer& late = Make("late");
    a.recruit = &late;
    Events().Listen<&Hearer::OnPing>(a);
    Events().Send(Ping{1});
    EXPECT_EQ(journal, std::vector<std::string>{"a:ping1"});
    a.recruit = nullptr;
    Events().Send(Ping{2});
    EXPECT_EQ(journal, (std::vector<std::string>{"a:ping1", "a:ping2", "late:ping2"}));
}

TEST_F(EventTableTest, SteadyDeliveryAllocatesNothing) {
    std::vector<Hearer*> hearers;
    for (int i = 0; i < 16; ++i) {
        hearers.push_back(&Make("h" + std::to_string(i)));
        Events().Listen<&Hearer::OnPong>(*hearers.back());
    }
    gJournal = nullptr;     // the journal's strings would allocate
    Events().Send(Pong{0}); // warm
    const long before = gAllocations.load();
    for (int i = 0; i < 1000; ++i)
        Events().Send(Pong{i});
    EXPECT_EQ(gAllocations.load() - before, 0) << "allocations in 1000 deliveries to 16 listeners";
}

} // namespace
