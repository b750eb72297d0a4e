/*
 * Runs clips through `ClipPlayer` in a small world and checks the clock, curve values and events
 * after frames of chosen length. Two clips serve nearly every test: a one-second fade that ends
 * and a quarter-second pulse that loops. Their events arrive as operation names at the components
 * of the player's object, where a sink logs them, so the size of its log tells how often events
 * fired. `AnimationSystem` is installed in a world before its first player is created.
 */
#include "platform/animation/ClipPlayer.h"
#include "platform/animation/AnimationSystem.h"
#include "tests/support/TestWorld.h"

#include <memory>

using namespace platform;

namespace {

/// Counts the operations a clip's events call on its object.
class EventSink : public Component {
    GIANTS_COMPONENT(EventSink)
public:
    std::vector<std::pair<std::string, double>> calls; // operation, game clock
    // Names other than the two logged ones go on to the base class, so an event that nothing
    // handles can still be reported.
    bool CallOperation(std::string_view name) override {
        if (name != "Flash" && name != "Done") return Component::CallOperation(name);
        calls.emplace_back(std::string(name), GetWorld().Time().time);
        return true;
    }
};

// Alpha falls linearly, so it equals 1 minus the clip time: 0.75 after 0.25 s. The events sit
// exactly on both ends, where an update could most easily miss or repeat them.
std::shared_ptr<AnimationClip> Fade() {
    auto c = std::make_shared<AnimationClip>();
    c->name = "BlackOnEnable";
    c->length = 1.0f;
    c->Curve("alpha", {{0.0f, 1.0f}, {1.0f, 0.0f}}).Event(0.0f, "Flash").Event(1.0f, "Done");
    return c;
}

// The first and last keys are equal, so the scale does not jump when the clip wraps.
std::shared_ptr<AnimationClip> Pulse() {
    auto c = std::make_shared<AnimationClip>();
    c->name = "CollimatorAttack";
    c->length = 0.25f;
    c->loop = true;
    c->Curve("scale", {{0.0f, 1.0f}, {0.125f, 1.5f}, {0.25f, 1.0f}}).Event(0.1f, "Flash");
    return c;
}

class ClipPlayerTest : public testing_support::WorldTest {
protected:
    ClipPlayerTest() { AnimationSystem::Install(*world); }
    // Clips and `playAutomatically` are set before the object becomes active, because activation
    // is what starts the automatic clip. The fade is added first and so becomes the default.
    // `sink` is set here too and is null until this has run.
    ClipPlayer& Make(bool automatic = false) {
        SceneObject& o = world->CreateObject("Black");
        o.SetActive(false); // configured first, as a scene or template would be
        sink = &o.AddComponent<EventSink>();
        auto& p = o.AddComponent<ClipPlayer>();
        p.playAutomatically = automatic;
        p.AddClip(Fade());
        p.AddClip(Pulse());
        o.SetActive(true);
        return p;
    }
    EventSink* sink = nullptr;
};

TEST_F(ClipPlayerTest, PlaysANamedClipToItsEndWithItsCurveAndEvents) {
    ClipPlayer& p = Make();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_FLOAT_EQ(p.ClipLength("BlackOnEnable"), 1.0f);
    EXPECT_FLOAT_EQ(p.ClipLength("CollimatorAttack"), 0.25f);
    EXPECT_FLOAT_EQ(p.ClipLength("Missing"), 0.0f);
    ASSERT_TRUE(p.Play("BlackOnEnable"));
    EXPECT_TRUE(p.IsPlaying("BlackOnEnable"));
    EXPECT_FALSE(p.IsPlaying("CollimatorAttack"));
    Step(1, 0.25f);
    EXPECT_NEAR(p.Value("alpha"), 0.75f, 1e-5f);
    ASSERT_EQ(sink->calls.size(), 1u) << "an event at 0 fires at the first update";
    EXPECT_EQ(sink->calls[0].first, "Flash");
    // Quarters add up without rounding, so the fourth update lands exactly on the length of 1.0.
    Step(3, 0.25f);
    EXPECT_FALSE(p.IsPlaying()) << "a clip without loop ends at its length";
    EXPECT_NEAR(p.Value("alpha"), 0.0f, 1e-6f);
    ASSERT_EQ(sink->calls.size(), 2u) << "the event at the end fires once";
    EXPECT_EQ(sink->calls[1].first, "Done");
    // Another second after the end neither repeats an event nor moves the time past the length.
    Step(4, 0.25f);
    EXPECT_EQ(sink->calls.size(), 2u);
    EXPECT_FLOAT_EQ(p.Time(), 1.0f);
    // For a curve name the clip lacks, the caller's fallback comes back.
    EXPECT_EQ(p.Value("nothing", -3.0f), -3.0f);
}

TEST_F(ClipPlayerTest, PlayRestartsAndLoopingEventsFireOncePerPass) {
    ClipPlayer& p = Make();
    p.Play("CollimatorAttack");
    Step(10, 0.05f); // 0.5 s: two passes, the event at 0.1 and at 0.35
    EXPECT_EQ(sink->calls.size(), 2u);
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_NEAR(p.Value("scale"), 1.0f, 1e-4f) << "back at the start of a pass";
    // Playing the clip that already runs rewinds it. The long frame then starts at 0 and crosses
    // the event at 0.1, 0.35, 0.6 and 0.85, which makes 2 + 4 = 6 calls.
    p.Play("CollimatorAttack");
    EXPECT_FLOAT_EQ(p.Time(), 0.0f);
    Step(1, 1.0f); // one long frame covers four passes
    EXPECT_EQ(sink->calls.size(), 6u);
    p.Stop();
    EXPECT_FALSE(p.IsPlaying());
}

TEST_F(ClipPlayerTest, PlaysAutomaticallyOnEveryActivation) {
    ClipPlayer& p = Make(true);
    EXPECT_TRUE(p.IsPlaying("BlackOnEnable")) << "the first clip added is the default";
    RunFor(*world, 1.5);
    EXPECT_FALSE(p.IsPlaying());
    p.Object().SetActive(false);
    p.Object().SetActive(true);
    EXPECT_TRUE(p.IsPlaying("BlackOnEnable"));
    EXPECT_FLOAT_EQ(p.Time(), 0.0f);
}

TEST_F(ClipPlayerTest, UnknownClipsAndUnhandledEventsAreReported) {
    ClipPlayer& p = Make();
    EXPECT_FALSE(p.Play("Nope"));
    EXPECT_TRUE(log->Contains("clip player of \"Black\": no clip \"Nope\"", LogLevel::Error));
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Odd";
    clip->length = 0.1f;
    clip->Event(0.05f, "Missing");
    p.AddClip(clip);
    p.Play("Odd");
    Step(10);
    EXPECT_EQ(log->Count("no component has the operation \"Missing\""), 1);
}

TEST_F(ClipPlayerTest, AnEventThatPlaysAnotherClipStartsItFresh) {
    /// Chains the pulse after the fade's end.
    struct Chain : Component {
        GIANTS_COMPONENT(Chain)
        bool CallOperation(std::string_view name) override {
            if (name != "Done") return Component::CallOperation(name);
            // This runs inside the player's own update, while the fade is ending.
            GetComponent<ClipPlayer>()->Play("CollimatorAttack");
            return true;
        }
    };
    ClipPlayer& p = Make();
    p.Object().AddComponent<Chain>();
    p.Play("BlackOnEnable");
    Step(4, 0.25f);
    EXPECT_TRUE(p.IsPlaying("CollimatorAttack")) << "not stopped by the fade's end";
    EXPECT_FLOAT_EQ(p.Time(), 0.0f);
    // Counted relative to this point, so the fade's own events don't matter.
    const size_t before = sink->calls.size();
    Step(1, 0.125f);
    EXPECT_EQ(sink->calls.size(), before + 1) << "the pulse's event at 0.1 fires in its own first update";
}

TEST_F(ClipPlayerTest, AnInactivePlayerDoesNotAdvance) {
    ClipPlayer& p = Make();
    p.Play("BlackOnEnable");
    Step(1, 0.25f);
    p.SetEnabled(false);
    Step(4, 0.25f);
    EXPECT_FLOAT_EQ(p.Time(), 0.25f);
    // Enabling resumes at 0.25 rather than restarting, as this player does not play automatically.
    p.SetEnabled(true);
    Step(1, 0.25f);
    EXPECT_FLOAT_EQ(p.Time(), 0.5f);
}

TEST_F(ClipPlayerTest, APausedGameHoldsScaledClipsWhileUnscaledOnesPlay) {
    struct Case {
        const char* what;
        bool unscaled;
        float alpha;       // the fade's alpha after 0.5 s at time scale 0
        size_t events;     // its events fired by then ("Flash" at 0)
        bool playingLater; // still playing 0.6 s after the game goes on
    };
    const Case cases[] = {
        {"scaled: stands still, its event at 0 waits", false, 1.0f, 0, true},
        {"unscaled: the pause panel's fade plays", true, 0.5f, 1, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own world, so neither time scale nor clip state carries over.
        World w;
        AnimationSystem::Install(w);
        SceneObject& o = w.CreateObject("PausePanel");
        auto& events = o.AddComponent<EventSink>();
        auto& p = o.AddComponent<ClipPlayer>();
        p.AddClip(Fade());
        p.useUnscaledTime = c.unscaled;
        w.SetTimeScale(0.0f);
        p.Play("BlackOnEnable");
        StepFrames(w, 2, 0.25f);
        EXPECT_NEAR(p.Value("alpha"), c.alpha, 1e-5f) << c.what;
        EXPECT_EQ(events.calls.size(), c.events) << c.what;
        w.SetTimeScale(1.0f);
        // The scaled fade has now run 0.6 s and still plays; the unscaled one reaches 0.5 + 0.6 =
        // 1.1 s, past its end.
        StepFrames(w, 3, 0.2f);
        EXPECT_EQ(p.IsPlaying(), c.playingLater) << c.what;
        EXPECT_FALSE(events.calls.empty()) << c.what;
    }
    // Slow motion still moves scaled clips, at the game's pace.
    World w;
    AnimationSystem::Install(w);
    auto& p = w.CreateObject("Crosshair").AddComponent<ClipPlayer>();
    p.AddClip(Pulse());
    p.Play("CollimatorAttack");
    w.SetTimeScale(0.5f);
    // 0.1 s at half speed moves the clip by 0.05 s.
    StepFrames(w, 1, 0.1f);
    EXPECT_NEAR(p.Time(), 0.05f, 1e-6f);
}

} // namespace
