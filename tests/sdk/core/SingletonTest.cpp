#include "sdk/core/Singleton.h"
#include "tests/support/TestWorld.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace platform;

namespace probe_ns {
// A namespaced type: its object must be named without the namespace.
class Probe : public Singleton<Probe> {
    GIANTS_COMPONENT(Probe)
public:
    static inline int created = 0;
    void OnCreated() override { ++created; }
};
} // namespace probe_ns

namespace {

// Looks itself up from its own OnCreated, as SDKBinding does.
class SelfLooking : public Singleton<SelfLooking> {
    GIANTS_COMPONENT(SelfLooking)
public:
    SelfLooking* seen = nullptr;
    void OnCreated() override { seen = Instance(); }
};

using probe_ns::Probe;

class SingletonTest : public testing_support::WorldTest {
protected:
    SingletonTest() { Probe::created = 0; }
};

TEST_F(SingletonTest, InstanceCreatesFindsAndRecreates) {
    enum class Start { Empty, ObjectInScene, DestroyedInstance };
    struct Case {
        const char* what;
        Start start;
        bool reuseExisting;
    };
    const Case cases[] = {
        {"no object: one object named after the class", Start::Empty, false},
        {"an object in the scene is found and kept", Start::ObjectInScene, true},
        {"after destruction a new one is made", Start::DestroyedInstance, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_unique<World>();
        Probe::created = 0;
        Probe* existing = nullptr;
        if (c.start == Start::ObjectInScene) existing = &world->CreateObject("Placed").AddComponent<Probe>();
        if (c.start == Start::DestroyedInstance) {
            Probe* first = Probe::Instance();
            ASSERT_NE(first, nullptr);
            world->Destroy(first->Object());
            Step();
            Probe::created = 0;
        }
        const std::size_t objectsBefore = world->Objects().size();

        Probe* p = Probe::Instance();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Object().Scene(), SceneKind::Persistent);
        if (c.reuseExisting) {
            EXPECT_EQ(p, existing);
            EXPECT_EQ(p->Object().Name(), "Placed");
            EXPECT_EQ(world->Objects().size(), objectsBefore);
        } else {
            EXPECT_EQ(p->Object().Name(), "Probe");
            EXPECT_EQ(world->Objects().size(), objectsBefore + 1);
            EXPECT_EQ(Probe::created, 1);
        }
        // A second lookup returns the same object and creates nothing.
        EXPECT_EQ(Probe::Instance(), p);
        EXPECT_EQ(world->Objects().size(), objectsBefore + (c.reuseExisting ? 0 : 1));
    }
}

TEST_F(SingletonTest, InstanceSurvivesASceneLoad) {
    world->RegisterScene("Other", [](World& w) { w.CreateObject("Thing"); });
    Probe* p = Probe::Instance();
    world->LoadScene("Other");
    Step();
    EXPECT_EQ(Probe::Instance(), p);
    EXPECT_EQ(Probe::created, 1);
}

TEST_F(SingletonTest, AComponentMayLookItselfUpWhileBeingCreated) {
    SelfLooking* s = SelfLooking::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->seen, s);
    EXPECT_EQ(world->FindObjectsOfType<SelfLooking>().size(), 1u);
}

TEST_F(SingletonTest, ManyThreadsReadTheSameInstance) {
    Probe* p = Probe::Instance();
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (Probe::Instance() != p) ++mismatches;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(Probe::created, 1);
}

// Worker threads look the instance up while the main thread goes on making
// objects (which grows the world's tables): the lookup must not read them.
TEST_F(SingletonTest, WorkerLookupsWhileTheMainThreadCreatesObjects) {
    Probe* p = Probe::Instance();
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!done.load())
                if (Probe::Instance() != p) ++mismatches;
        });
    for (int i = 0; i < 3000; ++i)
        world->CreateObject("Filler");
    done.store(true);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(Probe::created, 1);
}

// A worker's action runs on the main thread with the instance live then,
// even when the one the worker could have looked up was destroyed meanwhile.
TEST_F(SingletonTest, WorkerActionsRunOnTheMainThreadWithALiveInstance) {
    UFThreadLoom::ResetForTesting();
    ASSERT_NE(UFThreadLoom::Current(), nullptr);
    Probe* first = Probe::Instance();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> queued{0};
    std::vector<Probe*> seen;
    std::vector<std::thread::id> threadsSeen;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            Probe::OnMainThread([&](Probe& p) {
                seen.push_back(&p);
                threadsSeen.push_back(std::this_thread::get_id());
                EXPECT_FALSE(p.IsDestroyed());
            });
            ++queued;
        });
    for (auto& w : workers)
        w.join();
    ASSERT_EQ(queued.load(), 4);
    // The instance the workers knew goes before their actions run.
    world->Destroy(first->Object());
    Step(); // reaped at the end of this frame, after the loom's step ran the actions
    Step();
    ASSERT_EQ(seen.size(), 4u);
    for (std::thread::id id : threadsSeen)
        EXPECT_EQ(id, mainThread);
    for (Probe* p : seen)
        EXPECT_EQ(p, seen.front());
    UFThreadLoom::ResetForTesting();
}

TEST(BareClassNameTest, CutsTheNamespace) {
    EXPECT_EQ(sdk_detail::BareClassName(typeid(probe_ns::Probe)), "Probe");
    EXPECT_EQ(sdk_detail::BareClassName(typeid(SingletonTest)), "SingletonTest");
}

} // namespace
