#pragma once
// The audio device through SDL2_mixer: one mixer channel per sounding voice
// (32 channels; a voice that finds none free stays silent but is still kept).
// Clips are converted to the device format once, on first play, and kept
// until the backend goes. A channel that finished and was reused by a later
// voice is never stopped on behalf of the earlier one.
//
// Open() fails (and the caller falls back to silence) when SDL's audio
// subsystem or the device cannot be opened. Main thread only, but for the
// count of mixed bytes, which the mixer's thread adds to after every buffer.

#include "platform/audio/AudioBackend.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace platform {

class MixerAudioBackend final : public AudioBackend {
public:
    /// The backend on the default device, or null with the reason in `error`.
    static std::unique_ptr<MixerAudioBackend> Open(std::string& error);
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    const char* Name() const override { return "mixer"; }
    bool IsSilent() const override { return false; }
    int Start(const AudioClip& clip, float volume, bool loop) override;
    void Stop(int handle) override;
    void SetVolume(int handle, float volume) override;
    std::int64_t MixedFrames() const override;
    AudioOutput Output() const override { return output_; }
    /// The SDL audio driver in use ("pulseaudio", "alsa", ...).
    const std::string& Driver() const { return driver_; }

private:
    MixerAudioBackend() = default;
    int ChannelOf(int handle) const;
    /// The mixer's hook after each buffer (its own thread): counts the bytes mixed.
    static void CountMixed(void* self, std::uint8_t* stream, int length);

    std::map<std::uint64_t, Mix_Chunk*> chunks_; // by clip serial
    std::vector<int> owner_;                     // per channel: the handle sounding there, or -1
    int nextHandle_ = 0;
    bool loggedNoChannel_ = false;
    std::string driver_;
    AudioOutput output_;
    std::atomic<std::int64_t> mixedBytes_{0};
};

} // namespace platform
