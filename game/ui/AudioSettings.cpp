/*
 * Each function goes to the settings store first and then hands the same value to the source, so a
 * null source still leaves the setting read or written.
 */
#include "game/ui/AudioSettings.h"

#include "platform/audio/AudioSource.h"
#include "platform/settings/SettingsStore.h"

namespace giants {

namespace AudioSettings {

float ReadVolume(const char* key, platform::AudioSource* source) {
    const float volume = platform::Settings().GetFloat(key, 1.0f);
    if (source) source->SetVolume(volume);
    return volume;
}

void WriteVolume(const char* key, float value, platform::AudioSource* source) {
    platform::Settings().SetFloat(key, value);
    if (source) source->SetVolume(value);
}

bool ReadMute(const char* key, platform::AudioSource* source) {
    // Any non-zero integer counts as muted; a missing key reads 0, so sound starts out on.
    const bool mute = platform::Settings().GetInt(key, 0) != 0;
    if (source) source->SetMute(mute);
    return mute;
}

void WriteMute(const char* key, bool value, platform::AudioSource* source) {
    platform::Settings().SetInt(key, value ? 1 : 0);
    if (source) source->SetMute(value);
}

} // namespace AudioSettings

} // namespace giants
