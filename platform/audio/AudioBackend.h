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
//   MixedFrames / Output  where the device's output stands (a device only)
// Main thread only.

#include "platform/audio/AudioClip.h"

#include <cstdint>

namespace platform {

/// A device's output format: frames per second, channels, bits per sample (all 0 without a device).
struct AudioOutput {
    int rate = 0;
    int channels = 0;
    int bits = 0;
};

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
    /// Frames (one sample of every channel) the device has mixed so far: a clip
    /// started now is heard from this frame of its output on (within one mixing
    /// buffer). -1 without a device.
    virtual std::int64_t MixedFrames() const { return -1; }
    /// The device's output format.
    virtual AudioOutput Output() const { return {}; }
};

} // namespace platform
