// Music, sound effects, state sounds and haptics: stored volumes applied and
// mute reset at start, the combined setters, overlapping one-shots, state
// sounds at full volume, vibration by the "vibrate" key, and the scene wiring
// of which clip plays when.

#include "game/ui/GameAudio.h"
#include "game/ui/MusicBase.h"
#include "game/ui/PlaySoundScript.h"
#include "game/ui/SourceBase.h"
#include "game/ui/VibrationController.h"
#include "tests/support/TestWorld.h"

#include "platform/animation/Animator.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/services/FakePhoneServices.h"
#include "platform/services/PhoneServices.h"
#include "platform/settings/SettingsStore.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace giants;

namespace {

using platform::AudioClipPtr;
using platform::AudioSource;

// Builds a clip in memory, so no audio file is needed. The default 2 seconds at 8000 samples a
// second gives 16000 samples, each a constant 100.
AudioClipPtr Clip(const std::string& name, double seconds = 2.0) {
    const int rate = 8000;
    return std::make_shared<const platform::AudioClip>(
        name, rate, 1, std::vector<std::int16_t>(static_cast<size_t>(seconds * rate), 100));
}

class AudioTest : public testing_support::WorldTest {
protected:
    // The store must be current before a test adds its components, because they read their volume
    // and mute keys from it. It lives in the test's own data folder, so saved values do not come
    // from a player's settings. The four clips are registered by name for the scene wiring test,
    // which expects exactly these names to be played.
    AudioTest() {
        platform::SettingsStore::SetCurrent(
            std::make_unique<platform::SettingsStore>(dataDir.Path() / "settings.sqlite"));
        for (const char* name : {"game_bgm", "happy_bgm", "winner", "shock"})
            platform::AudioClipLibrary::Add(Clip(name));
    }
    // The instances, the phone services and the current store are process-wide and would otherwise
    // carry over into the next test. This body runs before the base class is torn down, so the
    // store is dropped while its data folder still exists.
    ~AudioTest() override {
        MusicBase::instance.Reset();
        SourceBase::instance.Reset();
        VibrationController::instance.Reset();
        platform::PhoneServices::ResetToDesktop();
        platform::SettingsStore::SetCurrent(nullptr);
    }
    platform::SettingsStore& store() { return platform::Settings(); }
};

TEST_F(AudioTest, StartAppliesTheStoredVolumeAndResetsMute) {
    struct Case {
        const char* volumeKey;
        const char* muteKey;
        bool music;
    };
    for (const Case c :
         {Case{"MusicVolume", "MusicIsMute", true}, Case{"SoundVolume", "SoundIsMute", false}}) {
        // Both values are stored before the component exists, since it picks them up in its first
        // frame. Starting from muted makes the reset visible: 0.3 must survive while the mute key
        // goes from 1 to 0.
        store().SetFloat(c.volumeKey, 0.3f);
        store().SetInt(c.muteKey, 1);
        platform::SceneObject& o = world->CreateObject(c.volumeKey);
        AudioSource& source = o.AddComponent<AudioSource>();
        if (c.music)
            o.AddComponent<MusicBase>();
        else
            o.AddComponent<SourceBase>();
        Step(1);
        EXPECT_FLOAT_EQ(source.Volume(), 0.3f) << c.volumeKey;
        EXPECT_FALSE(source.Mute()) << c.volumeKey;
        // The fallback of -1 tells a key that is missing from one that really holds 0.
        EXPECT_EQ(store().GetInt(c.muteKey, -1), 0) << c.muteKey;
        EXPECT_FLOAT_EQ(store().GetFloat(c.volumeKey, -1), 0.3f) << c.volumeKey;
        EXPECT_EQ(o.Scene(), platform::SceneKind::Persistent) << c.volumeKey;
    }
    EXPECT_TRUE(MusicBase::instance);
    EXPECT_TRUE(SourceBase::instance);
}

// The fixture's store starts without these keys, so nothing is written here before the first
// frame. Missing values must not read as 0, which would leave a new player without music.
TEST_F(AudioTest, AbsentKeysReadAsFullVolumeUnmuted) {
    platform::SceneObject& o = world->CreateObject("Music");
    AudioSource& source = o.AddComponent<AudioSource>();
    MusicBase& music = o.AddComponent<MusicBase>();
    Step(1);
    EXPECT_FLOAT_EQ(music.Volume(), 1.0f);
    EXPECT_FALSE(music.isMute());
    EXPECT_FLOAT_EQ(source.Volume(), 1.0f);
}

TEST_F(AudioTest, SetMusicVolumStoresBothAndMutesAtOnce) {
    platform::SceneObject& o = world->CreateObject("Music");
    AudioSource& source = o.AddComponent<AudioSource>();
    MusicBase& music = o.AddComponent<MusicBase>();
    music.GameBgm = Clip("track");
    Step(1);
    // A track has to be playing before the setter is called, otherwise there would be no voice on
    // which to see the mute take effect.
    music.PlaySound(music.GameBgm);
    music.SetMusicVolum(0.5f, true);
    EXPECT_FLOAT_EQ(store().GetFloat("MusicVolume", -1), 0.5f);
    EXPECT_EQ(store().GetInt("MusicIsMute", -1), 1);
    EXPECT_TRUE(source.Mute());
    // Muting silences the voice but leaves the source's own volume at 0.5, so the chosen level is
    // still there when the mute is lifted.
    EXPECT_FLOAT_EQ(source.Volume(), 0.5f);
    ASSERT_EQ(source.Voices().size(), 1u);
    EXPECT_FLOAT_EQ(source.Voices()[0].volume, 0.0f); // heard at once as silent
}

// The effects side keeps its own pair of keys, so 0.25 and muted here land in the sound keys and
// not in the music ones.
TEST_F(AudioTest, SetSourceVolumStoresBoth) {
    platform::SceneObject& o = world->CreateObject("Effects");
    AudioSource& source = o.AddComponent<AudioSource>();
    SourceBase& effects = o.AddComponent<SourceBase>();
    Step(1);
    effects.SetSourceVolum(0.25f, true);
    EXPECT_FLOAT_EQ(store().GetFloat("SoundVolume", -1), 0.25f);
    EXPECT_EQ(store().GetInt("SoundIsMute", -1), 1);
    EXPECT_TRUE(source.Mute());
}

TEST_F(AudioTest, MusicReplacesItsTrackWhileEffectsOverlap) {
    platform::SceneObject& m = world->CreateObject("Music");
    AudioSource& musicSource = m.AddComponent<AudioSource>();
    MusicBase& music = m.AddComponent<MusicBase>();
    platform::SceneObject& e = world->CreateObject("Effects");
    AudioSource& effectSource = e.AddComponent<AudioSource>();
    SourceBase& effects = e.AddComponent<SourceBase>();
    Step(1);
    music.PlaySound(Clip("one"));
    music.PlaySound(Clip("two"));
    // The second track takes the first one's place in the same frame, which leaves one voice
    // rather than two tracks playing over each other.
    ASSERT_EQ(musicSource.Voices().size(), 1u);
    EXPECT_EQ(musicSource.Voices()[0].clip->Name(), "two");
    effects.PlaySound(Clip("a"));
    // Clip "a" lasts 2 seconds, so it is still sounding three frames later when "b" joins it.
    Step(3);
    effects.PlaySound(Clip("b"));
    const auto voices = effectSource.Voices();
    ASSERT_EQ(voices.size(), 2u); // the first still sounds under the second
    EXPECT_TRUE(voices[0].oneShot && voices[1].oneShot);
    EXPECT_FALSE(effectSource.Clip()); // the source's own clip is untouched
}

TEST_F(AudioTest, StateSoundsPlayAtFullVolumeWhateverTheStoredSoundSettings) {
    // A low volume and a mute are stored so that a state sound which did follow the settings would
    // fail the checks for 1.0 and unmuted below.
    store().SetFloat("SoundVolume", 0.2f);
    store().SetInt("SoundIsMute", 1);
    platform::SceneObject& cam = world->CreateObject("Main Camera");
    // The position differs from the origin, and the giant is not given one. Finding the sound at
    // (3, 4, 5) therefore shows that it was placed at the main camera, not at the animated object.
    cam.SetPosition({3, 4, 5});
    cam.AddComponent<platform::Camera>().SetMain(true);
    platform::SceneObject& giant = world->CreateObject("Giant");
    platform::Animator& animator = giant.AddComponent<platform::Animator>();
    Step(1);
    // The behaviour is entered by hand instead of through a state machine, so the animator needs
    // no states of its own.
    PlaySoundScript behaviour;
    behaviour.soundClip = Clip("stomp", 0.5);
    behaviour.OnStateEnter(animator, platform::AnimatorStateInfo{});
    platform::SceneObject* shot = world->Find("One shot audio");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Position(), platform::Vec3(3, 4, 5));
    const AudioSource* source = shot->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->Volume(), 1.0f);
    EXPECT_FALSE(source->Mute());
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioTest, VibrationFollowsTheVibrateKey) {
    struct Case {
        bool stored;
        int value;
        int pulses;
    };
    // The key works as an off switch: a missing key and a stored 0 both give one pulse, while a
    // stored 1 gives none.
    for (const Case c : {Case{false, 0, 1}, Case{true, 0, 1}, Case{true, 1, 0}}) {
        // A new fake in each round starts its counters at zero, so the counts below are per case.
        // It has to be installed before the controller is added, because adding it already
        // initializes the haptics without waiting for a frame.
        platform::FakeHaptics& haptics = platform::FakeHaptics::Install();
        if (c.stored)
            store().SetInt("vibrate", c.value);
        else
            store().DeleteKey("vibrate");
        platform::SceneObject& o = world->CreateObject("Vibration");
        VibrationController& v = o.AddComponent<VibrationController>();
        EXPECT_EQ(VibrationController::instance.Get(), &v);
        EXPECT_EQ(haptics.initializeCalls, 1);
        v.Impact();
        EXPECT_EQ(haptics.pulses, c.pulses) << c.stored << " " << c.value;
        world->Destroy(o);
        // The release is counted after a frame has run, which gives the destroyed object the
        // chance to go away.
        Step(1);
        EXPECT_EQ(haptics.releaseCalls, 1);
    }
}

TEST_F(AudioTest, TheSceneWiringPlaysTheRightClipAtEachMoment) {
    platform::FakeHaptics& haptics = platform::FakeHaptics::Install();
    GameAudio::BuildObjects(*world);
    Step(1);
    GameAudio::BuildObjects(*world); // a later scene keeps the first set
    Step(1);
    EXPECT_EQ(world->FindObjectsOfType<MusicBase>().size(), 1u);
    MusicBase* music = MusicBase::instance.Get();
    SourceBase* effects = SourceBase::instance.Get();
    // Stops here if either instance is missing, since the lines below dereference both.
    ASSERT_TRUE(music && effects);
    const AudioSource& musicSource = *music->audioSource;
    const AudioSource& effectSource = *effects->audioSource;

    GameAudio::OnPlayStarted();
    ASSERT_EQ(musicSource.Voices().size(), 1u);
    EXPECT_EQ(musicSource.Voices()[0].clip->Name(), "game_bgm");
    EXPECT_TRUE(musicSource.Voices()[0].loop);

    GameAudio::OnTrample();
    ASSERT_EQ(effectSource.Voices().size(), 1u);
    EXPECT_EQ(effectSource.Voices()[0].clip->Name(), "shock");
    EXPECT_EQ(haptics.pulses, 1);
    // Pulses add up over the test: trampling gave the first and the pickup gives the second. The
    // vibrate key is not stored, so vibration is on.
    GameAudio::OnGunPickedUp();
    EXPECT_EQ(haptics.pulses, 2);

    GameAudio::OnVictory();
    ASSERT_EQ(musicSource.Voices().size(), 1u);
    EXPECT_EQ(musicSource.Voices()[0].clip->Name(), "happy_bgm");
    // The trample sound may still be playing because no frame has passed, so the newest voice is
    // checked instead of the number of voices.
    EXPECT_EQ(effectSource.Voices().back().clip->Name(), "winner");
}

} // namespace
