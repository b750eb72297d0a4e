#pragma once
// SourceBase: short sound effects as overlapping one-shots on one audio
// source, with a stored volume ("SoundVolume") and mute ("SoundIsMute").
//
// Lifecycle as MusicBase: OnFirstFrame sets instance, persists the object,
// takes its AudioSource, stores mute 0, reads the stored volume and applies
// both. Main thread only.

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string_view>

namespace platform {
class AudioSource;
}

namespace giants {

class SourceBase : public platform::Component {
    GIANTS_COMPONENT(SourceBase)
public:
    static platform::Ref<SourceBase> instance; ///< the current effects player

    platform::Ref<platform::AudioSource> audioSource;
    platform::AudioClipPtr Winner; ///< the victory sound
    platform::AudioClipPtr Shock;  ///< the trample's sound
    float _Volume = 1.0f;
    bool _isMute = false;

    /// Reads "SoundVolume" (default 1), caches and applies it.
    float Volume();
    /// Caches, stores under "SoundVolume" and applies.
    void SetVolume(float value);
    /// Reads "SoundIsMute" (default 0), caches and applies it.
    bool isMute();
    /// Caches, stores 1 or 0 under "SoundIsMute" and applies.
    void SetIsMute(bool value);
    /// Plays `clip` once on top of whatever sounds; the source's own clip is untouched.
    void PlaySound(const platform::AudioClipPtr& clip);
    /// Volume, then mute.
    void SetSourceVolum(float volume, bool mute);

    /// "PlayWinner", "PlayShock".
    bool CallOperation(std::string_view name) override;

protected:
    void OnFirstFrame() override;
};

} // namespace giants
