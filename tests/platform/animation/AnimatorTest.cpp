/*
 * Exercises the animator state machine: triggers, bool, float and exit-time conditions,
 * behaviours, events, template copies, pausing and removal. MakeController builds one shared
 * graph, Make puts an animator that uses it into the test world, and the animation system advances
 * it as the world steps. The first update enters the starting state at time 0, and later ones move
 * time on or take a transition, which is why most tests step once before they act. Recorder
 * behaviours write entries and exits to a shared list, so order and counts can be compared.
 */
#include "platform/animation/Animator.h"
#include "platform/animation/AnimationSystem.h"
#include "tests/support/TestWorld.h"

#include <memory>

using namespace platform;

namespace {

/// Records what it hears into a log shared by every clone (clones keep their own `id`).
struct Recorder : StateMachineBehaviourOf<Recorder> {
    // Held by shared pointer: a cloned recorder copies the pointer and so writes to the same list
    // as the original.
    std::shared_ptr<std::vector<std::string>> out;
    std::string tag;
    // A plain value, so each clone counts its own entries; the number goes into the text and shows
    // which instance was called.
    int entered = 0;
    Recorder(std::shared_ptr<std::vector<std::string>> o, std::string t)
        : out(std::move(o)), tag(std::move(t)) {}
    // Produces lines such as "Hero enter Idle #1 idle": object, state, this instance's count and
    // the tag given at construction.
    void OnStateEnter(Animator& a, const AnimatorStateInfo& s) override {
        ++entered;
        out->push_back(a.Object().Name() + " enter " + s.name + " #" + std::to_string(entered) + " " + tag);
    }
    void OnStateExit(Animator& a, const AnimatorStateInfo& s) override {
        out->push_back(a.Object().Name() + " exit " + s.name);
    }
};

/// Idle <-> Run on triggers, Attack from any state, a bool-driven Aim state, a timed Recover.
std::shared_ptr<AnimatorController>
MakeController(std::shared_ptr<std::vector<std::string>> heard = nullptr) {
    // The names and lengths are relied on throughout: Idle lasts 2 s, Run and Aim 1 s, Attack 0.5
    // s, and Sprint is 1 s long at a speed of its own of 2. Idle is the default state.
    auto c = std::make_shared<AnimatorController>("Test");
    c->AddTrigger("Run");
    c->AddTrigger("Idle");
    c->AddTrigger("Attack");
    c->AddBool("Aiming");
    c->AddFloat("Speed");
    const int idle = c->AddState("Idle", "idle", 2.0f);
    const int run = c->AddState("Run", "run", 1.0f);
    const int attack = c->AddState("Attack", "attack", 0.5f);
    const int aim = c->AddState("Aim", "aim", 1.0f);
    const int sprint = c->AddState("Sprint", "sprint", 1.0f, 2.0f);
    c->AddTransition(idle, run).When("Run");
    c->AddTransition(run, idle).When("Idle");
    // Can fire from any state, but by default not from Attack itself.
    c->AddAnyStateTransition(attack).When("Attack");
    // No condition besides the exit time: Attack returns to Idle by itself when its clip has
    // played once.
    c->AddTransition(attack, idle).ExitTime(1.0f);
    c->AddTransition(idle, aim).When("Aiming");
    c->AddTransition(aim, idle).WhenNot("Aiming");
    // The two thresholds differ, so a Speed between 1 and 5 keeps whichever of Run and Sprint is
    // current instead of flickering between them.
    c->AddTransition(run, sprint).WhenGreater("Speed", 5.0f);
    c->AddTransition(sprint, run).WhenLess("Speed", 1.0f);
    // Recorders are attached to Idle and Attack alone, so entering or leaving Run, Aim or Sprint
    // adds nothing to the list.
    if (heard) {
        c->AddBehaviour(idle, std::make_shared<Recorder>(heard, "idle"));
        c->AddBehaviour(attack, std::make_shared<Recorder>(heard, "attack"));
    }
    return c;
}

class AnimatorTest : public testing_support::WorldTest {
protected:
    // Animators are advanced by this system; without it in the world no state would be entered.
    AnimatorTest() { AnimationSystem::Install(*world); }
    Animator& Make(std::shared_ptr<AnimatorController> c, const char* name = "Hero") {
        return world->CreateObject(name).AddComponent<Animator>(std::move(c));
    }
};

TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionItFires) {
    Animator& a = Make(MakeController());
    Step();
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    a.SetTrigger("Run");
    EXPECT_TRUE(a.IsTriggerSet("Run"));
    Step();
    EXPECT_EQ(a.CurrentStateName(), "Run");
    EXPECT_FALSE(a.IsTriggerSet("Run")) << "consumed by the transition";
}

TEST_F(AnimatorTest, ATriggerNoTransitionUsesStaysSetUntilResetOrConsumed) {
    Animator& a = Make(MakeController());
    Step();
    a.SetTrigger("Idle"); // Idle has no transition on "Idle"
    Step(5);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_TRUE(a.IsTriggerSet("Idle"));
    a.SetTrigger("Run");
    // One transition is taken in this update, although "Idle" is already set and would lead
    // straight back. The next step takes it.
    Step();
    ASSERT_EQ(a.CurrentStateName(), "Run");
    Step(); // the old "Idle" is still set and now fires Run -> Idle
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_FALSE(a.IsTriggerSet("Idle"));

    // Setting and resetting without a frame in between leaves nothing for the next update to see.
    a.SetTrigger("Run");
    a.ResetTrigger("Run");
    EXPECT_FALSE(a.IsTriggerSet("Run"));
    Step(3);
    EXPECT_EQ(a.CurrentStateName(), "Idle") << "a reset trigger fires nothing";
}

TEST_F(AnimatorTest, TriggersSetDuringTheFrameAreTakenInThatFramesAnimationPhase) {
    // Sets the trigger from inside a frame callback, as game code does, where the other tests set
    // it between frames.
    struct Setter : Component {
        GIANTS_COMPONENT(Setter)
        Ref<Animator> target;
        bool fire = false;
        void OnFrame() override {
            if (fire) target->SetTrigger("Run");
            // Cleared after each frame, so that the trigger is set once and a consumed one is not
            // raised again.
            fire = false;
        }
    };
    Animator& a = Make(MakeController());
    Setter& s = world->CreateObject("Setter").AddComponent<Setter>();
    s.target = a;
    Step();
    s.fire = true;
    // A single step covers both halves: OnFrame sets the trigger and the animation phase after it
    // takes the transition. If the phases ran the other way round, the state would still be Idle.
    Step();
    EXPECT_EQ(a.CurrentStateName(), "Run");
    EXPECT_FALSE(a.IsTriggerSet("Run"));
}

TEST_F(AnimatorTest, ConditionsOnBoolsFloatsAndExitTimes) {
    struct Case {
        const char* what;
        // Brings the animator to the state the case starts from and is given one frame to take
        // effect; null leaves it in Idle.
        std::function<void(Animator&)> arrange; // from Idle, after the first update
        std::function<void(Animator&)> act;
        // Frames run after act. For the exit time at 60 frames a second, 20 frames are 0.33 s and
        // 31 are 0.52 s, on either side of Attack's 0.5 s.
        int frames;
        const char* expected;
    };
    const Case cases[] = {
        {"bool true enters Aim", nullptr, [](Animator& a) { a.SetBool("Aiming", true); }, 1, "Aim"},
        {"bool kept true stays in Aim", [](Animator& a) { a.SetBool("Aiming", true); }, nullptr, 10, "Aim"},
        {"bool false leaves Aim", [](Animator& a) { a.SetBool("Aiming", true); },
         [](Animator& a) { a.SetBool("Aiming", false); }, 1, "Idle"},
        {"float above threshold sprints", [](Animator& a) { a.SetTrigger("Run"); },
         [](Animator& a) { a.SetFloat("Speed", 6.0f); }, 1, "Sprint"},
        {"float at threshold does not", [](Animator& a) { a.SetTrigger("Run"); },
         [](Animator& a) { a.SetFloat("Speed", 5.0f); }, 1, "Run"},
        // Attack lasts 0.5 s; its exit transition waits for normalised time 1.
        {"exit time not reached", [](Animator& a) { a.SetTrigger("Attack"); }, nullptr, 20, "Attack"},
        {"exit time reached", [](Animator& a) { a.SetTrigger("Attack"); }, nullptr, 31, "Idle"},
        {"any-state wins over the state's own transitions", nullptr,
         [](Animator& a) {
             // Both triggers are waiting for the same update, and Idle has its own transition on
             // "Run"; the any-state one is tried first.
             a.SetTrigger("Run");
             a.SetTrigger("Attack");
         },
         1, "Attack"},
    };
    for (const Case& c : cases) {
        // A separate world per case, so parameters and states left by one case cannot help
        // another.
        World w;
        AnimationSystem::Install(w);
        Animator& a = w.CreateObject("A").AddComponent<Animator>(MakeController());
        // Enters Idle. Without this frame, arrange would act on an animator that has no state yet.
        StepFrames(w, 1);
        if (c.arrange) {
            c.arrange(a);
            StepFrames(w, 1);
        }
        if (c.act) c.act(a);
        StepFrames(w, c.frames);
        EXPECT_EQ(a.CurrentStateName(), c.expected) << c.what;
    }
}

TEST_F(AnimatorTest, AnyStateTransitionDoesNotReenterItsOwnStateUnlessAllowed) {
    auto heard = std::make_shared<std::vector<std::string>>();
    Animator& a = Make(MakeController(heard));
    Step();
    a.SetTrigger("Attack");
    Step();
    // Attack is current now, so this trigger finds no transition that may fire.
    a.SetTrigger("Attack");
    Step();
    EXPECT_EQ(a.CurrentStateName(), "Attack");
    EXPECT_TRUE(a.IsTriggerSet("Attack")) << "not consumed: the transition did not fire";
    EXPECT_EQ(std::count(heard->begin(), heard->end(), "Hero enter Attack #1 attack"), 1);

    auto c = MakeController();
    // Run is given a second way in, from any state including Run itself, which is what ToSelf
    // permits.
    c->AddAnyStateTransition(c->FindState("Run")).When("Run").ToSelf();
    Animator& b = Make(c, "Other");
    Step();
    b.SetTrigger("Run");
    Step();
    // Run has just been entered, so this is the state time right after entry. Had the next trigger
    // not re-entered the state, the time would have grown by one frame and the comparison would
    // fail.
    const float before = b.StateTime();
    b.SetTrigger("Run");
    Step();
    EXPECT_FALSE(b.IsTriggerSet("Run"));
    EXPECT_LT(b.StateTime(), before + 1e-6f) << "re-entered: time starts again";
}

TEST_F(AnimatorTest, BehavioursHearEnterAndExitOfTheirState) {
    auto heard = std::make_shared<std::vector<std::string>>();
    Animator& a = Make(MakeController(heard));
    Step();
    EXPECT_EQ(*heard, (std::vector<std::string>{"Hero enter Idle #1 idle"}))
        << "the default state is entered";
    a.SetTrigger("Attack");
    Step();
    // 0.6 s is longer than Attack's 0.5 s, so its exit-time transition back to Idle happens within
    // the run. The exit of the old state is heard before the entry of the new one.
    RunFor(*world, 0.6);
    EXPECT_EQ(*heard, (std::vector<std::string>{"Hero enter Idle #1 idle", "Hero exit Idle",
                                                "Hero enter Attack #1 attack", "Hero exit Attack",
                                                "Hero enter Idle #2 idle"}));
}

TEST_F(AnimatorTest, NormalisedTimeFollowsLengthSpeedFactorAndStateSpeed) {
    Animator& a = Make(MakeController());
    Step(1, 0.5f); // enters Idle (2 s long) at time 0
    // 0.5 s of a 2 s state is 0.25.
    Step(1, 0.5f);
    EXPECT_NEAR(a.NormalizedTime(), 0.25f, 1e-5f);
    a.SetSpeed(0.5f);
    // At half speed the same frame adds 0.25 s of clip time: 0.25 + 0.125 = 0.375.
    Step(1, 0.5f);
    EXPECT_NEAR(a.NormalizedTime(), 0.375f, 1e-5f);
    a.SetSpeed(0.0f);
    Step(10, 0.5f);
    EXPECT_NEAR(a.NormalizedTime(), 0.375f, 1e-5f) << "speed 0 freezes";
    EXPECT_GT(a.NormalizedTime(), 0.0f);
    a.SetSpeed(1.0f);
    // Four frames of 0.5 s are one full pass of Idle, so 0.375 becomes 1.375; the value does not
    // wrap at the loop.
    Step(4, 0.5f);
    EXPECT_NEAR(a.NormalizedTime(), 1.375f, 1e-5f) << "normalised time keeps counting past 1";

    // Sprint's own speed is 2: one 1 s clip passes in 0.5 s.
    a.SetTrigger("Run");
    // Both are set at once, but Run to Sprint can be taken only from Run, so it needs a second
    // update.
    a.SetFloat("Speed", 6.0f);
    Step(2, 0.25f); // Run, then Sprint
    ASSERT_EQ(a.CurrentStateName(), "Sprint");
    // 0.25 s at speed 2 is 0.5 s of the 1 s clip.
    Step(1, 0.25f);
    EXPECT_NEAR(a.NormalizedTime(), 0.5f, 1e-5f);
    EXPECT_EQ(a.CurrentClip(), "sprint");
}

TEST_F(AnimatorTest, CopiesOfATemplateHaveTheirOwnParametersStateAndBehaviours) {
    auto heard = std::make_shared<std::vector<std::string>>();
    SceneObject& tpl = world->CreateTemplate("Giant");
    tpl.AddComponent<Animator>(MakeController(heard));
    // The first copy keeps the name "Giant(Clone)" and the second is renamed, so the shared list
    // tells them apart.
    SceneObject& one = world->Instantiate(tpl);
    SceneObject& two = world->Instantiate(tpl);
    two.SetName("Two");
    Animator& a = *one.GetComponent<Animator>();
    Animator& b = *two.GetComponent<Animator>();
    EXPECT_EQ(a.Controller(), b.Controller()) << "the controller is shared data";
    Step();
    a.SetTrigger("Run");
    EXPECT_FALSE(b.IsTriggerSet("Run"));
    Step();
    EXPECT_EQ(a.CurrentStateName(), "Run");
    EXPECT_EQ(b.CurrentStateName(), "Idle");
    // Sends the first copy back to Idle for its second entry, while the second copy has stayed in
    // Idle since its first.
    a.SetTrigger("Idle");
    Step();
    // Each copy counts its own Idle entries: its behaviour instances are its own.
    EXPECT_NE(std::find(heard->begin(), heard->end(), "Giant(Clone) enter Idle #2 idle"), heard->end());
    EXPECT_NE(std::find(heard->begin(), heard->end(), "Two enter Idle #1 idle"), heard->end());
    EXPECT_EQ(std::find(heard->begin(), heard->end(), "Two enter Idle #2 idle"), heard->end());

    // A copy of a live animator starts afresh: it does not inherit a pending trigger.
    a.SetTrigger("Attack");
    // Copied while the trigger is still waiting. In the next step the original takes it and goes
    // to Attack, and the copy enters Idle as a new animator does.
    Animator& three = *world->Instantiate(one).GetComponent<Animator>();
    EXPECT_FALSE(three.IsTriggerSet("Attack"));
    Step();
    EXPECT_EQ(three.CurrentStateName(), "Idle");
    EXPECT_EQ(a.CurrentStateName(), "Attack");
}

TEST_F(AnimatorTest, PlayJumpsAtTheNextUpdateAndUnknownNamesAreReported) {
    Animator& a = Make(MakeController());
    Step();
    // Play reports whether the name is known, but the change itself waits for the next update,
    // hence Idle on the following line.
    EXPECT_TRUE(a.Play("Run", 0.5f));
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    Step();
    EXPECT_EQ(a.CurrentStateName(), "Run");
    // The update that makes the jump does not also advance time, so the start position is still
    // exactly 0.5.
    EXPECT_NEAR(a.NormalizedTime(), 0.5f, 1e-5f);

    EXPECT_FALSE(a.Play("Nope"));
    EXPECT_TRUE(log->Contains("animator of \"Hero\": no state \"Nope\"", LogLevel::Error));
    // Set twice on purpose: the unknown name is reported once, so a call made each frame does not
    // flood the log.
    a.SetTrigger("Jump");
    a.SetTrigger("Jump");
    EXPECT_FALSE(a.IsTriggerSet("Jump"));
    a.SetBool("Run", true); // a trigger is not a bool
    EXPECT_EQ(log->Count("no trigger parameter \"Jump\""), 1) << "one line per animator and name";
    EXPECT_TRUE(log->Contains("no bool parameter \"Run\"", LogLevel::Error));
}

TEST_F(AnimatorTest, StateEventsCallOperationsOnTheObjectWhenTheClipPassesThem) {
    struct Smoke : Component {
        GIANTS_COMPONENT(Smoke)
        std::vector<double> at;
        // An event reaches components by operation name. Names this component does not know go to
        // the base class, and the return value says whether the operation was handled.
        bool CallOperation(std::string_view name) override {
            if (name != "ShowSmokeEffect") return Component::CallOperation(name);
            // Keeps the world clock at each call, so the test can check when an event fired and
            // not just how often.
            at.push_back(GetWorld().Time().time);
            return true;
        }
    };
    auto c = MakeController();
    c->AddEvent(c->FindState("Run"), 0.5f, "ShowSmokeEffect"); // Run: 1 s, loops
    c->AddEvent(c->FindState("Idle"), 0.0f, "ShowSmokeEffect");
    c->AddEvent(c->FindState("Attack"), 0.25f, "Stomp");
    Animator& a = Make(c);
    Smoke& smoke = a.Object().AddComponent<Smoke>();
    Step(1, 0.25f);
    EXPECT_EQ(smoke.at, (std::vector<double>{0.25})) << "an event at 0 fires as the state is entered";
    a.SetTrigger("Run");
    Step(1, 0.25f); // enters Run at clock 0.5
    // Run is entered at clock 0.5, so its half-way point comes at 1.0 and, one loop later, at 2.0.
    // The run ends at 2.5 with 2 s of clip time behind it.
    RunFor(*world, 2.0, 0.25f);
    EXPECT_EQ(smoke.at, (std::vector<double>{0.25, 1.0, 2.0})) << "once per pass of the loop";
    a.SetSpeed(0.5f);
    RunFor(*world, 2.0, 0.25f);
    // The clip's time: at half speed the pass from 2.0 s of clip time to 2.5 takes a second, not 0.5.
    EXPECT_EQ(smoke.at, (std::vector<double>{0.25, 1.0, 2.0, 3.5}));
    // No component handles "Stomp". The event is passed once during this run, and the miss is
    // logged, not treated as fatal.
    a.SetTrigger("Attack");
    RunFor(*world, 1.0, 0.25f);
    EXPECT_EQ(log->Count("animation state \"Attack\" on \"Hero\": no component has the operation \"Stomp\""),
              1);
}

TEST_F(AnimatorTest, PlayBeforeTheFirstUpdateIsTheStartingState) {
    auto heard = std::make_shared<std::vector<std::string>>();
    Animator& a = Make(MakeController(heard));
    // Called before any update, so there is no state to leave: Attack replaces the default state,
    // and the list holds no Idle entry or exit.
    a.Play("Attack");
    Step();
    EXPECT_EQ(a.CurrentStateName(), "Attack");
    EXPECT_EQ(*heard, (std::vector<std::string>{"Hero enter Attack #1 attack"})) << "Idle was never entered";
}

TEST_F(AnimatorTest, ADisabledAnimatorHoldsItsTriggersAndRestartsFromTheDefaultState) {
    auto heard = std::make_shared<std::vector<std::string>>();
    Animator& a = Make(MakeController(heard));
    Step();
    a.SetTrigger("Run");
    Step();
    ASSERT_EQ(a.CurrentStateName(), "Run");
    a.Object().SetActive(false);
    a.SetTrigger("Idle");
    // Run would go to Idle on this trigger, so its still being set after three frames shows that
    // no update reached the animator.
    Step(3);
    EXPECT_TRUE(a.IsTriggerSet("Idle")) << "nothing runs while inactive";
    a.Object().SetActive(true);
    // With the trigger still set, an animator that merely resumed Run would also end up in Idle.
    // Clearing it makes Idle proof of a restart.
    a.ResetTrigger("Idle");
    Step();
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    // The recorder keeps its count across the inactive period: this is the same instance entering
    // Idle again.
    EXPECT_EQ(heard->back(), "Hero enter Idle #2 idle");
}

TEST_F(AnimatorTest, DestroyedAnimatorsLeaveTheSystem) {
    Animator& a = Make(MakeController());
    Make(MakeController(), "Second");
    Step();
    auto* system = world->GetSystem<AnimationSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->AnimatorCount(), 2u);
    // The second animator stays, so the count must fall to 1 and not to 0.
    world->Destroy(a.Object());
    Step(2);
    EXPECT_EQ(system->AnimatorCount(), 1u);
}

TEST_F(AnimatorTest, AtTimeScaleZeroOnlyAnAnimatorOnUnscaledTimeAdvances) {
    // Each case: set up a paused world, act, then look at the animator before and after the pause.
    struct Case {
        const char* what;
        bool unscaled;
        bool startPaused;        // paused before the animator's first update
        const char* statePaused; // the state after two seconds at time scale 0
        float timePaused;        // its state time then
        size_t heardPaused;      // behaviour calls heard by then
    };
    const Case cases[] = {
        {"scaled: a trigger-only transition waits", false, false, "Idle", 0.5f, 1},
        {"scaled: not even the default state is entered", false, true, "", 0.0f, 0},
        // Idle -> Attack on the trigger, back to Idle at Attack's end, 1 s into Idle again.
        {"unscaled: the transition runs during the pause", true, false, "Idle", 1.0f, 5},
        {"unscaled: starts during the pause", true, true, "Idle", 1.0f, 5},
    };
    for (const Case& c : cases) {
        World w;
        AnimationSystem::Install(w);
        auto heard = std::make_shared<std::vector<std::string>>();
        Animator& a = w.CreateObject("Hero").AddComponent<Animator>(MakeController(heard));
        // Set before the first update, because the paused cases depend on it from the very first
        // frame.
        a.useUnscaledTime = c.unscaled;
        if (c.startPaused) {
            // The scale is 0 before any update, so a scaled animator has not even entered Idle,
            // which gives the empty state name in the table.
            w.SetTimeScale(0.0f);
            StepFrames(w, 1, 0.5f);
        } else {
            StepFrames(w, 2, 0.5f); // enters Idle, then 0.5 s in it
            w.SetTimeScale(0.0f);
        }
        a.SetTrigger("Attack");
        // On unscaled time the four 0.5 s frames enter Attack, finish it and return to Idle, then
        // bring Idle to 0.5 and to 1.0. That makes five calls in all: enter Idle, exit Idle, enter
        // Attack, exit Attack, enter Idle.
        StepFrames(w, 4, 0.5f);
        EXPECT_EQ(a.CurrentStateName(), c.statePaused) << c.what;
        EXPECT_NEAR(a.StateTime(), c.timePaused, 1e-5f) << c.what;
        EXPECT_EQ(heard->size(), c.heardPaused) << c.what << ": behaviours ran while paused";
        EXPECT_EQ(a.IsTriggerSet("Attack"), !c.unscaled) << c.what << ": a waiting trigger stays set";

        w.SetTimeScale(1.0f);
        // Two frames are needed: an animator paused from the start spends the first entering Idle
        // and takes the trigger in the second.
        StepFrames(w, 2, 0.1f);
        // Either state is right here: the scaled cases have just gone to Attack, while the
        // unscaled ones finished it during the pause.
        EXPECT_TRUE(a.IsInState("Attack") || a.IsInState("Idle")) << c.what;
        EXPECT_FALSE(a.IsTriggerSet("Attack")) << c.what << ": taken once the game goes on";
    }
}

TEST_F(AnimatorTest, ACopyKeepsTheUnscaledTimeSetting) {
    SceneObject& tpl = world->CreateTemplate("Menu");
    tpl.AddComponent<Animator>(MakeController()).useUnscaledTime = true;
    Animator& copy = *world->Instantiate(tpl).GetComponent<Animator>();
    EXPECT_TRUE(copy.useUnscaledTime);
    // With the clock stopped, Idle is entered only by an animator on unscaled time, so the copied
    // flag is shown to take effect and not just to be stored.
    world->SetTimeScale(0.0f);
    Step(1, 0.5f);
    EXPECT_EQ(copy.CurrentStateName(), "Idle");
}

} // namespace
