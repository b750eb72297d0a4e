/*
 * Checks when a world calls a component's lifecycle hooks and when destruction, activation and
 * lookup take effect. A recording component appends its hook calls to a list owned by the test
 * fixture, reached through a file-wide pointer, and tests compare that list with the exact
 * expected order. The usual path is to build objects, drain the list, change something, advance
 * the world with Step and drain again. Draining matters because events left over from setup would
 * otherwise show up in the next comparison.
 */
#include "tests/support/TestWorld.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

// Points at the running fixture's list, and is null outside a fixture's lifetime, when recorders
// stay silent.
std::vector<std::string>* g_events = nullptr;

/// Records every lifecycle call as "<object>.<hook>".
class Recorder : public Component {
    GIANTS_COMPONENT(Recorder)
public:
    // Both counters keep rising after the first call, although only that first call is recorded.
    int frames = 0;
    int steps = 0;

protected:
    void Note(const char* what) {
        if (g_events) g_events->push_back(Object().Name() + "." + what);
    }
    void OnCreated() override { Note("created"); }
    void OnEnabled() override { Note("enabled"); }
    void OnFirstFrame() override { Note("first"); }
    void OnPhysicsStep() override {
        // The old value is tested, so three physics steps leave steps at 3 but add a single "step"
        // event. Expected lists therefore don't depend on how many steps ran.
        if (steps++ == 0) Note("step");
    }
    void OnFrame() override {
        if (frames++ == 0) Note("frame");
    }
    void OnDisabled() override { Note("disabled"); }
    void OnDestroyed() override { Note("destroyed"); }
};

class LifecycleTest : public testing_support::WorldTest {
protected:
    LifecycleTest() { g_events = &events; }
    // Cleared before the events member and then the base fixture are torn down, so a recorder
    // destroyed along with the inherited world can't write to a dead list.
    ~LifecycleTest() override { g_events = nullptr; }
    // Copies the list and then empties it, so each call returns just what happened since the
    // previous one.
    std::vector<std::string> Take() {
        auto out = events;
        events.clear();
        return out;
    }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// Created and enabled run inside AddComponent, before any Step. The first-frame hook waits for the
// next Step, but still comes ahead of that Step's physics.
TEST_F(LifecycleTest, CreateRunsCreatedEnabledThenFirstFrameBeforeSteps) {
    SceneObject& o = world->CreateObject("A");
    o.AddComponent<Recorder>();
    EXPECT_EQ(Take(), (Events{"A.created", "A.enabled"}));
    Step(1, 0.02f); // one physics step and one frame
    EXPECT_EQ(Take(), (Events{"A.first", "A.step", "A.frame"}));
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedAtFirstActivationOnly) {
    SceneObject& o = world->CreateObject("A");
    o.SetActive(false);
    o.AddComponent<Recorder>();
    Step(2, 0.02f);
    EXPECT_TRUE(Take().empty());
    o.SetActive(true);
    EXPECT_EQ(Take(), (Events{"A.created", "A.enabled"}));
    // Switching off and on again repeats only disabled and enabled. Creation isn't repeated, and
    // the first-frame hook is still pending because no Step has run since activation.
    o.SetActive(false);
    o.SetActive(true);
    EXPECT_EQ(Take(), (Events{"A.disabled", "A.enabled"}));
    Step(1, 0.01f); // no physics step yet
    EXPECT_EQ(Take(), (Events{"A.first", "A.frame"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheWholeSubtree) {
    SceneObject& parent = world->CreateObject("P");
    SceneObject& child = world->CreateObject("C", &parent);
    parent.AddComponent<Recorder>();
    child.AddComponent<Recorder>();
    Take();
    parent.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_EQ(Take(), (Events{"P.disabled", "C.disabled"}));
    // Turning the child off under an inactive parent records nothing, as it was already disabled.
    // Its own flag is now false, so reactivating the parent enables P alone.
    child.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(Take(), (Events{"P.enabled"}));
}

TEST_F(LifecycleTest, CopyOfActiveTemplateIsCreatedAndEnabledAtOnceWithFirstFrameBeforeNextStep) {
    SceneObject& tpl = world->CreateTemplate("T");
    tpl.AddComponent<Recorder>();
    // Parented to the template, this object belongs to it: it stays silent too and is copied along
    // with it.
    world->CreateObject("Child", &tpl).AddComponent<Recorder>();
    Step(1, 0.02f);
    EXPECT_TRUE(Take().empty()) << "a template never runs";
    SceneObject& copy = world->Instantiate(tpl);
    EXPECT_EQ(copy.Name(), "T(Clone)");
    EXPECT_EQ(copy.Child(0)->Name(), "Child");
    // Each object is created and enabled before its child is reached, whereas the first-frame
    // hooks below run for both objects before either gets its frame step.
    EXPECT_EQ(Take(), (Events{"T(Clone).created", "T(Clone).enabled", "Child.created", "Child.enabled"}));
    Step(1, 0.01f);
    EXPECT_EQ(Take(), (Events{"T(Clone).first", "Child.first", "T(Clone).frame", "Child.frame"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    SceneObject& o = world->CreateObject("A");
    SceneObject& child = world->CreateObject("B", &o);
    o.AddComponent<Recorder>();
    child.AddComponent<Recorder>();
    Ref<Recorder> ref(o.GetComponent<Recorder>());
    ObjectRef childRef(child);
    Step(1);
    Take();
    // Marks the object at once, so IsDestroyed is already true, while references keep resolving
    // until the next Step ends. The whole subtree is disabled before anything in it is destroyed.
    world->Destroy(o);
    EXPECT_TRUE(ref) << "still works until the end of the frame";
    EXPECT_TRUE(o.IsDestroyed());
    Step(1);
    EXPECT_EQ(Take(), (Events{"A.disabled", "B.disabled", "A.destroyed", "B.destroyed"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
}

// A child marked by its parent's Destroy and moved out in the same frame
// still goes at the end of the frame, whole: it is not left marked forever.
TEST_F(LifecycleTest, AChildMovedOutOfADestroyedParentGoesWithIt) {
    struct Case {
        const char* name;
        bool toAnotherParent; // moved under a live object, else to the root
        bool duringFrame;     // destroyed and moved from inside a frame's step
    };
    for (Case c : {Case{"to the root", false, false}, Case{"to another parent", true, false},
                   Case{"to the root, during a frame", false, true}}) {
        SceneObject& parent = world->CreateObject("P");
        SceneObject& child = world->CreateObject("C", &parent);
        SceneObject& other = world->CreateObject("O");
        child.AddComponent<Recorder>();
        const ObjectRef childRef(child);
        const Ref<Recorder> recorder(child.GetComponent<Recorder>());
        Step(2); // past its first physics step
        Take();
        // Destroy must come first: it marks the child while it is still under the parent, and the
        // move then takes an already marked object out.
        const auto act = [&] {
            world->Destroy(parent);
            child.SetParent(c.toAnotherParent ? &other : nullptr);
        };
        if (c.duringFrame) {
            struct Act : Component {
                GIANTS_COMPONENT(Act)
            public:
                std::function<void()> run;
                void OnFrame() override {
                    // Empties run before calling it, so the action happens once even if further
                    // frames follow. Its captured references stay valid because the Step below
                    // runs within the same loop pass.
                    if (run) std::exchange(run, nullptr)();
                }
            };
            other.AddComponent<Act>().run = act;
        } else {
            act();
        }
        Step(1);
        EXPECT_EQ(Take(), (Events{"C.disabled", "C.destroyed"})) << c.name;
        EXPECT_FALSE(childRef) << c.name;
        EXPECT_FALSE(recorder) << c.name;
        EXPECT_EQ(other.ChildCount(), 0) << c.name;
        const auto objects = world->Objects();
        EXPECT_EQ(std::count(objects.begin(), objects.end(), &other), 1) << c.name;
        EXPECT_EQ(objects.size(), 1u) << c.name << ": nothing left behind";
        // Clears the last survivor so the next case starts from an empty world and its object
        // count of 1 holds.
        world->Destroy(other);
        Step(1);
    }
}

// An object moved under a parent marked for destruction goes with it.
TEST_F(LifecycleTest, AnObjectMovedUnderADestroyedParentGoesWithIt) {
    SceneObject& parent = world->CreateObject("P");
    SceneObject& newcomer = world->CreateObject("N");
    newcomer.AddComponent<Recorder>();
    const ObjectRef ref(newcomer);
    Step(2); // past its first physics step
    Take();
    // The newcomer isn't a child yet, so this call can't mark it; the mark has to reach it through
    // the move that follows.
    world->Destroy(parent);
    newcomer.SetParent(&parent);
    Step(1);
    EXPECT_EQ(Take(), (Events{"N.disabled", "N.destroyed"}));
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, AnObjectDestroyedDuringTheFrameStillStepsUntilItsEnd) {
    // Destroyed from the step of an earlier object: the later object still
    // gets its own steps of that frame, then none.
    struct Counts {
        // Kept outside the component so the totals can still be read after the victim has been
        // freed.
        int steps = 0, frames = 0;
    };
    struct Counter : Component {
        GIANTS_COMPONENT(Counter)
        Counts* counts = nullptr;
        void OnPhysicsStep() override { ++counts->steps; }
        void OnFrame() override { ++counts->frames; }
    };
    struct Killer : Component {
        GIANTS_COMPONENT(Killer)
        Ref<SceneObject> victim;
        bool inPhysics = false;
        void Kill() {
            // The reference is empty during the first Step and reads as gone after the kill, so
            // neither case calls Destroy.
            if (victim) GetWorld().Destroy(*victim);
        }
        void OnPhysicsStep() override {
            if (inPhysics) Kill();
        }
        void OnFrame() override {
            if (!inPhysics) Kill();
        }
    };
    for (const bool inPhysics : {false, true}) {
        SCOPED_TRACE(inPhysics ? "destroyed in a physics step" : "destroyed in a frame step");
        Counts counts;
        // Created before the victim so that it steps first, which makes the kill land ahead of the
        // victim's own step in that frame.
        SceneObject& killerObject = world->CreateObject("K");
        SceneObject& victim = world->CreateObject("V");
        auto& killer = killerObject.AddComponent<Killer>();
        victim.AddComponent<Counter>().counts = &counts;
        Step(1, 0.02f); // one physics step and one frame
        killer.inPhysics = inPhysics;
        killer.victim = victim;
        const ObjectRef ref(victim);
        Step(1, 0.02f);
        EXPECT_FALSE(ref);
        // One step from the Step before the kill and one from the Step containing it, whichever
        // phase did the killing. The third Step adds none.
        EXPECT_EQ(counts.steps, 2);
        EXPECT_EQ(counts.frames, 2);
        Step(1, 0.02f);
        EXPECT_EQ(counts.frames, 2);
        world->Destroy(killerObject);
        Step(1);
    }
}

TEST_F(LifecycleTest, DelayedDestroyFollowsTheGameClock) {
    SceneObject& o = world->CreateObject("A");
    ObjectRef ref(o);
    world->Destroy(o, 1.0f);
    // At 0.9 the delay of 1.0 hasn't run out; the further 0.2 makes 1.1, past it. The margins keep
    // the result independent of the exact frame boundary.
    RunFor(*world, 0.9);
    EXPECT_TRUE(ref);
    RunFor(*world, 0.2);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DisabledComponentGetsNoStepsAndStartsWhenEnabled) {
    SceneObject& o = world->CreateObject("A");
    auto& r = o.AddComponent<Recorder>();
    Take();
    // Disabled before any Step, so the first-frame hook is held back and runs only after the
    // component is enabled again.
    r.SetEnabled(false);
    Step(3, 0.02f);
    EXPECT_EQ(Take(), (Events{"A.disabled"}));
    EXPECT_EQ(r.frames, 0);
    r.SetEnabled(true);
    Step(1, 0.01f);
    EXPECT_EQ(Take(), (Events{"A.enabled", "A.first", "A.frame"}));
}

TEST_F(LifecycleTest, FindObjectOfTypeReturnsTheFirstOnAnActiveObject) {
    SceneObject& a = world->CreateObject("A");
    SceneObject& b = world->CreateObject("B");
    a.AddComponent<Recorder>();
    b.AddComponent<Recorder>();
    EXPECT_EQ(&world->FindObjectOfType<Recorder>()->Object(), &a);
    a.SetActive(false);
    EXPECT_EQ(&world->FindObjectOfType<Recorder>()->Object(), &b);
    EXPECT_EQ(world->FindObjectsOfType<Recorder>().size(), 1u);
}

// The world lists components per concrete type; a search for a base type
// still answers in creation order across types, and skips what was removed,
// deactivated or destroyed.
TEST_F(LifecycleTest, FindingABaseTypeAnswersInCreationOrderAcrossTypes) {
    struct Base : Component {
        GIANTS_COMPONENT(Base)
    };
    struct Left : Base {
        GIANTS_COMPONENT(Left)
    };
    struct Right : Base {
        GIANTS_COMPONENT(Right)
    };
    std::vector<Base*> made;
    for (int i = 0; i < 40; ++i) {
        SceneObject& o = world->CreateObject("O" + std::to_string(i));
        // Types repeat as Left, Right, Base, so made[1] is the first Right, and made itself is the
        // expected creation order.
        if (i % 3 == 0)
            made.push_back(&o.AddComponent<Left>());
        else if (i % 3 == 1)
            made.push_back(&o.AddComponent<Right>());
        else
            made.push_back(&o.AddComponent<Base>());
    }
    EXPECT_EQ(world->FindObjectsOfType<Base>(), made);
    EXPECT_EQ(world->FindObjectOfType<Base>(), made[0]);
    EXPECT_EQ(world->FindObjectOfType<Right>(), made[1]);
    // Take out a few of each kind: removed alone, object destroyed, deactivated.
    std::vector<Base*> left;
    for (size_t i = 0; i < made.size(); ++i) {
        // Of every four, three are taken out in different ways and the fourth stays, leaving
        // indices 3, 7, 11 and so on, ten in all. Since the types cycle by three, each type meets
        // each treatment.
        if (i % 4 == 0)
            world->Destroy(*made[i]);
        else if (i % 4 == 1)
            world->Destroy(made[i]->Object());
        else if (i % 4 == 2)
            made[i]->Object().SetActive(false);
        else
            left.push_back(made[i]);
    }
    Step(1);
    EXPECT_EQ(world->FindObjectsOfType<Base>(), left);
    EXPECT_EQ(world->FindObjectOfType<Base>(), left[0]);
    // Made after the holes: at the end, in order.
    Base& late = world->CreateObject("Late").AddComponent<Left>();
    // Although it is a Left, it must come after the surviving Right and Base components, so
    // results can't simply be joined type by type.
    left.push_back(&late);
    EXPECT_EQ(world->FindObjectsOfType<Base>(), left);
}

TEST_F(LifecycleTest, StaleIdsNeverResolveToANewObjectInTheSameSlot) {
    SceneObject& a = world->CreateObject("A");
    ObjectRef old(a);
    world->Destroy(a);
    Step(1);
    SceneObject& b = world->CreateObject("B");
    // Both ids share an index, so the index alone can't tell whether the old reference is stale.
    EXPECT_EQ(b.Id().index, old.Id().index) << "the slot is reused";
    EXPECT_FALSE(old);
}

} // namespace
