/*
 * Checks pointer and key input by three routes: events queued by hand, events delivered by a
 * scripted source, and SDL events translated into the same event type. In the first two, an event
 * changes nothing until the world runs a frame, so tests queue first, step, then read the flags.
 * Pointer flags are written as three letters, which lets a run of frames be compared as a list of
 * strings. The SDL tests need no world and look only at what the translator returns for each
 * event.
 */
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/SdlInput.h"
#include "tests/support/TestWorld.h"

#include <SDL.h>

#include <memory>
#include <string>

using namespace platform;

namespace {

class InputSystemTest : public testing_support::WorldTest {
protected:
    // The world is dereferenced here, so the base fixture has to create it in its constructor; a
    // SetUp override would run too late.
    InputSystemTest() : input(InputSystem::Install(*world)) {}

    /// The flags of the next frame as "D H U" letters ('-' for false).
    std::string Frame() {
        // The step comes before the reads, so every call uses up a frame: two calls in a row
        // describe two different frames.
        Step();
        return std::string(input.PointerDown() ? "D" : "-") + (input.PointerHeld() ? "H" : "-") +
               (input.PointerUp() ? "U" : "-");
    }

    InputSystem& input;
};

TEST_F(InputSystemTest, PointerFlagsLastExactlyOneFrameAndHeldCoversThePressFrame) {
    struct Case {
        const char* what;
        // An empty inner list is a frame without input. One string is recorded per inner list, so
        // `expected` needs the same length.
        std::vector<std::vector<InputEvent>> frames; // events queued before each frame
        std::vector<std::string> expected;
    };
    const Vec2 p{10.0f, 20.0f};
    // Held is reported for a press that has already ended within its frame, hence "DHU" and then
    // "---". A release followed by a new press also reads "DHU", and only the next frame, "-H-",
    // tells the two apart.
    const Case cases[] = {
        {"press, hold, release",
         {{InputEvent::Down(p)}, {}, {}, {InputEvent::Up(p)}, {}},
         {"DH-", "-H-", "-H-", "--U", "---"}},
        {"press and release within one frame",
         {{InputEvent::Down(p), InputEvent::Up(p)}, {}},
         {"DHU", "---"}},
        {"a second down while pressed is not a new press",
         {{InputEvent::Down(p)}, {InputEvent::Down(p)}, {InputEvent::Up(p)}},
         {"DH-", "-H-", "--U"}},
        {"an up without a press is nothing", {{InputEvent::Up(p)}, {}}, {"---", "---"}},
        {"release and press again in one frame",
         {{InputEvent::Down(p)}, {InputEvent::Up(p), InputEvent::Down(p)}, {}},
         {"DH-", "DHU", "-H-"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own world because pressed state outlives a frame: the last case, for
        // one, ends with the pointer still held.
        World w;
        InputSystem& in = InputSystem::Install(w);
        std::vector<std::string> got;
        for (const auto& events : c.frames) {
            for (const auto& e : events)
                in.Queue(e);
            w.Frame(1.0f / 60.0f);
            got.push_back(std::string(in.PointerDown() ? "D" : "-") + (in.PointerHeld() ? "H" : "-") +
                          (in.PointerUp() ? "U" : "-"));
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(InputSystemTest, PositionFollowsDownMoveAndUp) {
    input.Queue(InputEvent::Down({1.0f, 2.0f}));
    input.Queue(InputEvent::Move({3.0f, 4.0f}));
    Step();
    // Both events fall in one frame, so the later position wins, while the frame's event list
    // still keeps the two of them.
    EXPECT_EQ(input.PointerPosition(), Vec2(3.0f, 4.0f));
    EXPECT_EQ(input.FrameEvents().size(), 2u);
    input.Queue(InputEvent::Up({5.0f, 6.0f}));
    Step();
    EXPECT_EQ(input.PointerPosition(), Vec2(5.0f, 6.0f));
    Step();
    EXPECT_TRUE(input.FrameEvents().empty());
    EXPECT_EQ(input.PointerPosition(), Vec2(5.0f, 6.0f)) << "the last position stays";
}

TEST_F(InputSystemTest, KeysArePressedOnlyInTheFrameTheyWentDown) {
    input.Queue(InputEvent::Pressed(Key::J));
    // This call also runs the frame that delivers the key, besides showing that a key leaves the
    // pointer flags alone.
    EXPECT_EQ(Frame(), "---");
    EXPECT_TRUE(input.KeyDown(Key::J));
    EXPECT_TRUE(input.KeyHeld(Key::J));
    EXPECT_FALSE(input.KeyDown(Key::N));
    input.Queue(InputEvent::Pressed(Key::J)); // auto-repeat style: already held
    Step();
    EXPECT_FALSE(input.KeyDown(Key::J));
    input.Queue(InputEvent::Released(Key::J));
    Step();
    EXPECT_FALSE(input.KeyHeld(Key::J));
    input.Queue(InputEvent::Pressed(Key::I));
    input.Queue(InputEvent::Released(Key::I));
    Step();
    EXPECT_TRUE(input.KeyDown(Key::I)) << "a tap inside one frame still counts";
    Step();
    EXPECT_FALSE(input.KeyDown(Key::I));
}

TEST_F(InputSystemTest, ScriptedSourceDeliversAtItsFrames) {
    // The test keeps its own pointer to the script so that it can ask for the pending count after
    // handing the source over.
    auto script = std::make_shared<ScriptedInput>();
    // Script frames count from 1: the press shows up in the third string and the release in the
    // fourth. The key set for frame 5 arrives in the loop's last frame, so its one-frame flag can
    // still be read afterwards.
    script->Tap(3, {50.0f, 60.0f});
    script->At(5, InputEvent::Pressed(Key::N));
    input.AddSource(script);
    std::vector<std::string> flags;
    for (int i = 0; i < 5; ++i)
        flags.push_back(Frame());
    EXPECT_EQ(flags, (std::vector<std::string>{"---", "---", "DH-", "--U", "---"}));
    EXPECT_TRUE(input.KeyDown(Key::N));
    EXPECT_EQ(script->Pending(), 0u);
    EXPECT_EQ(input.PointerPosition(), Vec2(50.0f, 60.0f));
}

TEST_F(InputSystemTest, PhysicsStepsOfTheNextFrameSeeTheSampledFlags) {
    // The frame samples input after its physics steps, so a press is read by
    // the next frame's steps, one frame's worth of steps each flag.
    struct Reader : Component {
        GIANTS_COMPONENT(Reader)
        std::vector<std::string> seen;
        void OnPhysicsStep() override {
            auto* in = GetWorld().GetSystem<InputSystem>();
            seen.push_back(std::string(in->PointerDown() ? "D" : "-") + (in->PointerHeld() ? "H" : "-") +
                           (in->PointerUp() ? "U" : "-"));
        }
    };
    Reader& r = world->CreateObject("Reader").AddComponent<Reader>();
    input.Queue(InputEvent::Down({0.0f, 0.0f}));
    Step(1, 0.02f);
    input.Queue(InputEvent::Up({0.0f, 0.0f}));
    Step(1, 0.02f);
    Step(1, 0.02f);
    // Three entries for three frames means that each 0.02 s frame ran one physics step. The first
    // step reads "---" although the press was already queued, since sampling comes later in that
    // frame.
    EXPECT_EQ(r.seen, (std::vector<std::string>{"---", "DH-", "--U"}));
}

TEST(KeyNames, RoundTripAndAliases) {
    // The loop relies on key values running from 0 without gaps up to `Count`. A key added without
    // a name that maps back to it fails here.
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        const Key k = static_cast<Key>(i);
        EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
    }
    EXPECT_EQ(KeyFromName("j"), Key::J);
    EXPECT_EQ(KeyFromName("ENTER"), Key::Return);
    EXPECT_EQ(KeyFromName("7"), Key::Digit7);
    EXPECT_FALSE(KeyFromName("JJ"));
    EXPECT_FALSE(KeyFromName(""));
}

TEST(SdlInputTranslate, FlipsToBottomLeftPixelsAndCountsATouchOnce) {
    SdlInput sdl;
    sdl.SetWindowSize({400.0f, 800.0f}, {800.0f, 1600.0f}); // a 2x high-density window
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 200;
    auto ev = sdl.Translate(e);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, InputEvent::Type::PointerDown);
    // The scale is 800 / 400 = 2, so x is 100 * 2 = 200. SDL measures y from the top: 200 * 2 =
    // 400 pixels down, which is 1600 - 400 = 1200 from the bottom.
    EXPECT_EQ(ev->position, Vec2(200.0f, 1200.0f));

    e.button.button = SDL_BUTTON_RIGHT;
    EXPECT_FALSE(sdl.Translate(e)) << "only the left button is the pointer";
    e.button.button = SDL_BUTTON_LEFT;
    // SDL can report one touch both as a finger event and as a mouse event with this id; accepting
    // both would count the press twice.
    e.button.which = SDL_TOUCH_MOUSEID;
    EXPECT_FALSE(sdl.Translate(e)) << "mouse events made from touches are dropped";

    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 7;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.25f;
    ev = sdl.Translate(f);
    ASSERT_TRUE(ev);
    // Finger coordinates are fractions of the window, so they scale by the pixel size directly:
    // 0.5 * 800 = 400 and (1 - 0.25) * 1600 = 1200.
    EXPECT_EQ(ev->position, Vec2(400.0f, 1200.0f));
    // The translator remembers which finger pressed first, so the order of the calls from here on
    // matters: finger 7 stays the pointer until its own lift.
    f.tfinger.fingerId = 8;
    EXPECT_FALSE(sdl.Translate(f)) << "a second finger is not the primary pointer";
    // The second finger moving and lifting leaves the first one's press (the joystick) alone.
    f.type = SDL_FINGERMOTION;
    EXPECT_FALSE(sdl.Translate(f)) << "the second finger's move";
    f.type = SDL_FINGERUP;
    EXPECT_FALSE(sdl.Translate(f)) << "the second finger's lift";
    f.type = SDL_FINGERMOTION;
    f.tfinger.fingerId = 7;
    f.tfinger.x = 0.25f;
    ev = sdl.Translate(f);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, InputEvent::Type::PointerMove);
    EXPECT_EQ(ev->position, Vec2(200.0f, 1200.0f));
    f.type = SDL_FINGERUP;
    ev = sdl.Translate(f);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, InputEvent::Type::PointerUp);

    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_j;
    ev = sdl.Translate(k);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->key, Key::J);
    k.key.repeat = 1;
    EXPECT_FALSE(sdl.Translate(k)) << "auto-repeat is not a new press";
}

} // namespace
