/*
 * Plays short made-up clips through audio sources and checks which voices sound, at what volume
 * and for how long. A source's own clip and its one-shots become voices that the world's
 * AudioSystem counts, and stepping the world moves them on and ends them. Most tests share a
 * fixture whose silent system needs no sound device, so time passes only when a test steps it. The
 * tests outside the fixture cover how a system picks its backend, and the last one runs a real
 * mixer, where the device's frame count moves with real time as well.
 */
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "tests/support/TestWorld.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

using namespace platform;

namespace {

// A clip of `seconds` at 1000 frames per second.
AudioClipPtr MakeClip(const std::string& name, double seconds) {
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not lose
    // one: 0.5 s gives 500 samples.
    return std::make_shared<AudioClip>(
        name, 1000, 1, std::vector<std::int16_t>(static_cast<size_t>(seconds * 1000 + 0.5), 1000));
}

class AudioSourceTest : public testing_support::WorldTest {
protected:
    // The system is added before any source exists; a world without one would get its own silent
    // system from the source, and `audio` would not be the one in use. The world owns it, the
    // fixture only refers to it.
    AudioSourceTest() : audio(world->AddSystem<AudioSystem>(AudioSystem::Mode::Silent)) {}
    AudioSource& MakeSource(const std::string& name = "Speaker") {
        return world->CreateObject(name).AddComponent<AudioSource>();
    }
    AudioSystem& audio;
    // Twenty frames a second, so a 0.5 s clip lasts ten steps.
    const float dt = 0.05f;
};

TEST_F(AudioSourceTest, OwnClipPlaysForItsLengthOfFramesThenStops) {
    AudioSource& s = MakeSource();
    s.SetClip(MakeClip("music", 0.5));
    EXPECT_FALSE(s.IsPlaying());
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(s.Time(), 0.0);
    Step(1, dt);
    EXPECT_NEAR(s.Time(), 0.05, 1e-6);
    Step(8, dt);
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_NEAR(s.Time(), 0.45, 1e-6);
    // The tenth step brings the time to 10 * 0.05 = 0.5 s, the clip's whole length, and the voice
    // is dropped in that same step.
    Step(1, dt);
    EXPECT_FALSE(s.IsPlaying()) << "ends when it has played 0.5 s";
    EXPECT_EQ(audio.VoiceCount(), 0);
    // This tells of the backend, not of whether voices are sounding: it holds while a clip plays
    // too.
    EXPECT_TRUE(audio.IsSilent());
}

TEST_F(AudioSourceTest, PlayStartedInsideAFrameCountsFromTheNextFrame) {
    struct Starter : Component {
        GIANTS_COMPONENT(Starter)
        AudioClipPtr clip;
        bool done = false;
        void OnFrame() override {
            // Without the flag every frame would call Play again and put the time back to 0.
            if (done) return;
            done = true;
            GetComponent<AudioSource>()->SetClip(clip);
            GetComponent<AudioSource>()->Play();
        }
    };
    SceneObject& o = world->CreateObject("Speaker");
    auto& s = o.AddComponent<AudioSource>();
    // The clip is handed over before the first step because OnFrame reads it there.
    o.AddComponent<Starter>().clip = MakeClip("c", 1.0);
    Step(1, dt);
    EXPECT_TRUE(s.IsPlaying());
    // The step in which Play was called does not count towards the clip, so the time is still 0
    // and not 0.05.
    EXPECT_EQ(s.Time(), 0.0);
    Step(1, dt);
    EXPECT_NEAR(s.Time(), 0.05, 1e-6);
}

TEST_F(AudioSourceTest, LoopingClipWrapsAndKeepsPlaying) {
    AudioSource& s = MakeSource();
    s.SetClip(MakeClip("loop", 0.2));
    s.SetLoop(true);
    s.Play();
    Step(5, dt); // 0.25 s
    EXPECT_TRUE(s.IsPlaying());
    // Five steps make 0.25 s; the wrap at 0.2 s leaves 0.05 s of the second pass.
    EXPECT_NEAR(s.Time(), 0.05, 1e-6);
    s.SetLoop(false); // the current pass is the last
    // Three more steps take that pass from 0.05 to 0.2 s, its end, and with looping off it does
    // not wrap.
    Step(3, dt);
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsAndANewClipReplacesTheOld) {
    AudioSource& s = MakeSource();
    AudioClipPtr a = MakeClip("a", 1.0), b = MakeClip("b", 1.0);
    s.SetClip(a);
    s.Play();
    Step(4, dt);
    s.Play();
    EXPECT_EQ(s.Time(), 0.0) << "Play starts from the beginning";
    // A second Play replaces the running voice of the own clip; it does not stack another on top
    // as a one-shot does.
    ASSERT_EQ(s.Voices().size(), 1u);
    s.SetClip(b);
    EXPECT_FALSE(s.IsPlaying()) << "a new clip stops the old one";
    s.Play();
    ASSERT_EQ(s.Voices().size(), 1u);
    EXPECT_EQ(s.Voices()[0].clip, b);
    s.SetClip(b); // the same clip again changes nothing
    EXPECT_TRUE(s.IsPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapOnTopOfTheOwnClip) {
    AudioSource& s = MakeSource();
    AudioClipPtr music = MakeClip("music", 5.0), bang = MakeClip("bang", 0.3), ding = MakeClip("ding", 0.1);
    s.SetClip(music);
    s.SetVolume(0.8f);
    s.Play();
    s.PlayOneShot(bang, 0.5f);
    Step(1, dt);
    s.PlayOneShot(bang);
    s.PlayOneShot(ding, 2.0f);
    // The own clip comes first, then the one-shots in the order they were started. A one-shot is
    // heard at the source's volume times its own: 0.8 * 0.5 = 0.4, 0.8 * 1 = 0.8, and 0.8 * 2 =
    // 1.6, which is capped at 1.
    auto voices = s.Voices();
    ASSERT_EQ(voices.size(), 4u);
    EXPECT_EQ(voices[0].clip, music);
    EXPECT_FALSE(voices[0].oneShot);
    EXPECT_TRUE(voices[1].oneShot);
    EXPECT_FLOAT_EQ(voices[1].volume, 0.4f);
    EXPECT_NEAR(voices[1].time, 0.05, 1e-6);
    EXPECT_FLOAT_EQ(voices[2].volume, 0.8f);
    EXPECT_FLOAT_EQ(voices[3].volume, 1.0f) << "heard volume is capped at full";
    EXPECT_EQ(s.Clip(), music) << "one-shots leave the own clip alone";

    Step(2, dt); // ding (0.1 s) is over
    EXPECT_EQ(s.Voices().size(), 3u);
    // The bangs began one step apart, so they end at 0.3 s and 0.35 s; the seven steps taken so
    // far reach the later one exactly.
    Step(4, dt); // both bangs are over
    ASSERT_EQ(s.Voices().size(), 1u);
    EXPECT_EQ(s.Voices()[0].clip, music);
    EXPECT_NEAR(s.Time(), 0.35, 1e-6);
}

TEST_F(AudioSourceTest, VolumeAndMuteApplyAtOnceToWhatIsSounding) {
    AudioSource& s = MakeSource();
    s.SetClip(MakeClip("music", 5.0));
    s.Play();
    s.PlayOneShot(MakeClip("fx", 5.0), 0.5f);
    // No step follows the change: voices already started must show the new volume at once, the
    // one-shot as 0.5 * 0.5 = 0.25.
    s.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(s.Voices()[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(s.Voices()[1].volume, 0.25f);
    s.SetMute(true);
    for (const auto& v : s.Voices())
        EXPECT_EQ(v.volume, 0.0f);
    EXPECT_TRUE(s.IsPlaying()) << "a muted source keeps playing";
    s.SetMute(false);
    // Muting leaves the set volume untouched, so unmuting brings back 0.5.
    EXPECT_FLOAT_EQ(s.Voices()[0].volume, 0.5f);
    // Volumes outside 0 to 1 are clamped to the nearer end.
    for (float v : {-1.0f, 2.0f}) {
        s.SetVolume(v);
        EXPECT_EQ(s.Volume(), v < 0 ? 0.0f : 1.0f);
    }
}

TEST_F(AudioSourceTest, StopDisableAndDestroyEndEverything) {
    struct Case {
        const char* what;
        std::function<void(AudioSource&)> end;
    };
    const Case cases[] = {
        {"Stop", [](AudioSource& s) { s.Stop(); }},
        {"disable component", [](AudioSource& s) { s.SetEnabled(false); }},
        {"deactivate object", [](AudioSource& s) { s.Object().SetActive(false); }},
        {"destroy object", [this](AudioSource& s) { world->Destroy(s.Object()); }},
        {"destroy component", [this](AudioSource& s) { world->Destroy(s); }},
    };
    for (const auto& c : cases) {
        AudioSource& s = MakeSource(c.what);
        s.SetClip(MakeClip("music", 5.0));
        s.Play();
        s.PlayOneShot(MakeClip("fx", 5.0));
        // Exactly two voices also proves that the case before left none behind, since all cases
        // share one system.
        ASSERT_EQ(audio.VoiceCount(), 2) << c.what;
        c.end(s);
        // A destroyed object stands until the frame ends, so the destroy cases need this step
        // before the count can be checked.
        Step(1, dt);
        EXPECT_EQ(audio.VoiceCount(), 0) << c.what;
    }
}

TEST_F(AudioSourceTest, DisabledSourceRefusesToPlay) {
    AudioSource& s = MakeSource();
    s.SetClip(MakeClip("music", 1.0));
    s.SetEnabled(false);
    s.Play();
    s.PlayOneShot(MakeClip("fx", 1.0));
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(audio.VoiceCount(), 0);
    // Play and PlayOneShot each log their own refusal.
    EXPECT_EQ(log->Count("cannot play a disabled audio source"), 2);
    s.SetEnabled(true);
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsAtEveryActivation) {
    SceneObject& t = world->CreateTemplate("Jingle");
    auto& ts = t.AddComponent<AudioSource>();
    ts.SetClip(MakeClip("jingle", 1.0));
    ts.SetPlayOnAwake(true);
    ts.SetVolume(0.3f);
    EXPECT_EQ(audio.VoiceCount(), 0) << "a template never sounds";

    SceneObject& copy = world->Instantiate(t);
    auto* cs = copy.GetComponent<AudioSource>();
    ASSERT_TRUE(cs);
    EXPECT_TRUE(cs->IsPlaying());
    EXPECT_FLOAT_EQ(cs->Volume(), 0.3f) << "a copy keeps the settings";
    copy.SetActive(false);
    copy.SetActive(true);
    EXPECT_TRUE(cs->IsPlaying());
    // Instantiating the template starts the clip once and switching the copy off and on starts it
    // again, since deactivation ended the first voice.
    EXPECT_EQ(audio.StartedCount(), 2u);
}

TEST_F(AudioSourceTest, ClipAtPointPlaysFullVolumeOnATemporaryObjectThatGoesAway) {
    AudioClipPtr roar = MakeClip("roar", 0.5);
    SceneObject* o = AudioSource::PlayClipAtPoint(roar, Vec3(1, 2, 3));
    ASSERT_TRUE(o);
    // The object destroys itself later, which would leave `o` dangling; the reference turns false
    // instead, so the checks after stepping go through it.
    ObjectRef ref(o);
    EXPECT_EQ(o->Name(), "One shot audio");
    EXPECT_EQ(o->Position(), Vec3(1, 2, 3));
    auto* s = o->GetComponent<AudioSource>();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(s->Volume(), 1.0f);
    EXPECT_FALSE(s->Mute());

    Step(9, dt); // 0.45 s
    ASSERT_TRUE(ref) << "alive while the clip sounds";
    EXPECT_TRUE(ref->GetComponent<AudioSource>()->IsPlaying());
    Step(1, dt);
    EXPECT_FALSE(ref) << "gone after the clip's length";
    EXPECT_EQ(audio.VoiceCount(), 0);
    // Without a clip no object is made.
    EXPECT_EQ(AudioSource::PlayClipAtPoint(nullptr, Vec3(0)), nullptr);
}

TEST_F(AudioSourceTest, ClipAtPointFollowsTheTimeScale) {
    world->SetTimeScale(0.5f);
    ObjectRef ref(AudioSource::PlayClipAtPoint(MakeClip("roar", 1.0), Vec3(0)));
    Step(9, 0.1f); // 0.9 s of real time, 0.45 s of game time
    ASSERT_TRUE(ref);
    EXPECT_NEAR(ref->GetComponent<AudioSource>()->Time(), 0.9, 1e-6) << "sound plays in real time";
    // Eleven steps are 1.1 s of real time but only 0.55 s of game time, so an object whose life
    // was counted in game time would still be here.
    Step(2, 0.1f);
    EXPECT_FALSE(ref);
}

TEST(AudioSystemTest, DeviceModeFallsBackToSilenceWhenAskedTo) {
    ScopedLogCapture log;
    ::setenv("GIANTS_AUDIO", "silent", 1);
    // The variable is read while the system is built: it is unset right after, and the system
    // stays silent.
    AudioSystem system(AudioSystem::Mode::Device);
    ::unsetenv("GIANTS_AUDIO");
    EXPECT_TRUE(system.IsSilent());
    EXPECT_STREQ(system.BackendName(), "silent");
    EXPECT_EQ(log->Count("audio: silent (GIANTS_AUDIO=silent)"), 1);
}

// Every start is written down in order (clip, game clock, what is heard), the
// first kStartLog of them; silent, none has a frame of a device's output.
TEST_F(AudioSourceTest, VoiceStartsAreWrittenDownInOrderUpToTheLog) {
    AudioSource& s = MakeSource();
    s.SetClip(MakeClip("music", 10.0));
    s.SetVolume(0.5f);
    s.Play();
    Step(3, dt);
    s.PlayOneShot(MakeClip("shot", 0.1), 0.5f);
    ASSERT_EQ(audio.Starts().size(), 2u);
    EXPECT_EQ(audio.Starts()[0].clip->Name(), "music");
    EXPECT_EQ(audio.Starts()[0].time, 0.0);
    EXPECT_FLOAT_EQ(audio.Starts()[0].volume, 0.5f);
    EXPECT_EQ(audio.Starts()[1].clip->Name(), "shot");
    // Three steps of 0.05 s put the shot at 0.15 s on the game clock. Its logged volume is what is
    // heard, 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(audio.Starts()[1].time, 3 * dt, 1e-6);
    EXPECT_FLOAT_EQ(audio.Starts()[1].volume, 0.25f);
    // In silent mode there is no output to count frames in, so the frame is -1 and the output rate
    // 0.
    EXPECT_EQ(audio.Starts()[1].deviceFrame, -1);
    EXPECT_EQ(audio.Output().rate, 0);

    const AudioClipPtr tick = MakeClip("tick", 0.01);
    // Counting starts at 2 for the two starts already logged, so the total comes to kStartLog + 10
    // and the last ten find the log full.
    for (std::size_t i = 2; i < AudioSystem::kStartLog + 10; ++i)
        s.PlayOneShot(tick);
    EXPECT_EQ(audio.Starts().size(), AudioSystem::kStartLog) << "bounded";
    EXPECT_EQ(audio.StartedCount(), AudioSystem::kStartLog + 10) << "still counted";
}

TEST(AudioSystemTest, ASourceWithoutASystemAddsASilentOne) {
    World world;
    auto& s = world.CreateObject("S").AddComponent<AudioSource>();
    s.SetClip(MakeClip("x", 1.0));
    s.Play();
    // Nothing here added the system; using the source did.
    ASSERT_TRUE(world.GetSystem<AudioSystem>());
    EXPECT_TRUE(world.GetSystem<AudioSystem>()->IsSilent());
    EXPECT_TRUE(s.IsPlaying());
}

} // namespace

namespace {

// SDL's dummy driver opens a real mixer without a sound card.
TEST(AudioSystemTest, MixerBackendRunsOnTheDummyDriver) {
    ScopedLogCapture log;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        // The world lives in its own scope so that the system is gone before the driver variable
        // is unset.
        World world;
        auto& audio = world.AddSystem<AudioSystem>(AudioSystem::Mode::Device);
        if (audio.IsSilent()) GTEST_SKIP() << "no dummy audio driver in this SDL build";
        EXPECT_STREQ(audio.BackendName(), "mixer");
        EXPECT_TRUE(log->Contains("audio: playing on the dummy audio driver"));
        auto& s = world.CreateObject("S").AddComponent<AudioSource>();
        AudioClipPtr clip = MakeClip("tone", 0.2);
        s.SetClip(clip);
        s.Play();
        for (int i = 0; i < 40; ++i)
            s.PlayOneShot(clip, 0.5f); // more than the mixer's channels
        s.SetVolume(0.5f);
        EXPECT_EQ(audio.VoiceCount(), 41) << "voices beyond the channels are still tracked";
        // The device's output: its format, and a frame count that runs on as the mixer mixes.
        EXPECT_EQ(audio.Output().rate, 44100);
        EXPECT_EQ(audio.Output().channels, 2);
        EXPECT_EQ(audio.Output().bits, 16);
        const std::int64_t first = audio.Starts().front().deviceFrame;
        EXPECT_GE(first, 0);
        // The mixer runs on real time, not on world steps, so only a real wait lets its frame
        // count grow.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        s.PlayOneShot(clip);
        EXPECT_GT(audio.Starts().back().deviceFrame, first) << "the mixer went on mixing meanwhile";
        // Five steps make 0.25 s, past the 0.2 s clip, so even the last one-shot ends, and so do
        // the voices that never had a channel.
        StepFrames(world, 5, 0.05f);
        EXPECT_EQ(audio.VoiceCount(), 0);
        s.Play(); // the converted clip is reused
        EXPECT_TRUE(s.IsPlaying());
    }
    ::unsetenv("SDL_AUDIODRIVER");
}

} // namespace
