#pragma once
// AudioSystem: the world's sound. It keeps every voice (a clip sounding on an
// AudioSource: the source's own clip, or a one-shot) with its state and hands
// it to a backend that makes it audible.
//
// Backends: Mode::Silent (the default, and what tests use) keeps the state
// and plays nothing. Mode::Device opens the audio device through SDL2_mixer
// and falls back to silence, with one log line, when no device opens, when
// GIANTS_AUDIO=silent, or in CI (CI set) unless SDL_AUDIODRIVER names a
// driver. The game executable asks for Mode::Device; it adds the system
// before any AudioSource is enabled (a source adds a silent one otherwise).
//
// Every voice start is also written down (the first kStartLog of the world:
// its clip, the game clock, and with a device the frame of the device's output
// it is heard from), so a run can be checked against what a device played.
//
// Time: a voice's time advances at the end of every frame after the one in
// which it started, by the frame's unscaled delta, as a sound card plays on
// whatever the time scale. A looping voice wraps; any other stops when its
// time reaches the clip's length. The recorded state is the same on every
// backend, so a headless run reads exactly what a device would play.
// Main thread only.

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/FrameSystem.h"
#include "platform/core/Ref.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioSource;

/// One sounding clip as tests and tools read it.
struct VoiceInfo {
    int id = 0;
    AudioClipPtr clip;
    bool oneShot = false; ///< played with PlayOneShot (or the source's own clip)
    bool loop = false;
    double time = 0.0;        ///< seconds played so far (within the current loop)
    float volumeScale = 1.0f; ///< the one-shot's scale; 1 for the source's own clip
    float volume = 0.0f;      ///< what is heard: source volume x scale, 0 while muted
};

/// One voice as it began.
struct VoiceStart {
    AudioClipPtr clip;
    double time = 0.0;             ///< the game clock
    std::int64_t deviceFrame = -1; ///< AudioBackend::MixedFrames when it started (-1: no device)
    float volume = 0.0f;           ///< what is heard
};

class AudioSystem final : public FrameSystem {
public:
    enum class Mode { Silent, Device };
    /// How many voice starts are written down; later ones are only counted.
    static constexpr std::size_t kStartLog = 4096;
    explicit AudioSystem(Mode mode = Mode::Silent);
    ~AudioSystem() override;

    /// The world's audio system, added (silent) if there is none.
    static AudioSystem& Of(World& world);

    bool IsSilent() const { return backend_->IsSilent(); }
    const char* BackendName() const { return backend_->Name(); }
    /// Voices sounding now, on every source.
    int VoiceCount() const { return static_cast<int>(voices_.size()); }
    /// Voices started so far in this world (a source's Play and every one-shot).
    std::uint64_t StartedCount() const { return started_; }
    /// The first kStartLog voice starts, in order.
    const std::vector<VoiceStart>& Starts() const { return starts_; }
    /// The device's output format (zeros when silent).
    AudioOutput Output() const { return backend_->Output(); }

    // For AudioSource.
    /// Starts a voice for `source`; returns its id.
    int StartVoice(const AudioSource& source, AudioClipPtr clip, bool oneShot, bool loop, float volumeScale);
    /// Stops `source`'s voices: all, or only its own clip's.
    void StopVoices(const AudioSource& source, bool ownClipOnly);
    /// Applies `source`'s volume, mute and loop to its voices now.
    void Refresh(const AudioSource& source);
    /// `source`'s voices in the order they started.
    std::vector<VoiceInfo> VoicesOf(const AudioSource& source) const;

    void EndFrame(World& world) override;

private:
    struct Voice {
        int id;
        Ref<AudioSource> source;
        const AudioSource* sourcePtr; // identity only; never dereferenced without the Ref
        AudioClipPtr clip;
        bool oneShot;
        bool loop;
        float volumeScale;
        double time;
        std::uint64_t startFrame; // the world's frame count when it started
        int handle;
    };
    static float Heard(const AudioSource& source, float volumeScale);
    VoiceInfo Info(const Voice& v) const;

    std::unique_ptr<AudioBackend> backend_;
    std::vector<Voice> voices_;
    std::vector<VoiceStart> starts_;
    int nextId_ = 1;
    std::uint64_t started_ = 0;
};

} // namespace platform
