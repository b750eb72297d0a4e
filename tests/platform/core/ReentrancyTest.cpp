// What the engine must survive when game code changes the world from inside
// the callbacks the frame is running: scenes loaded, components destroyed,
// routines stopped while they run, objects and components added mid-loop.
// The faults these catch are memory faults, so the asan build is where they
// show; the debug build checks the visible behaviour around them.

#include "tests/support/TestWorld.h"

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

/// Runs a hook from its per-frame step (once, or every frame) and counts frames.
class FrameHook : public Component {
    GIANTS_COMPONENT(FrameHook)
public:
    std::function<void(FrameHook&)> onFrame;
    bool once = true;
    int frames = 0;

protected:
    void OnFrame() override {
        ++frames;
        if (onFrame) {
            auto hook = onFrame;
            if (once) onFrame = nullptr;
            hook(*this);
        }
    }
};

/// A component with no per-frame step of its own (its base step runs).
class Idle : public Component {
    GIANTS_COMPONENT(Idle)
};

/// Runs a hook when it is destroyed.
class DestroyHook : public Component {
    GIANTS_COMPONENT(DestroyHook)
public:
    std::function<void(DestroyHook&)> onDestroyed;

protected:
    void OnDestroyed() override {
        if (onDestroyed) onDestroyed(*this);
    }
};

class Host : public Component {
    GIANTS_COMPONENT(Host)
};

Routine Forever(int* resumes) {
    for (;;) {
        co_await NextFrame{};
        ++*resumes;
    }
}

class ReentrancyTest : public testing_support::WorldTest {
protected:
    ReentrancyTest() {
        world->RegisterScene("Level", [](World& w) {
            w.CreateObject("A").AddComponent<FrameHook>();
            w.CreateObject("B").AddComponent<FrameHook>();
            w.CreateObject("C").AddComponent<FrameHook>();
        });
        world->LoadScene("Level");
    }
};

TEST_F(ReentrancyTest, LoadingASceneFromAPerFrameStepFinishesTheFrameSafely) {
    auto* a = world->Find("A")->GetComponent<FrameHook>();
    int loads = 0;
    a->onFrame = [&](FrameHook& self) {
        ++loads;
        self.GetWorld().LoadScene("Level");
    };
    Step(1);
    EXPECT_EQ(loads, 1);
    // The old B and C were destroyed before their turn; the new objects start next frame.
    Step(1);
    ASSERT_NE(world->Find("B"), nullptr);
    EXPECT_EQ(world->Find("B")->GetComponent<FrameHook>()->frames, 1);
    EXPECT_EQ(world->Objects().size(), 3u);
}

TEST_F(ReentrancyTest, ARoutineThatLoadsASceneOutlivesItsOwnerSafely) {
    auto* a = world->Find("A")->GetComponent<FrameHook>();
    bool afterLoad = false;
    struct Loader {
        static Routine Run(World* w, bool* after) {
            co_await NextFrame{};
            w->LoadScene("Level"); // destroys this routine's owner
            *after = true;         // the routine goes on to its next wait
            co_await NextFrame{};
            *after = false; // never reached: it was stopped
        }
    };
    a->StartRoutine(Loader::Run(world.get(), &afterLoad));
    Step(3);
    EXPECT_TRUE(afterLoad);
    EXPECT_EQ(world->Routines().Count(), 0);
}

TEST_F(ReentrancyTest, ARoutineStoppedByARoutineItStartedStopsAtItsNextWait) {
    SceneObject& first = world->CreateObject("First");
    SceneObject& second = world->CreateObject("Second");
    auto& firstHost = first.AddComponent<Host>();
    auto& secondHost = second.AddComponent<Host>();
    std::vector<std::string> trail;
    /// Notes when the routine holding it is torn down.
    struct Witness {
        std::vector<std::string>* trail;
        ~Witness() { trail->push_back("starter gone"); }
    };
    struct R {
        // Hides the object whose routine started it, before its own first wait.
        static Routine Hider(SceneObject* victim, std::vector<std::string>* trail) {
            victim->SetActive(false);
            trail->push_back("hidden");
            co_await NextFrame{};
            trail->push_back("hider resumed");
        }
        static Routine Starter(Host* other, SceneObject* self, std::vector<std::string>* trail) {
            Witness witness{trail};
            co_await NextFrame{};
            other->StartRoutine(Hider(self, trail));
            trail->push_back("starter goes on");
            co_await NextFrame{};
            trail->push_back("starter resumed");
        }
    };
    firstHost.StartRoutine(R::Starter(&secondHost, &first, &trail));
    Step(3);
    // The starter was still running when it was stopped: it is torn down at its next wait, not under its
    // feet.
    EXPECT_EQ(trail,
              (std::vector<std::string>{"hidden", "starter goes on", "starter gone", "hider resumed"}));
    EXPECT_EQ(firstHost.RoutineCount(), 0);
    EXPECT_EQ(world->Routines().Count(), 0);
}

TEST_F(ReentrancyTest, AConditionThatDeactivatesItsOwnObjectDoesNotResumeIt) {
    SceneObject& o = world->CreateObject("Owner");
    auto& host = o.AddComponent<Host>();
    bool resumed = false;
    struct R {
        static Routine Run(SceneObject* self, bool* resumed) {
            co_await WaitUntil([self] {
                self->SetActive(false);
                return true;
            });
            *resumed = true;
        }
    };
    host.StartRoutine(R::Run(&o, &resumed));
    Step(3);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(world->Routines().Count(), 0);
}

TEST_F(ReentrancyTest, ARoutineStartedWhileAComponentIsDestroyedGoesWithIt) {
    SceneObject& o = world->CreateObject("Owner");
    auto& hook = o.AddComponent<DestroyHook>();
    int resumes = 0;
    hook.onDestroyed = [&](DestroyHook& self) { self.StartRoutine(Forever(&resumes)); };
    world->Destroy(hook);
    Step(3);
    EXPECT_EQ(resumes, 0);
    EXPECT_EQ(world->Routines().Count(), 0);
}

TEST_F(ReentrancyTest, ComponentsAddedWhileAnObjectIsDestroyedAreSafe) {
    SceneObject& o = world->CreateObject("Owner");
    for (int i = 0; i < 4; ++i)
        o.AddComponent<DestroyHook>().onDestroyed = [](DestroyHook& self) {
            for (int k = 0; k < 8; ++k)
                self.Object().AddComponent<Host>();
        };
    const ObjectRef ref(o);
    world->Destroy(o);
    Step(1);
    EXPECT_FALSE(ref);
}

TEST_F(ReentrancyTest, ObjectsMadeAndDestroyedDuringTheFrameLoopAreHandledInTurn) {
    auto* a = world->Find("A")->GetComponent<FrameHook>();
    auto* b = world->Find("B")->GetComponent<FrameHook>();
    const Ref<FrameHook> bRef(b);
    a->once = false;
    a->onFrame = [&](FrameHook& self) {
        World& w = self.GetWorld();
        for (int i = 0; i < 64; ++i)
            w.CreateObject("Spawn").AddComponent<FrameHook>();
        if (bRef) w.Destroy(bRef->Object());
    };
    Step(1);
    EXPECT_FALSE(bRef);
    Step(1);
    int spawnedFrames = 0;
    for (auto* f : world->FindObjectsOfType<FrameHook>())
        if (f->Object().Name() == "Spawn") spawnedFrames += f->frames;
    EXPECT_EQ(spawnedFrames, 64); // the first 64 ran once; the second 64 not yet
}

// The frame's step list closes up the gaps destroyed components leave as it
// walks; over frames in which components are destroyed, removed, made idle,
// added mid-walk and swept away by a scene load from inside a step, every
// frame's steps still run once each, in creation order.
TEST_F(ReentrancyTest, StepsKeepCreationOrderWhileTheListLosesAndGainsEntries) {
    std::vector<std::string> ran;
    std::vector<Ref<FrameHook>> hooks; // every hook ever made, in creation order
    int made = 0;
    const auto make = [&](World& w) {
        FrameHook& h = w.CreateObject("H" + std::to_string(made++)).AddComponent<FrameHook>();
        h.once = false;
        h.onFrame = [&ran](FrameHook& self) { ran.push_back(self.Object().Name()); };
        hooks.emplace_back(h);
        return &h;
    };
    for (int i = 0; i < 50; ++i)
        make(*world);
    // Expected this frame: every hook alive at the start of the frame, in
    // creation order (those made during the last one have their first frame
    // before the steps).
    const auto expected = [&] {
        std::vector<std::string> out;
        for (const auto& h : hooks)
            if (h) out.push_back(h->Object().Name());
        return out;
    };
    Step(1); // every hook's first frame
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        const std::vector<std::string> want = expected();
        ran.clear();
        std::vector<Ref<FrameHook>> alive;
        for (const auto& h : hooks)
            if (h) alive.push_back(h);
        // Changes made from inside the walk, by the hook at a third of the way.
        FrameHook* actor = alive[alive.size() / 3].Get();
        actor->onFrame = [&, frame, alive](FrameHook& self) {
            ran.push_back(self.Object().Name());
            World& w = self.GetWorld();
            for (size_t i = 0; i < alive.size(); ++i) {
                FrameHook* h = alive[i].Get();
                if (!h || h == &self) continue;
                if (i % 7 == static_cast<size_t>(frame) % 7) w.Destroy(h->Object());
                if (i % 11 == static_cast<size_t>(frame) % 11) w.Destroy(*h);
            }
            for (int k = 0; k < 5; ++k)
                make(w); // they step from the next frame on
            w.CreateObject("Idle").AddComponent<Idle>();
            self.onFrame = [&ran](FrameHook& me) { ran.push_back(me.Object().Name()); };
        };
        Step(1);
        // Destroyed this frame, they still stepped in it.
        EXPECT_EQ(ran, want);
    }
    // A scene load from inside a step frees every component after it.
    ran.clear();
    world->RegisterScene("Empty", [](World&) {});
    std::vector<std::string> want = expected();
    const size_t at = want.size() / 2;
    for (const auto& h : hooks)
        if (h && h->Object().Name() == want[at]) {
            h->onFrame = [&ran](FrameHook& self) {
                ran.push_back(self.Object().Name());
                self.GetWorld().LoadScene("Empty");
            };
            break;
        }
    Step(1);
    want.resize(at + 1);
    EXPECT_EQ(ran, want);
    ran.clear();
    Step(2);
    EXPECT_TRUE(ran.empty());
}

// The world lists for its step walks only components whose class has that
// step; what a class has is known when it is compiled. An override private
// in a base, or a class without its own GIANTS_COMPONENT, counts as having
// one (it is walked until its base step runs), and such components still
// step exactly when they should.
TEST_F(ReentrancyTest, AClassKnowsWhichStepsItHas) {
    struct PhysicsOnly : Component {
        GIANTS_COMPONENT(PhysicsOnly)
        int steps = 0;
        void OnPhysicsStep() override { ++steps; }
    };
    class HiddenStep : public Component {
        GIANTS_COMPONENT(HiddenStep)
    public:
        int frames = 0;

    private:
        void OnFrame() override { ++frames; }
    };
    struct BelowHidden : HiddenStep {
        GIANTS_COMPONENT(BelowHidden)
    };
    struct NoMacro : FrameHook {};
    const Idle idle;
    const FrameHook hook;
    const PhysicsOnly physics;
    const BelowHidden below;
    EXPECT_FALSE(idle.Steps().frame);
    EXPECT_FALSE(idle.Steps().physics);
    EXPECT_TRUE(hook.Steps().frame);
    EXPECT_FALSE(hook.Steps().physics);
    EXPECT_FALSE(physics.Steps().frame);
    EXPECT_TRUE(physics.Steps().physics);
    EXPECT_TRUE(below.Steps().frame) << "private in a base: taken as its own";
    SceneObject& o = world->CreateObject("O");
    auto& p = o.AddComponent<PhysicsOnly>();
    auto& b = o.AddComponent<BelowHidden>();
    auto& n = o.AddComponent<NoMacro>();
    Step(3);
    EXPECT_EQ(b.frames, 3);
    EXPECT_EQ(n.frames, 3);
    EXPECT_GT(p.steps, 0);
}

TEST_F(ReentrancyTest, OnlyAComponentWithoutItsOwnStepLeavesTheFrameList) {
    struct Case {
        const char* what;
        bool startDisabled;
        bool copyFromTemplate;
    };
    const Case cases[] = {
        {"added enabled", false, false},
        {"added disabled, enabled later", true, false},
        {"copied from a template", false, true},
        {"copied disabled, enabled later", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameHook* stepper = nullptr;
        Idle* idle = nullptr;
        if (c.copyFromTemplate) {
            SceneObject& t = world->CreateTemplate("T");
            t.AddComponent<FrameHook>().SetEnabled(!c.startDisabled);
            t.AddComponent<Idle>().SetEnabled(!c.startDisabled);
            SceneObject& copy = world->Instantiate(t);
            stepper = copy.GetComponent<FrameHook>();
            idle = copy.GetComponent<Idle>();
        } else {
            SceneObject& o = world->CreateObject("O");
            stepper = &o.AddComponent<FrameHook>();
            idle = &o.AddComponent<Idle>();
            stepper->SetEnabled(!c.startDisabled);
            idle->SetEnabled(!c.startDisabled);
        }
        Step(3);
        EXPECT_EQ(stepper->frames, c.startDisabled ? 0 : 3);
        stepper->SetEnabled(true);
        idle->SetEnabled(true);
        Step(2);
        EXPECT_EQ(stepper->frames, c.startDisabled ? 2 : 5);
        stepper->SetEnabled(false);
        Step(1);
        stepper->SetEnabled(true);
        Step(1);
        EXPECT_EQ(stepper->frames, c.startDisabled ? 3 : 6);
    }
}

} // namespace

namespace {

/// Systems that exist only to be added from inside another system's hook.
template <int N>
struct Newcomer : FrameSystem {
    int animates = 0;
    void Animate(World&, float) override { ++animates; }
};

/// Adds the newcomers the first time one of its phases runs.
struct Spawner : FrameSystem {
    int phase = 0; // which hook adds them
    int calls = 0;
    void AddAll(World& w) {
        if (calls++ > 0) return;
        w.GetOrAddSystem<Newcomer<0>>();
        w.GetOrAddSystem<Newcomer<1>>();
        w.GetOrAddSystem<Newcomer<2>>();
        w.GetOrAddSystem<Newcomer<3>>();
        w.GetOrAddSystem<Newcomer<4>>();
    }
    void PhysicsStep(World& w, float) override {
        if (phase == 0) AddAll(w);
    }
    void SampleInput(World& w) override {
        if (phase == 1) AddAll(w);
    }
    void Animate(World& w, float) override {
        if (phase == 2) AddAll(w);
    }
    void Gui(World& w) override {
        if (phase == 3) AddAll(w);
    }
};

TEST(SystemsAddedMidFrameTest, ASystemAddedFromAHookJoinsSafely) {
    for (int phase = 0; phase < 4; ++phase) {
        SCOPED_TRACE(phase);
        World world;
        world.AddSystem<Spawner>().phase = phase;
        world.AddSystem<Newcomer<9>>(); // one more after the spawner in the list
        world.Frame(0.02f);
        world.Frame(0.02f);
        ASSERT_NE(world.GetSystem<Newcomer<4>>(), nullptr);
        // Added during the animation phase or before it: its own animation ran this frame at the latest.
        EXPECT_EQ(world.GetSystem<Newcomer<4>>()->animates, phase <= 1 ? 2 : 1);
        EXPECT_EQ(world.GetSystem<Newcomer<9>>()->animates, 2);
    }
}

} // namespace
