#pragma once

namespace platform {
class AudioSource;
}

namespace giants {

// AudioSettings: a sound player's stored volume and mute ("MusicVolume",
// "SoundIsMute", ...), read from and written to the settings store at every
// access and applied to the player's audio source at once. MusicBase and
// SourceBase each use it with their own keys. Main thread only.

namespace AudioSettings {

/// The stored volume under `key` (1 when absent), applied to `source` (may be null).
float ReadVolume(const char* key, platform::AudioSource* source);
/// Stores `value` under `key` and applies it to `source` (may be null).
void WriteVolume(const char* key, float value, platform::AudioSource* source);
/// The stored mute flag under `key` (an int, 0 when absent), applied to `source`.
bool ReadMute(const char* key, platform::AudioSource* source);
/// Stores `value` under `key` as 1 or 0 and applies it to `source`.
void WriteMute(const char* key, bool value, platform::AudioSource* source);

} // namespace AudioSettings

} // namespace giants
