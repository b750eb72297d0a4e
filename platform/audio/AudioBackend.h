#pragma once
// What AudioSystem needs of a sound output: start a clip, stop it, change its
// volume. The system keeps every voice's state itself (playing, time played,
// clip, volume, mute); a backend only makes it audible, so the silent one
// does nothing at all and headless runs behave exactly like a device.
//
// Backend checklist (Init = the constructor / Open, Shutdown = the destructor):
//   Start     returns a handle, or -1 when the voice cannot sound (it is still kept)
//   Stop      a handle that already ended, or that was never started, is ignored
//   SetVolume 0..1, mute already applied
// Main thread only.

#include "platform/audio/AudioClip.h"

namespace platform {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// A short name for the log ("silent", "mixer").
    virtual const char* Name() const = 0;
    virtual bool IsSilent() const = 0;
    /// Starts `clip` from its beginning at `volume`, looping or once.
    virtual int Start(const AudioClip& clip, float volume, bool loop) = 0;
    virtual void Stop(int handle) = 0;
    virtual void SetVolume(int handle, float volume) = 0;
};

} // namespace platform
