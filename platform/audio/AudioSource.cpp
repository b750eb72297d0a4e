/*
 * Holds the settings of one source and turns calls into work on the world's AudioSystem, which
 * owns the voices; nothing about what is sounding is stored here. Setters save the value first and
 * reach the system only while the source is active and enabled. Otherwise the value simply waits,
 * since StartVoice reads volume and mute from the source when a voice starts.
 */
#include "platform/audio/AudioSource.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"

#include <algorithm>

namespace platform {

AudioSystem& AudioSource::System() const {
    return AudioSystem::Of(GetWorld());
}

void AudioSource::SetClip(AudioClipPtr clip) {
    if (clip == clip_) return;
    // Passing true spares the one-shots. The new clip does not start by itself; that takes a call
    // to Play.
    if (IsActiveAndEnabled()) System().StopVoices(*this, true);
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (IsActiveAndEnabled()) System().Refresh(*this);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    if (IsActiveAndEnabled()) System().Refresh(*this);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (IsActiveAndEnabled()) System().Refresh(*this);
}

void AudioSource::Play() {
    if (!clip_) return;
    if (!IsActiveAndEnabled()) {
        Log::Error("cannot play a disabled audio source (" + Object().Name() + ")");
        return;
    }
    AudioSystem& system = System();
    system.StopVoices(*this, true);
    // The own clip has scale 1, so it is heard at exactly the source's volume.
    system.StartVoice(*this, clip_, false, loop_, 1.0f);
}

void AudioSource::Stop() {
    StopEverything();
}

// Looks the system up instead of calling System(), which would add one just to stop nothing.
void AudioSource::StopEverything() {
    // No system yet means nothing ever sounded.
    if (auto* system = GetWorld().GetSystem<AudioSystem>()) system->StopVoices(*this, false);
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
    if (!clip) return;
    if (!IsActiveAndEnabled()) {
        Log::Error("cannot play a disabled audio source (" + Object().Name() + ")");
        return;
    }
    // A negative scale becomes 0, but one above 1 is kept: it can lift a quiet source, and
    // AudioSystem::Heard limits the product.
    System().StartVoice(*this, clip, true, false, std::max(volumeScale, 0.0f));
}

bool AudioSource::IsPlaying() const {
    if (!IsActiveAndEnabled()) return false;
    return !System().VoicesOf(*this).empty();
}

double AudioSource::Time() const {
    if (!IsActiveAndEnabled()) return 0.0;
    // Play stops the previous own-clip voice before starting another, so the first voice that is
    // not a one-shot is the one wanted.
    for (const auto& v : System().VoicesOf(*this))
        if (!v.oneShot) return v.time;
    return 0.0;
}

std::vector<VoiceInfo> AudioSource::Voices() const {
    if (!IsActiveAndEnabled()) return {};
    return System().VoicesOf(*this);
}

void AudioSource::OnEnabled() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisabled() {
    StopEverything();
}

void AudioSource::OnDestroyed() {
    StopEverything();
}

SceneObject* AudioSource::PlayClipAtPoint(const AudioClipPtr& clip, const Vec3& position, float volume) {
    World* world = World::Current();
    if (!clip || !world) return nullptr;
    SceneObject& object = world->CreateObject("One shot audio");
    object.SetPosition(position);
    auto& source = object.AddComponent<AudioSource>();
    // Clip and volume are set before Play, which does nothing without a clip and starts the voice
    // at the volume it finds.
    source.SetClip(clip);
    source.SetVolume(volume);
    source.Play();
    // The clip plays in real time; at a time scale of s it ends after length x s
    // of game time (a floor keeps a paused game from keeping it forever).
    const float scale = std::max(world->Time().timeScale, 0.01f);
    // A 2 s clip at time scale 0.5 gets 1 s of game time, which is 2 s of real time; at scale 0
    // the floor gives 0.02 s. The scale is read once, so later changes do not alter the delay.
    world->Destroy(object, static_cast<float>(clip->Length()) * scale);
    return &object;
}

} // namespace platform
