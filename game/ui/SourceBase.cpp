#include "game/ui/SourceBase.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"

platform::Ref<SourceBase> SourceBase::instance;

float SourceBase::Volume() {
    _Volume = platform::Settings().GetFloat("SoundVolume", 1.0f);
    if (platform::AudioSource* source = audioSource.Get()) source->SetVolume(_Volume);
    return _Volume;
}

void SourceBase::SetVolume(float value) {
    _Volume = value;
    platform::Settings().SetFloat("SoundVolume", value);
    if (platform::AudioSource* source = audioSource.Get()) source->SetVolume(value);
}

bool SourceBase::isMute() {
    _isMute = platform::Settings().GetInt("SoundIsMute", 0) != 0;
    if (platform::AudioSource* source = audioSource.Get()) source->SetMute(_isMute);
    return _isMute;
}

void SourceBase::SetIsMute(bool value) {
    _isMute = value;
    platform::Settings().SetInt("SoundIsMute", value ? 1 : 0);
    if (platform::AudioSource* source = audioSource.Get()) source->SetMute(value);
}

void SourceBase::PlaySound(const platform::AudioClipPtr& clip) {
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
    const float volume = Volume();
    const bool mute = isMute();
    SetVolume(volume);
    SetIsMute(mute);
}
