#include "game/ui/MusicBase.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"

platform::Ref<MusicBase> MusicBase::instance;

float MusicBase::Volume() {
    _Volume = platform::Settings().GetFloat("MusicVolume", 1.0f);
    if (platform::AudioSource* source = audioSource.Get()) source->SetVolume(_Volume);
    return _Volume;
}

void MusicBase::SetVolume(float value) {
    _Volume = value;
    platform::Settings().SetFloat("MusicVolume", value);
    if (platform::AudioSource* source = audioSource.Get()) source->SetVolume(value);
}

bool MusicBase::isMute() {
    _isMute = platform::Settings().GetInt("MusicIsMute", 0) != 0;
    if (platform::AudioSource* source = audioSource.Get()) source->SetMute(_isMute);
    return _isMute;
}

void MusicBase::SetIsMute(bool value) {
    _isMute = value;
    platform::Settings().SetInt("MusicIsMute", value ? 1 : 0);
    if (platform::AudioSource* source = audioSource.Get()) source->SetMute(value);
}

void MusicBase::PlaySound(const platform::AudioClipPtr& clip) {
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
    SetIsMute(false);
    const float volume = Volume();
    const bool mute = isMute();
    SetVolume(volume);
    SetIsMute(mute);
}
