#include "platform/core/GameClock.h"
#include "tests/support/TestWorld.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;

namespace {

class Host : public Component {
    GIANTS_COMPONENT(Host)
public:
    int physicsSteps = 0;
    std::vector<std::uint64_t> marks; // frame counts at which something happened

    void OnPhysicsStep() override { ++physicsSteps; }
    bool CallOperation(std::string_view name) override {
        if (name == "Mark") {
            marks.push_back(GetWorld().Time().frameCount);
            return true;
        }
        return Component::CallOperation(name);
    }
};

class RoutineTest : public testing_support::WorldTest {
protected:
    Host& MakeHost() { return world->CreateObject("Host").AddComponent<Host>(); }
};

Routine WaitThenMark(World& w, double seconds, double* resumedAt) {
    co_await WaitSeconds{seconds};
    *resumedAt = w.Time().time;
}

TEST_F(RoutineTest, TwoSecondWaitResumesOnTheFirstFrameAtOrAfterClockPlusTwo) {
    struct Case {
        float dt;
        double startClock;
    };
    for (Case c : {Case{1.0f / 60.0f, 0.0}, Case{0.25f, 10.0}, Case{0.3f, 0.0}}) {
        World w;
        Host& h = w.CreateObject("H").AddComponent<Host>();
        RunFor(w, c.startClock, c.dt);
        const double at = w.Time().time;
        double resumedAt = -1;
        h.StartRoutine(WaitThenMark(w, 2.0, &resumedAt));
        double previousClock = at;
        while (resumedAt < 0 && w.Time().frameCount < 10000) {
            previousClock = w.Time().time;
            w.Frame(c.dt);
        }
        EXPECT_GE(resumedAt, at + 2.0) << "dt " << c.dt;
        EXPECT_LT(previousClock, at + 2.0) << "resumed late, dt " << c.dt;
    }
}

Routine MarkFrameAfter(World& w, double seconds, std::uint64_t* frame) {
    co_await WaitSeconds{seconds};
    *frame = w.Time().frameCount;
}

// A float delta is not the decimal it stands for (0.02f < 0.02), so a sum of
// them falls a hair short of a round clock value; the wait must still land
// on the frame whose clock, counted in the deltas the game means, reaches it.
TEST_F(RoutineTest, TimedWaitsDelayedDestroysAndCallsLandOnTheirFrameAtEveryCommonDelta) {
    for (double fps : {30.0, 60.0, 90.0, 144.0, 100.0, 50.0, 20.0, 10.0}) {
        const float dt = static_cast<float>(1.0 / fps);
        const auto framesFor = [fps](double seconds) {
            return static_cast<std::uint64_t>(seconds * fps + 0.5);
        };
        World w;
        Host& host = w.CreateObject("Host").AddComponent<Host>();
        SceneObject& doomed = w.CreateObject("Doomed");
        StepFrames(w, static_cast<int>(framesFor(10.0)), dt); // the clock is "10" now
        const std::uint64_t start = w.Time().frameCount;
        const std::uint64_t expected = start + framesFor(2.0);
        std::uint64_t resumed = 0;
        host.StartRoutine(MarkFrameAfter(w, 2.0, &resumed));
        host.Invoke("Mark", 2.0f);
        w.Destroy(doomed, 2.0f);
        const ObjectRef doomedRef(doomed);
        std::uint64_t destroyedAfter = 0;
        while (w.Time().frameCount < expected + 5) {
            w.Frame(dt);
            if (!doomedRef && destroyedAfter == 0) destroyedAfter = w.Time().frameCount;
        }
        EXPECT_EQ(resumed, expected) << fps << " frames per second";
        EXPECT_EQ(host.marks, std::vector<std::uint64_t>{expected}) << fps << " frames per second";
        EXPECT_EQ(destroyedAfter, expected) << fps << " frames per second";
    }
}

// Timed waits and delayed calls that fall due in one frame go by due time,
// then in the order they were made; delayed destructions in the order they
// were asked for. Made over several frames, some beyond a few seconds and
// some sharing a due time, then all due in one long frame.
TEST_F(RoutineTest, WaitsCallsAndDestructionsDueInOneFrameKeepTheirOrder) {
    struct Recorder : Component {
        GIANTS_COMPONENT(Recorder)
        std::string* out = nullptr;
        bool CallOperation(std::string_view name) override {
            *out += std::string(name) + " ";
            return true;
        }
    };
    struct Doomed : Component {
        GIANTS_COMPONENT(Doomed)
        std::string* out = nullptr;
        std::string label;
        void OnDestroyed() override { *out += label + " "; }
    };
    const auto waitThenNote = [](double seconds, std::string* out, std::string label) -> Routine {
        co_await WaitSeconds{seconds};
        *out += label + " ";
    };
    struct Item {
        int frame;      // made in this frame (from the start)
        double seconds; // delay
    };
    const std::vector<Item> items = {{0, 5.0}, {0, 1.0}, {1, 0.5}, {1, 0.5}, {1, 4.5},
                                     {2, 6.0}, {3, 0.2}, {3, 0.9}, {3, 0.2}, {4, 2.0}};
    std::string resumed, called, destroyed;
    Host& host = MakeHost();
    auto& recorder = world->CreateObject("Recorder").AddComponent<Recorder>();
    recorder.out = &called;
    struct Due {
        double at;
        size_t made;
    };
    std::vector<Due> dues;
    for (int frame = 0; frame <= 4; ++frame) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].frame != frame) continue;
            const std::string label = std::to_string(i);
            host.StartRoutine(waitThenNote(items[i].seconds, &resumed, label));
            recorder.Invoke(label, static_cast<float>(items[i].seconds));
            SceneObject& o = world->CreateObject("Doomed" + label);
            auto& d = o.AddComponent<Doomed>();
            d.out = &destroyed;
            d.label = label;
            world->Destroy(o, static_cast<float>(items[i].seconds));
            dues.push_back({GameClock::DueAt(world->Time().time, static_cast<float>(items[i].seconds)), i});
        }
        Step(1);
    }
    std::stable_sort(dues.begin(), dues.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
    std::string byDue, byRequest;
    for (const Due& d : dues)
        byDue += std::to_string(d.made) + " ";
    for (size_t i = 0; i < items.size(); ++i)
        byRequest += std::to_string(i) + " ";
    ASSERT_EQ(resumed, "");
    Step(1, 7.0f);
    EXPECT_EQ(resumed, byDue);
    EXPECT_EQ(called, byDue);
    EXPECT_EQ(destroyed, byRequest);
}

// A call with no delay made during a frame runs in the next frame's call
// phase, never in the frame that made it, wherever in the frame it was made.
TEST_F(RoutineTest, ACallWithNoDelayRunsInTheNextFrame) {
    struct Caller : Host {
        GIANTS_COMPONENT(Caller)
        std::uint64_t callAt = 0;
        std::uint64_t madeIn = 0;
        void OnFrame() override {
            if (GetWorld().Time().frameCount != callAt) return;
            madeIn = GetWorld().Time().frameCount;
            Invoke("Mark", 0.0f);
            Invoke("Mark", 1e-9f); // too short to move the clock
        }
    };
    auto& caller = world->CreateObject("Caller").AddComponent<Caller>();
    caller.callAt = 3;
    Step(5);
    EXPECT_EQ(caller.madeIn, 3u);
    EXPECT_EQ(caller.marks, (std::vector<std::uint64_t>{4, 4}));
    // Made between frames, it runs in the next one.
    caller.Invoke("Mark", 0.0f);
    EXPECT_TRUE(caller.IsInvoking("Mark"));
    Step(1);
    EXPECT_EQ(caller.marks.back(), 6u);
    EXPECT_FALSE(caller.IsInvoking("Mark"));
}

TEST_F(RoutineTest, RunForStopsOnTheFrameThatReachesTheClock) {
    for (double fps : {30.0, 60.0, 90.0, 144.0, 100.0, 50.0, 20.0, 10.0}) {
        World w;
        RunFor(w, 10.0, static_cast<float>(1.0 / fps));
        EXPECT_EQ(w.Time().frameCount, static_cast<std::uint64_t>(10.0 * fps + 0.5)) << fps;
    }
}

TEST_F(RoutineTest, AWaitTooShortToMoveTheClockResumesNextFrame) {
    Host& h = MakeHost();
    Step(600); // a clock of 10 s: 1e-17 s more rounds away
    int resumes = 0;
    auto routine = [](int* n) -> Routine {
        for (;;) {
            co_await WaitSeconds{1e-17};
            ++*n;
        }
    };
    h.StartRoutine(routine(&resumes));
    Step(3);
    EXPECT_EQ(resumes, 3);
}

TEST_F(RoutineTest, SecondWaitsNeverResumeAtTimeScaleZero) {
    Host& h = MakeHost();
    double resumedAt = -1;
    h.StartRoutine(WaitThenMark(*world, 2.0, &resumedAt));
    world->SetTimeScale(0.0f);
    const auto steps = h.physicsSteps;
    Step(600);
    EXPECT_LT(resumedAt, 0.0);
    EXPECT_EQ(h.physicsSteps, steps) << "no physics at time scale 0";
    world->SetTimeScale(1.0f);
    RunFor(*world, 2.1);
    EXPECT_GE(resumedAt, 2.0);
}

TEST_F(RoutineTest, ANaNWaitResumesNextFrameAndHoldsBackNoOtherWait) {
    Host& host = MakeHost();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double nanAt = -1.0, oneAt = -1.0, halfAt = -1.0;
    host.StartRoutine(WaitThenMark(*world, nan, &nanAt));
    host.StartRoutine(WaitThenMark(*world, 1.0, &oneAt));
    host.StartRoutine(WaitThenMark(*world, 0.5, &halfAt));
    Step(1, 0.25f);
    EXPECT_DOUBLE_EQ(nanAt, 0.25);
    RunFor(*world, 1.0, 0.25f);
    EXPECT_DOUBLE_EQ(halfAt, 0.5);
    EXPECT_DOUBLE_EQ(oneAt, 1.0);
    // A destruction delayed by NaN seconds happens at the end of the frame.
    SceneObject& doomed = world->CreateObject("Doomed");
    const ObjectRef ref(doomed);
    world->Destroy(doomed, std::numeric_limits<float>::quiet_NaN());
    Step(1);
    EXPECT_FALSE(ref);
}

TEST_F(RoutineTest, ZeroSecondWaitAndNextFrameResumeOnTheNextFrame) {
    Host& h = MakeHost();
    std::vector<std::uint64_t> seen;
    auto routine = [](World& w, std::vector<std::uint64_t>* out) -> Routine {
        out->push_back(w.Time().frameCount);
        co_await WaitSeconds{0.0};
        out->push_back(w.Time().frameCount);
        co_await NextFrame{};
        out->push_back(w.Time().frameCount);
    };
    Step(1);
    h.StartRoutine(routine(*world, &seen));
    Step(3);
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(h.RoutineCount(), 0);
}

TEST_F(RoutineTest, PhysicsStepWaitResumesRightAfterTheStep) {
    Host& h = MakeHost();
    std::vector<int> stepsSeen;
    auto routine = [](Host* host, std::vector<int>* out) -> Routine {
        for (int i = 0; i < 3; ++i) {
            co_await NextPhysicsStep{};
            out->push_back(host->physicsSteps);
        }
    };
    h.StartRoutine(routine(&h, &stepsSeen));
    Step(1, 0.04f); // two physics steps in one frame
    EXPECT_EQ(stepsSeen, (std::vector<int>{1, 2}));
    Step(1, 0.01f); // no step this frame
    EXPECT_EQ(stepsSeen.size(), 2u);
    Step(1, 0.01f);
    EXPECT_EQ(stepsSeen, (std::vector<int>{1, 2, 3}));
}

TEST_F(RoutineTest, ConditionIsTestedOncePerFrame) {
    Host& h = MakeHost();
    int tests = 0;
    bool open = false;
    bool passed = false;
    auto routine = [](int* t, bool* o, bool* p) -> Routine {
        co_await WaitUntil([t, o] {
            ++*t;
            return *o;
        });
        *p = true;
    };
    h.StartRoutine(routine(&tests, &open, &passed));
    Step(5, 0.02f);
    EXPECT_EQ(tests, 5);
    open = true;
    Step(1);
    EXPECT_TRUE(passed);
    EXPECT_EQ(tests, 6);
}

TEST_F(RoutineTest, ARoutineCanAwaitAnother) {
    Host& h = MakeHost();
    std::vector<std::string> order;
    auto child = [](std::vector<std::string>* o) -> Routine {
        o->push_back("child start");
        co_await NextFrame{};
        o->push_back("child end");
    };
    auto parent = [child](std::vector<std::string>* o) -> Routine {
        o->push_back("parent start");
        co_await child(o);
        o->push_back("parent end");
    };
    h.StartRoutine(parent(&order));
    EXPECT_EQ(order, (std::vector<std::string>{"parent start", "child start"}));
    Step(1);
    EXPECT_EQ(order, (std::vector<std::string>{"parent start", "child start", "child end", "parent end"}));
}

TEST_F(RoutineTest, RoutinesStopWithTheirObjectButNotWithTheComponent) {
    struct Case {
        const char* what;
        void (*act)(World&, Host&);
        int runs; // 1 for the start, one per frame it keeps running
    };
    const Case cases[] = {
        {"component disabled", [](World&, Host& h) { h.SetEnabled(false); }, 4},
        {"object deactivated", [](World&, Host& h) { h.Object().SetActive(false); }, 1},
        {"parent deactivated", [](World&, Host& h) { h.Object().Parent()->SetActive(false); }, 1},
        // A destroyed object keeps working until the end of the frame.
        {"object destroyed", [](World& w, Host& h) { w.Destroy(h.Object()); }, 2},
    };
    for (const Case& c : cases) {
        World w;
        SceneObject& parent = w.CreateObject("Parent");
        Host& h = w.CreateObject("Host", &parent).AddComponent<Host>();
        auto counter = std::make_shared<int>(0);
        auto routine = [](std::shared_ptr<int> n) -> Routine {
            for (;;) {
                ++*n;
                co_await NextFrame{};
            }
        };
        h.StartRoutine(routine(counter));
        c.act(w, h);
        StepFrames(w, 3);
        EXPECT_EQ(*counter, c.runs) << c.what;
        EXPECT_EQ(counter.use_count(), c.runs == 4 ? 2 : 1)
            << c.what << ": a stopped routine frees its locals";
    }
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectStopsAtItsNextWait) {
    Host& h = MakeHost();
    int after = 0;
    auto routine = [](Host* host, int* a) -> Routine {
        co_await NextFrame{};
        host->Object().SetActive(false);
        ++*a; // still runs: the stop takes effect at the next wait
        co_await NextFrame{};
        ++*a;
    };
    h.StartRoutine(routine(&h, &after));
    Step(3);
    EXPECT_EQ(after, 1);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefusedWithAnError) {
    Host& h = MakeHost();
    h.Object().SetActive(false);
    auto routine = []() -> Routine { co_return; };
    EXPECT_FALSE(h.StartRoutine(routine()).IsValid());
    EXPECT_TRUE(log->Contains("the object is inactive", LogLevel::Error));
}

TEST_F(RoutineTest, DelayedCallsRunWhenDueEvenIfDeactivatedAndAreDroppedOnDestroy) {
    Host& a = MakeHost();
    a.Invoke("Mark", 1.0f);
    a.Object().SetActive(false);
    Host& b = world->CreateObject("B").AddComponent<Host>();
    b.Invoke("Mark", 0.5f);
    Ref<Host> bRef(b);
    world->Destroy(b.Object());
    Host& c = MakeHost();
    c.Invoke("Nope", 0.1f);
    RunFor(*world, 1.2);
    ASSERT_EQ(a.marks.size(), 1u);
    EXPECT_FALSE(bRef);
    EXPECT_TRUE(log->Contains("has no operation named \"Nope\"", LogLevel::Error));
    EXPECT_FALSE(a.IsInvoking("Mark"));
}

TEST_F(RoutineTest, ACallCancelledByAnEarlierCallOfTheSameFrameDoesNotRun) {
    struct Canceller : Component {
        GIANTS_COMPONENT(Canceller)
        Ref<Host> other;
        bool sawPending = false;
        bool CallOperation(std::string_view name) override {
            if (name != "Cancel") return Component::CallOperation(name);
            sawPending = other->IsInvoking("Mark");
            other->CancelInvoke("Mark");
            return true;
        }
    };
    auto& canceller = world->CreateObject("C").AddComponent<Canceller>();
    Host& host = MakeHost();
    canceller.other = host;
    canceller.Invoke("Cancel", 0.5f);
    host.Invoke("Mark", 0.5f); // due in the same frame, after the cancel
    RunFor(*world, 1.0, 0.25f);
    EXPECT_TRUE(canceller.sawPending);
    EXPECT_TRUE(host.marks.empty());
    EXPECT_FALSE(host.IsInvoking("Mark"));
}

TEST_F(RoutineTest, AConditionThatThrowsStopsOnlyItsOwnRoutine) {
    Host& host = MakeHost();
    bool thrownResumed = false, emptyResumed = false, laterResumed = false;
    struct R {
        static Routine Until(std::function<bool()> condition, bool* resumed) {
            co_await WaitUntil(condition);
            *resumed = true;
        }
    };
    host.StartRoutine(R::Until([]() -> bool { throw std::runtime_error("bad data"); }, &thrownResumed));
    host.StartRoutine(R::Until(nullptr, &emptyResumed));
    host.StartRoutine(R::Until([] { return true; }, &laterResumed));
    Step(2);
    EXPECT_FALSE(thrownResumed);
    EXPECT_FALSE(emptyResumed);
    EXPECT_TRUE(laterResumed) << "the conditions tested after the throwing one still run";
    EXPECT_EQ(world->Routines().Count(), 0);
    EXPECT_TRUE(log->Contains("a frame routine stopped on an exception: bad data", LogLevel::Error));
}

// The conditions and child routines below hold values with destructors
// across their waits; under AddressSanitizer (the asan build) a frame that
// frees them early or twice fails here.
Routine WaitNamed(std::shared_ptr<int> counter, std::string label, Ref<Host> host, int* resumes) {
    for (int i = 0; i < 3; ++i) {
        auto ready = [counter, label, host] { return host && *counter > 0 && label.size() == 40; };
        co_await WaitUntil(ready);
        ++*resumes;
        --*counter;
    }
}

TEST_F(RoutineTest, ANamedConditionMayCaptureValuesWithDestructors) {
    Host& h = MakeHost();
    auto counter = std::make_shared<int>(0);
    int resumes = 0;
    h.StartRoutine(WaitNamed(counter, std::string(40, 'x'), Ref<Host>(h), &resumes));
    Step(3);
    EXPECT_EQ(resumes, 0);
    *counter = 2;
    Step(3);
    EXPECT_EQ(resumes, 2);
    EXPECT_EQ(counter.use_count(), 3) << "ours, the routine's and its condition's";
    // Stopped while waiting: the frame goes with its condition.
    world->Destroy(h.Object());
    Step(1);
    EXPECT_EQ(counter.use_count(), 1);
    EXPECT_EQ(world->Routines().Count(), 0);
}

Routine CountChild(std::shared_ptr<int> counter, std::string label, int* sum) {
    co_await NextFrame{};
    *sum += *counter + static_cast<int>(label.size());
}

Routine CountParent(std::shared_ptr<int> counter, int* sum) {
    for (int i = 0; i < 3; ++i)
        co_await CountChild(counter, std::string(50, 'y'), sum);
}

TEST_F(RoutineTest, AChildRoutineMayTakeArgumentsWithDestructors) {
    Host& h = MakeHost();
    auto counter = std::make_shared<int>(1);
    int sum = 0;
    h.StartRoutine(CountParent(counter, &sum));
    Step(4);
    EXPECT_EQ(sum, 3 * 51);
    h.StartRoutine(CountParent(counter, &sum));
    Step(1);
    world->Destroy(h.Object()); // stopped inside the child
    Step(1);
    EXPECT_EQ(counter.use_count(), 1);
    EXPECT_EQ(world->Routines().Count(), 0);
}

Routine Failing(bool waitFirst) {
    if (waitFirst) co_await NextFrame{};
    throw std::runtime_error("child broke");
}

Routine GrandParent(bool waitFirst, std::vector<std::string>* order) {
    auto middle = [](bool w, std::vector<std::string>* o) -> Routine {
        co_await Failing(w);
        o->push_back("middle went on");
    };
    order->push_back("start");
    co_await middle(waitFirst, order);
    order->push_back("parent went on");
}

TEST_F(RoutineTest, AnExceptionInAnAwaitedChildStopsTheParentWithOneErrorLine) {
    struct Case {
        const char* name;
        bool waitFirst; // the child throws after a wait, or at once when awaited
    };
    for (Case c : {Case{"at once", false}, Case{"after a wait", true}}) {
        World w;
        platform::ScopedLogCapture capture;
        Host& h = w.CreateObject("H").AddComponent<Host>();
        std::vector<std::string> order;
        h.StartRoutine(GrandParent(c.waitFirst, &order));
        StepFrames(w, 3);
        EXPECT_EQ(order, std::vector<std::string>{"start"}) << c.name;
        EXPECT_EQ(w.Routines().Count(), 0) << c.name;
        const auto lines = capture->Lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const LogLine& l) { return l.level == LogLevel::Error; }),
                  1)
            << c.name;
        EXPECT_TRUE(
            capture->Contains("a frame routine stopped on an exception: child broke", LogLevel::Error))
            << c.name;
    }
}

// Next-frame waits sit in a flat list of bare handles; stopping a routine
// takes its queued wait out of that list. These pin down the order of
// resumes and what a stop leaves behind, at every point a stop can come.

Routine LogEveryFrame(std::string name, std::vector<std::string>* log) {
    for (;;) {
        log->push_back(name);
        co_await NextFrame{};
    }
}

Routine StartsAnotherOnItsSecondRun(Host* host, std::vector<std::string>* log) {
    log->push_back("A");
    co_await NextFrame{};
    log->push_back("A");
    host->StartRoutine(LogEveryFrame("S", log)); // S queues its wait before A's own
    for (;;) {
        co_await NextFrame{};
        log->push_back("A");
    }
}

Routine LogAfterATimedWait(std::vector<std::string>* log) {
    co_await WaitSeconds{0.01}; // resumes after the frame's next-frame waits
    for (;;) {
        log->push_back("T");
        co_await NextFrame{};
    }
}

/// Starts a routine from its per-frame step (before the routine phase) in its first frame.
class StartsFromItsStep : public Component {
    GIANTS_COMPONENT(StartsFromItsStep)
public:
    std::vector<std::string>* log = nullptr;
    bool started = false;

protected:
    void OnFrame() override {
        if (started) return;
        started = true;
        StartRoutine(LogEveryFrame("P", log));
    }
};

TEST_F(RoutineTest, NextFrameWaitsResumeInTheOrderTheyWereMade) {
    Host& h = MakeHost();
    std::vector<std::string> log;
    h.StartRoutine(StartsAnotherOnItsSecondRun(&h, &log));
    h.StartRoutine(LogEveryFrame("B", &log));
    h.StartRoutine(LogAfterATimedWait(&log));
    auto& stepper = world->CreateObject("Stepper").AddComponent<StartsFromItsStep>();
    stepper.log = &log;
    const std::vector<std::vector<std::string>> frames = {
        // P starts in the per-frame steps, then A starts S, then the timed wait comes due.
        {"P", "A", "S", "B", "T"},
        // Next frame in the order the waits were made: P's, S's (made inside A's run), A's, B's, T's.
        {"P", "S", "A", "B", "T"},
        {"P", "S", "A", "B", "T"},
    };
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
    for (size_t f = 0; f < frames.size(); ++f) {
        log.clear();
        Step(1);
        EXPECT_EQ(log, frames[f]) << "frame " << f + 1;
    }
}

Routine CountFrames(std::shared_ptr<int> runs) {
    for (;;) {
        ++*runs;
        co_await NextFrame{};
    }
}

Routine CountFramesInAChild(std::shared_ptr<int> runs) {
    co_await NextFrame{};
    co_await CountFrames(runs);
}

/// Stops the routine in `*victim` when it is resumed in frame `atFrame`, then
/// starts a replacement on the same host (it takes the stopped routine's
/// record and, from the frame pool, most likely its memory too). With a
/// first wait in seconds it comes to that frame from a timed wait, which
/// resumes after all of the frame's next-frame waits.
Routine StopThenReplace(World* w, Host* host, const RoutineId* victim, std::uint64_t atFrame,
                        std::shared_ptr<int> replacementRuns, double firstWait) {
    if (firstWait > 0.0) co_await WaitSeconds{firstWait};
    for (;;) {
        if (w->Time().frameCount == atFrame) {
            host->StopRoutine(*victim);
            host->StartRoutine(CountFrames(replacementRuns));
        }
        co_await NextFrame{};
    }
}

TEST_F(RoutineTest, ANextFrameWaitStoppedBeforeItsTurnNeverResumesAndItsReplacementResumesOnce) {
    struct Case {
        const char* what;
        bool child;        // the victim waits inside a child routine
        bool stopperFirst; // the stopper starts (and queues its waits) before the victim
        double firstWait;  // the stopper comes to the stop frame from a timed wait
        bool ranThatFrame; // the victim's turn in the stop frame came before the stop
    };
    // Frame 3 of 1/60 s starts at 0.05 s: a wait of 2.5 frames comes due there.
    const double toFrame3 = 2.5 / 60.0;
    const Case cases[] = {
        {"stopped by a routine resumed earlier in the same frame", false, true, 0.0, false},
        {"stopped by a routine resumed later in the same frame, after it queued again", false, false, 0.0,
         true},
        {"stopped from a timed wait, after it queued again", false, true, toFrame3, true},
        {"stopped while waiting inside a child routine", true, true, 0.0, false},
        {"stopped inside a child routine after it queued again", true, false, 0.0, true},
    };
    for (const Case& c : cases) {
        World w;
        Host& h = w.CreateObject("H").AddComponent<Host>();
        auto victimRuns = std::make_shared<int>(0);
        auto replacementRuns = std::make_shared<int>(0);
        auto bystanderRuns = std::make_shared<int>(0);
        RoutineId victim;
        const std::uint64_t stopFrame = 3;
        if (c.stopperFirst)
            h.StartRoutine(StopThenReplace(&w, &h, &victim, stopFrame, replacementRuns, c.firstWait));
        victim = h.StartRoutine(c.child ? CountFramesInAChild(victimRuns) : CountFrames(victimRuns));
        h.StartRoutine(CountFrames(bystanderRuns));
        if (!c.stopperFirst)
            h.StartRoutine(StopThenReplace(&w, &h, &victim, stopFrame, replacementRuns, c.firstWait));
        StepFrames(w, static_cast<int>(stopFrame)); // frames 1 to 3; the stop comes in frame 3
        const int runsAtStop = *victimRuns;
        StepFrames(w, 4);
        // Started in frame 0 and run once per frame: the bystander ran at the start and in frames 1 to 7.
        EXPECT_EQ(*bystanderRuns, 8) << c.what;
        // The victim ran at the start and in frames 1 and 2 (a child one frame less), and in
        // frame 3 only if its turn came before the stop.
        const int before = c.child ? 2 : 3;
        EXPECT_EQ(runsAtStop, before + (c.ranThatFrame ? 1 : 0)) << c.what;
        EXPECT_EQ(*victimRuns, runsAtStop) << c.what << ": a stopped routine never resumes";
        EXPECT_EQ(victimRuns.use_count(), 1) << c.what << ": its locals went with the stop";
        EXPECT_EQ(*replacementRuns, 5)
            << c.what << ": the replacement ran at its start and once a frame after";
        EXPECT_FALSE(w.Routines().IsRunning(victim)) << c.what;
        EXPECT_EQ(w.Routines().Count(), 3) << c.what;
    }
}

TEST_F(RoutineTest, StoppingManyRoutinesWhileTheirWaitsAreQueuedLeavesTheRestInOrder) {
    // More routines than the wait list first holds, so it grows while they queue.
    constexpr int kRoutines = 300;
    Host& h = MakeHost();
    std::vector<std::string> log;
    std::vector<RoutineId> ids;
    for (int i = 0; i < kRoutines; ++i)
        ids.push_back(h.StartRoutine(LogEveryFrame(std::to_string(i), &log)));
    Step(1);
    // Between frames, every third goes (their waits are queued for the next frame).
    for (int i = 0; i < kRoutines; i += 3)
        h.StopRoutine(ids[i]);
    log.clear();
    Step(1);
    std::vector<std::string> expected;
    for (int i = 0; i < kRoutines; ++i)
        if (i % 3 != 0) expected.push_back(std::to_string(i));
    EXPECT_EQ(log, expected);
    EXPECT_EQ(world->Routines().Count(), kRoutines - kRoutines / 3);
    // Their records are reused by new routines, which queue after the others.
    for (int i = 0; i < kRoutines / 3; ++i)
        h.StartRoutine(LogEveryFrame("new" + std::to_string(i), &log));
    for (int i = 0; i < kRoutines / 3; ++i)
        expected.push_back("new" + std::to_string(i));
    log.clear();
    Step(1);
    EXPECT_EQ(log, expected);
}

/// Waits for the next frame once, then for something else from then on.
Routine NextFrameThenOtherWaits(int kind, int* resumes) {
    co_await NextFrame{};
    for (;;) {
        ++*resumes;
        switch (kind) {
        case 0:
            co_await WaitSeconds{1000.0};
            break;
        case 1:
            co_await WaitUntil([] { return false; });
            break;
        default:
            co_await NextPhysicsStep{};
            break;
        }
    }
}

TEST_F(RoutineTest, StoppingARoutineThatLastWaitedForTheNextFrameLeavesTheWaitNowInItsSlotAlone) {
    // The stopped routine's last next-frame wait sat in the slot another
    // routine's wait takes a frame later; the stop must not take that one out.
    const char* kinds[] = {"seconds", "condition", "physics step"};
    for (int kind = 0; kind < 3; ++kind) {
        World w;
        Host& h = w.CreateObject("H").AddComponent<Host>();
        int otherResumes = 0;
        std::vector<std::string> log;
        const RoutineId stopped = h.StartRoutine(NextFrameThenOtherWaits(kind, &otherResumes));
        h.StartRoutine(LogEveryFrame("Y", &log));
        w.Frame(1.0f / 60.0f); // the first resumes and waits otherwise; Y queues in the slot it had
        EXPECT_EQ(otherResumes, 1) << kinds[kind];
        h.StopRoutine(stopped);
        log.clear();
        StepFrames(w, 2);
        EXPECT_EQ(log, (std::vector<std::string>{"Y", "Y"})) << kinds[kind];
        EXPECT_EQ(w.Routines().Count(), 1) << kinds[kind];
    }
}

/// In its first resume after the start, starts `count` routines and stops
/// all but every `keepEvery`-th again at once (each has queued its wait).
Routine StartAndStopMany(Host* host, int count, int keepEvery, std::vector<std::string>* log) {
    co_await NextFrame{};
    for (int i = 0; i < count; ++i) {
        const RoutineId id = host->StartRoutine(LogEveryFrame(std::to_string(i), log));
        if (i % keepEvery != 0) host->StopRoutine(id);
    }
    for (;;)
        co_await NextFrame{};
}

TEST_F(RoutineTest, RoutinesStartedAndStoppedInBulkDuringTheFrameKeepTheWaitListWhole) {
    // Each start queues a wait, and a stop leaves its slot in the list (empty),
    // so the list outgrows the number of routines alive; under the asan build
    // a list without room for them fails here.
    struct Case {
        int count;
        int keepEvery;
    };
    for (Case c : {Case{500, 1}, Case{500, 7}, Case{1000, 1000}}) {
        World w;
        Host& h = w.CreateObject("H").AddComponent<Host>();
        std::vector<std::string> log;
        h.StartRoutine(StartAndStopMany(&h, c.count, c.keepEvery, &log));
        std::vector<std::string> kept;
        for (int i = 0; i < c.count; i += c.keepEvery)
            kept.push_back(std::to_string(i));
        w.Frame(1.0f / 60.0f); // the bulk starts and stops, in the middle of the frame's drain
        std::vector<std::string> started;
        for (int i = 0; i < c.count; ++i)
            started.push_back(std::to_string(i));
        EXPECT_EQ(log, started) << c.count << " / " << c.keepEvery;
        log.clear();
        StepFrames(w, 2);
        std::vector<std::string> twice = kept;
        twice.insert(twice.end(), kept.begin(), kept.end());
        EXPECT_EQ(log, twice) << c.count << " / " << c.keepEvery;
        EXPECT_EQ(w.Routines().Count(), 1 + static_cast<int>(kept.size()));
    }
}

} // namespace
