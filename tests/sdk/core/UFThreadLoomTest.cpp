/*
 * Checks in which order, in which frame and on which clock actions handed to `QueueOnMainThread`
 * run, and how `RunAsync` limits and reuses pool threads. The fixture puts one loom in a fresh
 * world; recorders append to a shared list when they run, and each test steps the world and
 * compares that list. Queued work moves only when the world is stepped, so a test that queues from
 * workers must go on stepping, or step once more after joining them. The loom's state is static
 * and must be reset whenever a test replaces the world, before a new loom is made.
 */
#include "sdk/core/UFThreadLoom.h"
#include "sdk/core/ThreadPool.h"
#include "tests/support/TestWorld.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

class UFThreadLoomTest : public testing_support::WorldTest {
protected:
    UFThreadLoomTest() {
        // The reset comes first: a loom disabled in an earlier test leaves `Current()` null, and
        // the loom made below must become the current one.
        UFThreadLoom::ResetForTesting();
        loom = &world->CreateObject("UFThreadLoom").AddComponent<UFThreadLoom>();
    }
    ~UFThreadLoomTest() override {
        // The world goes here rather than in the base destructor, so the loom and the recorders it
        // still holds are destroyed while `runs` exists.
        world.reset();
        UFThreadLoom::ResetForTesting();
    }
    // Records what ran, with the frame and clock it ran at.
    struct Run {
        std::string what;
        std::uint64_t frame;
        double clock;
    };
    // Builds a recorder without running it: the frame and clock are read when the action runs, not
    // when it is queued. It keeps `this` and appends without a lock, so it may run only on the
    // test's own thread and must not outlive the fixture.
    std::function<void()> Record(std::string what) {
        return [this, what] { runs.push_back({what, world->Time().frameCount, world->Time().time}); };
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& r : runs)
            out.push_back(r.what);
        return out;
    }

    // Points into the world made by the base. A test that replaces the world must not use it
    // afterwards, since nothing updates it.
    UFThreadLoom* loom = nullptr;
    std::vector<Run> runs;
};

TEST_F(UFThreadLoomTest, CurrentIsTheCreatedLoom) {
    EXPECT_EQ(UFThreadLoom::Current(), loom);
    EXPECT_EQ(world->FindObjectsOfType<UFThreadLoom>().size(), 1u);
}

TEST_F(UFThreadLoomTest, CurrentMakesALoomWhenNoneWasEverMade) {
    // Throws away the fixture's loom. The reset that follows makes the state "never made" rather
    // than "gone"; after a loom has been disabled, `Current()` returns null instead of making one.
    world = std::make_unique<World>();
    UFThreadLoom::ResetForTesting();
    UFThreadLoom* made = UFThreadLoom::Current();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Object().Name(), "UFThreadLoom");
    // Unlike a `Singleton` object, which is persistent, the loom made on demand belongs to the
    // loaded scene.
    EXPECT_EQ(made->Object().Scene(), SceneKind::Loaded);
    EXPECT_EQ(UFThreadLoom::Current(), made);
    EXPECT_EQ(world->FindObjectsOfType<UFThreadLoom>().size(), 1u);
}

TEST_F(UFThreadLoomTest, ActionsRunInQueueOrderAndNestedOnesNextStep) {
    UFThreadLoom::QueueOnMainThread([this] {
        // Calls the recorder at once, inside the running action, while A2 is only queued from
        // there.
        Record("A")();
        UFThreadLoom::QueueOnMainThread(Record("A2"));
    });
    UFThreadLoom::QueueOnMainThread(Record("B"));
    UFThreadLoom::QueueOnMainThread(Record("C"));
    Step();
    ASSERT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    // With A, B and C in frame f, A2 must run in f + 1. An action that queues itself again
    // therefore runs once per step and cannot keep a step from ending.
    const auto firstFrame = runs[0].frame;
    EXPECT_EQ(runs[2].frame, firstFrame);
    Step();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[3].what, "A2");
    EXPECT_EQ(runs[3].frame, firstFrame + 1);
}

TEST_F(UFThreadLoomTest, DelayedActionsFollowTheGameClock) {
    struct Case {
        const char* what;
        float delay;
        float timeScale;
        bool runs;
        double earliestClock; // the first frame whose clock reached this runs it
    };
    const Case cases[] = {
        {"2 s at clock 10.0", 2.0f, 1.0f, true, 12.0},
        {"time scale 0: never", 2.0f, 0.0f, false, 0.0},
        {"negative: due at once", -1.0f, 1.0f, true, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_unique<World>();
        UFThreadLoom::ResetForTesting();
        world->CreateObject("UFThreadLoom").AddComponent<UFThreadLoom>();
        runs.clear();
        // Forty steps of 0.25 s bring the clock to exactly 10.0, so a delay of 2 is due at 12.0,
        // eight steps later.
        RunFor(*world, 10.0, 0.25f);
        ASSERT_DOUBLE_EQ(world->Time().time, 10.0);
        world->SetTimeScale(c.timeScale);
        UFThreadLoom::QueueOnMainThread(Record("late"), c.delay);
        double previous = world->Time().time;
        // Forty more steps give the clock up to 10 s, well past 12.0. At time scale 0 the clock
        // stays at 10.0, so the loop runs out with nothing recorded.
        for (int i = 0; i < 40 && runs.empty(); ++i) {
            previous = world->Time().time;
            Step(1, 0.25f);
        }
        if (!c.runs) {
            EXPECT_TRUE(runs.empty());
            continue;
        }
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_GE(runs[0].clock + 1e-9, c.earliestClock);
        // `previous` is the clock before the step that ran the action. For the 2 s case 11.75
        // passes, while 12.0 would mean a due frame was missed. The negative delay has `previous`
        // at 10.0, which is not below its own due time, so the limit is raised to 10.25.
        EXPECT_LT(previous, std::max(c.earliestClock, 10.25)) << "ran later than its first due frame";
    }
}

TEST_F(UFThreadLoomTest, ImmediateActionsRunBeforeDueDelayedOnes) {
    // Both delayed actions are due within the 0.1 s step and were queued first, yet they must come
    // after the immediate ones.
    UFThreadLoom::QueueOnMainThread(Record("delayed-1"), -1.0f);
    UFThreadLoom::QueueOnMainThread(Record("delayed-2"), 0.01f);
    UFThreadLoom::QueueOnMainThread(Record("now-1"));
    UFThreadLoom::QueueOnMainThread(Record("now-2"));
    Step(1, 0.1f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"now-1", "now-2", "delayed-1", "delayed-2"}));
}

TEST_F(UFThreadLoomTest, DelayedItemsDueTogetherRunInQueueOrderNotDueOrder) {
    UFThreadLoom::QueueOnMainThread(Record("due-later"), 0.5f);
    UFThreadLoom::QueueOnMainThread(Record("due-sooner"), 0.2f);
    UFThreadLoom::QueueOnMainThread(Record("not-yet"), 5.0f);
    // One step of 1 s passes both due times, 0.5 and 0.2, so queue order decides. With steps short
    // enough to separate them, the one due at 0.2 would run first. The 5 s action stays as the
    // single pending one.
    Step(1, 1.0f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"due-later", "due-sooner"}));
    EXPECT_EQ(loom->PendingCount(), 1u);
}

TEST_F(UFThreadLoomTest, AFailingActionDoesNotLoseTheRestOfTheBatch) {
    // The exception must be caught around the single action: the immediate and the delayed action
    // behind it still run in the same step, and its text reaches the log as an error.
    UFThreadLoom::QueueOnMainThread([] { throw std::runtime_error("boom"); });
    UFThreadLoom::QueueOnMainThread(Record("after"));
    UFThreadLoom::QueueOnMainThread(Record("delayed"), -1.0f);
    Step();
    EXPECT_EQ(Names(), (std::vector<std::string>{"after", "delayed"}));
    EXPECT_TRUE(log->Contains("boom", LogLevel::Error));
}

TEST_F(UFThreadLoomTest, QueuingAfterTheLoomWasDisabledIsDroppedWithAnErrorLine) {
    // Still waiting when the loom is disabled, so it shows that disabling discards queued work
    // too: `runs` stays empty after three more steps.
    UFThreadLoom::QueueOnMainThread(Record("before"));
    loom->SetEnabled(false);
    EXPECT_EQ(UFThreadLoom::Current(), nullptr);
    // A delay of 0 and one of 1 s cover the immediate and the delayed way in; each dropped action
    // must log one line.
    for (float delay : {0.0f, 1.0f}) {
        log->Clear();
        UFThreadLoom::QueueOnMainThread(Record("after"), delay);
        EXPECT_EQ(log->Count("UFThreadLoom"), 1) << delay;
    }
    Step(3);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(world->FindObjectsOfType<UFThreadLoom>().size(), 1u) << "no second loom is made";
}

TEST_F(UFThreadLoomTest, WorkerThreadsQueueConcurrently) {
    constexpr int kThreads = 4, kPerThread = 500;
    // Workers only capture a reference to this. The pushes happen inside the actions, on the main
    // thread, so the inner vectors need no lock.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t, &seen] {
            for (int i = 0; i < kPerThread; ++i) {
                UFThreadLoom::QueueOnMainThread([t, i, &seen] { seen[t].push_back(i); });
                // True for i = 0, 50, ..., 450, which makes ten delayed actions per thread. They
                // push -1, a value no immediate action uses.
                if (i % 50 == 0)
                    UFThreadLoom::QueueOnMainThread([t, &seen] { seen[t].push_back(-1); }, 0.05f);
            }
        });
    // Frames run while the workers queue.
    for (int f = 0; f < 50; ++f)
        Step();
    for (auto& w : workers)
        w.join();
    // Runs after the joins, when everything has been queued; one second is far beyond the 0.05 s
    // delay.
    RunFor(*world, 1.0);
    for (int t = 0; t < kThreads; ++t) {
        std::vector<int> immediate;
        int delayed = 0;
        for (int v : seen[t])
            (v < 0 ? ++delayed : (immediate.push_back(v), 0));
        ASSERT_EQ(immediate.size(), static_cast<std::size_t>(kPerThread));
        // Values from one thread must keep their order, however the threads interleave with each
        // other.
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(immediate[i], i) << "thread " << t;
        EXPECT_EQ(delayed, kPerThread / 50);
    }
}

TEST_F(UFThreadLoomTest, ActionsFromDifferentThreadsRunInTheOrderTheirQueuingReturned) {
    // Three threads take turns: each queues value v only after the call that
    // queued v - 1, on another thread, returned. Frames run all along.
    constexpr int kThreads = 3, kValues = 3000;
    std::atomic<int> token{0};
    std::vector<int> order;
    std::vector<std::thread> workers;
    for (int k = 0; k < kThreads; ++k)
        workers.emplace_back([&, k] {
            // With three threads, thread 0 queues 0, 3, 6 and so on, thread 1 queues 1, 4, 7. The
            // shared token says whose turn it is.
            for (int v = k; v < kValues; v += kThreads) {
                while (token.load(std::memory_order_acquire) != v)
                    std::this_thread::yield();
                UFThreadLoom::QueueOnMainThread([v, &order] { order.push_back(v); });
                // Passed on only after the queuing call returned. The release store pairs with the
                // acquire load above, so the next thread's call comes strictly after this one.
                token.store(v + 1, std::memory_order_release);
            }
        });
    while (token.load() < kValues)
        Step();
    for (auto& w : workers)
        w.join();
    // The last value may have been queued after the loop's final step, so one more step is needed
    // to run it.
    Step();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kValues));
    for (int v = 0; v < kValues; ++v)
        ASSERT_EQ(order[v], v);
}

TEST_F(UFThreadLoomTest, WorkersQueuingWhileTheLoomGoesAwayTouchNothingFreed) {
    // The world (and its loom) goes away under a flood of queuing workers;
    // their later actions are dropped with an error line, nothing crashes
    // (the asan build checks the memory), and what was queued before ran or
    // was destroyed with the loom.
    auto capture = std::make_shared<int>(0);
    std::atomic<bool> stop{false};
    std::atomic<long long> ran{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back([&] {
            for (int i = 0; !stop.load(); ++i) {
                UFThreadLoom::QueueOnMainThread([&ran, capture] { ++ran; });
                if (i % 64 == 63) std::this_thread::yield();
            }
        });
    // Frames until the workers are under way (bounded), then a few more.
    for (int f = 0; f < 2000 && ran.load() == 0; ++f) {
        Step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    Step(3);
    world.reset();
    // Gives the workers time to queue with no loom left, which produces the error line checked
    // below.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    for (auto& w : workers)
        w.join();
    EXPECT_GT(ran.load(), 0);
    EXPECT_EQ(capture.use_count(), 1) << "no queued action outlives the loom";
    EXPECT_TRUE(log->Contains("a queued action was dropped", LogLevel::Error));
}

// Waits (polling, bounded) until `done` holds; false if it never did.
template <class F>
bool Eventually(F done) {
    // Polls for at least five seconds in total; the check after the loop covers a condition met
    // during the last sleep.
    for (int i = 0; i < 5000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

class RunAsyncTest : public UFThreadLoomTest {
protected:
    ~RunAsyncTest() override {
        // The counters are static, so places still held would count against the next test. The
        // limit goes back to 8 only after the wait, as one test lowers it to 1.
        Eventually([] { return UFThreadLoom::numThreads.load() == 0; });
        UFThreadLoom::maxThreads.store(8);
    }
};

TEST_F(RunAsyncTest, TheNinthCallWaitsForAPlace) {
    ASSERT_EQ(UFThreadLoom::maxThreads.load(), 8);
    std::mutex m;
    std::condition_variable cv;
    int released = 0;
    std::atomic<int> started{0};
    // Each blocker holds its place until it can take one permit from `released`. `notify_all`
    // wakes them all, but only as many leave as there are permits.
    auto blocker = [&] {
        ++started;
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return released > 0; });
        --released;
    };
    for (int i = 0; i < 8; ++i)
        UFThreadLoom::RunAsync(blocker);
    ASSERT_TRUE(Eventually([&] { return started.load() == 8; }));
    EXPECT_EQ(UFThreadLoom::numThreads.load(), 8);

    std::atomic<bool> ninthReturned{false}, ninthRan{false};
    // The ninth call needs its own thread: it blocks its caller, and the test thread has to hand
    // out the permits that end the wait.
    std::thread caller([&] {
        UFThreadLoom::RunAsync([&] { ninthRan = true; });
        ninthReturned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(ninthReturned.load()) << "the ninth call must wait while eight run";
    {
        std::lock_guard<std::mutex> lock(m);
        // One permit ends one blocker, and its freed place goes to the ninth action.
        released = 1;
    }
    cv.notify_all();
    EXPECT_TRUE(Eventually([&] { return ninthRan.load(); }));
    caller.join();
    {
        std::lock_guard<std::mutex> lock(m);
        // Seven of the eight blockers are left. The ninth action has run, so the first permit is
        // already used and this assignment overwrites none.
        released = 7;
    }
    cv.notify_all();
    EXPECT_TRUE(Eventually([] { return UFThreadLoom::numThreads.load() == 0; }));
}

TEST_F(RunAsyncTest, AFailingActionReleasesItsPlace) {
    UFThreadLoom::maxThreads.store(1);
    std::atomic<bool> secondRan{false};
    UFThreadLoom::RunAsync([] { throw std::runtime_error("pool failure"); });
    // With a limit of 1 this call returns only if the throwing action gave its place back;
    // otherwise it would block here for good.
    UFThreadLoom::RunAsync([&] { secondRan = true; }); // waits for the failed one's place
    EXPECT_TRUE(Eventually([&] { return secondRan.load(); }));
    EXPECT_TRUE(Eventually([] { return UFThreadLoom::numThreads.load() == 0; }));
    // A failure in the pool leaves no log line, unlike one in a queued main-thread action, whose
    // text is logged as an error.
    EXPECT_FALSE(log->Contains("pool failure"));
    EXPECT_EQ(UFThreadLoom::RunAsync([] {}), std::thread::id{});
}

TEST_F(RunAsyncTest, ActionsOneAfterAnotherReuseThePoolsThreads) {
    ThreadPool& pool = ThreadPool::Shared();
    // `done` rises before the worker is idle again, so each round also waits for this. Without it
    // the next action could find no idle worker and make the pool grow.
    const auto allIdle = [&] { return pool.IdleCount() == pool.WorkerCount(); };
    ASSERT_TRUE(Eventually(allIdle));
    const std::size_t workers = pool.WorkerCount();
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i) {
        UFThreadLoom::RunAsync([&] { ++done; });
        ASSERT_TRUE(Eventually([&] { return done.load() == i + 1; }));
        ASSERT_TRUE(Eventually(allIdle));
    }
    // Twenty actions, each after the previous one ended: an idle worker took each.
    EXPECT_EQ(pool.WorkerCount(), workers == 0 ? 1u : workers);
}

} // namespace
