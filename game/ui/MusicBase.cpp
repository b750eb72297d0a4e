/*
 * Plays one music track at a time and keeps volume and mute in step between the cached fields, the
 * settings store and the audio source. Getters and setters both go through AudioSettings and hand
 * it the source, so even a read has an effect on what is heard. CallOperation lets a track be
 * started by name.
 */
#include "game/ui/MusicBase.h"

#include "game/ui/AudioSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"

namespace giants {

platform::Ref<MusicBase> MusicBase::instance;

float MusicBase::Volume() {
    _Volume = AudioSettings::ReadVolume("MusicVolume", audioSource.Get());
    return _Volume;
}

void MusicBase::SetVolume(float value) {
    _Volume = value;
    AudioSettings::WriteVolume("MusicVolume", value, audioSource.Get());
}

bool MusicBase::isMute() {
    _isMute = AudioSettings::ReadMute("MusicIsMute", audioSource.Get());
    return _isMute;
}

void MusicBase::SetIsMute(bool value) {
    _isMute = value;
    AudioSettings::WriteMute("MusicIsMute", value, audioSource.Get());
}

void MusicBase::PlaySound(const platform::AudioClipPtr& clip) {
    // The source is looked up in OnFirstFrame; a request that finds none is dropped, not queued.
    platform::AudioSource* source = audioSource.Get();
    if (!source) return;
    source->Stop();
    source->SetClip(clip);
    source->Play();
}

void MusicBase::SetMusicVolum(float volume, bool mute) {
    SetVolume(volume);
    SetIsMute(mute);
}

bool MusicBase::CallOperation(std::string_view name) {
    if (name == "PlayGameBgm") {
        PlaySound(GameBgm);
        return true;
    }
    if (name == "PlayHappyBgm") {
        PlaySound(HappyBgm);
        return true;
    }
    return Component::CallOperation(name);
}

void MusicBase::OnFirstFrame() {
    instance = this;
    GetWorld().DontDestroyOnLoad(Object());
    audioSource = GetComponent<platform::AudioSource>();
    // Written before isMute() reads it back below, so a mute stored by an earlier run does not
    // return.
    SetIsMute(false);
    const float volume = Volume();
    const bool mute = isMute();
    SetVolume(volume);
    SetIsMute(mute);
}

} // namespace giants
