/*
 * Plays short effects through one audio source and keeps their volume and mute under keys of their
 * own, apart from the music's. Each setter updates the cached field, then has AudioSettings store
 * and apply the value; each getter refreshes the cache from the store.
 */
#include "game/ui/SourceBase.h"

#include "game/ui/AudioSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"

namespace giants {

platform::Ref<SourceBase> SourceBase::instance;

float SourceBase::Volume() {
    _Volume = AudioSettings::ReadVolume("SoundVolume", audioSource.Get());
    return _Volume;
}

void SourceBase::SetVolume(float value) {
    _Volume = value;
    AudioSettings::WriteVolume("SoundVolume", value, audioSource.Get());
}

bool SourceBase::isMute() {
    _isMute = AudioSettings::ReadMute("SoundIsMute", audioSource.Get());
    return _isMute;
}

void SourceBase::SetIsMute(bool value) {
    _isMute = value;
    AudioSettings::WriteMute("SoundIsMute", value, audioSource.Get());
}

void SourceBase::PlaySound(const platform::AudioClipPtr& clip) {
    // One-shots need no Stop first, so a victory sound does not cut off a trample still sounding.
    // Without a source the call does nothing.
    if (platform::AudioSource* source = audioSource.Get()) source->PlayOneShot(clip);
}

void SourceBase::SetSourceVolum(float volume, bool mute) {
    SetVolume(volume);
    SetIsMute(mute);
}

bool SourceBase::CallOperation(std::string_view name) {
    if (name == "PlayWinner") {
        PlaySound(Winner);
        return true;
    }
    if (name == "PlayShock") {
        PlaySound(Shock);
        return true;
    }
    return Component::CallOperation(name);
}

void SourceBase::OnFirstFrame() {
    instance = this;
    GetWorld().DontDestroyOnLoad(Object());
    audioSource = GetComponent<platform::AudioSource>();
    SetIsMute(false);
    // Both values are read back before being set, so the cached fields, the store and the source
    // start out equal.
    const float volume = Volume();
    const bool mute = isMute();
    SetVolume(volume);
    SetIsMute(mute);
}

} // namespace giants
