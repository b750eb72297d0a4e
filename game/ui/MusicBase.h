#pragma once
// MusicBase: background music on one audio source, with a stored volume and mute.
//
// Lifecycle: OnFirstFrame sets instance, moves the object to the persistent
// scene, takes the object's AudioSource, stores mute 0 ("MusicIsMute"), then
// reads the stored volume ("MusicVolume", default 1) and applies both. Every
// start therefore unmutes; the volume survives. A later scene's MusicBase
// takes over instance; the first stays alive. Main thread only.

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string_view>

namespace platform {
class AudioSource;
}

namespace giants {

class MusicBase : public platform::Component {
    GIANTS_COMPONENT(MusicBase)
public:
    static platform::Ref<MusicBase> instance; ///< the current music player

    float _Volume = 1.0f;
    bool _isMute = false;
    platform::Ref<platform::AudioSource> audioSource;
    platform::AudioClipPtr GameBgm;  ///< the music of play
    platform::AudioClipPtr HappyBgm; ///< the music after a victory

    /// Reads "MusicVolume" (default 1), caches and applies it.
    float Volume();
    /// Caches, stores under "MusicVolume" and applies.
    void SetVolume(float value);
    /// Reads "MusicIsMute" (default 0), caches and applies it.
    bool isMute();
    /// Caches, stores 1 or 0 under "MusicIsMute" and applies.
    void SetIsMute(bool value);
    /// Stops the source and plays `clip` from the start: a new track replaces the old.
    void PlaySound(const platform::AudioClipPtr& clip);
    /// Volume, then mute.
    void SetMusicVolum(float volume, bool mute);

    /// "PlayGameBgm", "PlayHappyBgm".
    bool CallOperation(std::string_view name) override;

protected:
    void OnFirstFrame() override;
};

} // namespace giants
