/*
 * Keeps a list of sounding voices and passes their starts, stops and volume changes to the backend
 * picked at construction. StartVoice appends to the list, StopVoices and Refresh find a source's
 * voices by pointer, and EndFrame advances the times and drops voices that are over. The backend
 * is not asked whether a sound has finished, so a voice whose handle is -1 stays listed and ends
 * by its own clock like the others.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/MixerAudioBackend.h"
#include "platform/audio/SilentAudioBackend.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// The environment is checked before the device is opened, so a silenced run does not start SDL
// audio. GIANTS_AUDIO=silent wins even when SDL_AUDIODRIVER is set, and an empty CI counts as
// unset.
std::unique_ptr<AudioBackend> OpenBackend(AudioSystem::Mode mode) {
    if (mode == AudioSystem::Mode::Silent) return std::make_unique<SilentAudioBackend>();
    std::string reason;
    const char* choice = std::getenv("GIANTS_AUDIO");
    const char* ci = std::getenv("CI");
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (choice && std::string_view(choice) == "silent") {
        reason = "GIANTS_AUDIO=silent";
    } else if (ci && *ci && !(driver && *driver)) {
        reason = "running in CI without SDL_AUDIODRIVER";
    } else if (auto mixer = MixerAudioBackend::Open(reason)) {
        Log::Info("audio: playing on the " +
                  (mixer->Driver().empty() ? std::string("default") : mixer->Driver()) + " audio driver");
        return mixer;
    }
    Log::Info("audio: silent (" + reason + "); sounds are tracked but not heard");
    return std::make_unique<SilentAudioBackend>();
}

} // namespace

AudioSystem::AudioSystem(Mode mode) : backend_(OpenBackend(mode)) {}

// Runs while backend_ still exists, since members are destroyed only after this body.
AudioSystem::~AudioSystem() {
    for (const auto& v : voices_)
        backend_->Stop(v.handle);
}

AudioSystem& AudioSystem::Of(World& world) {
    return world.GetOrAddSystem<AudioSystem>();
}

float AudioSystem::Heard(const AudioSource& source, float volumeScale) {
    if (source.Mute()) return 0.0f;
    // The product is clamped, not the scale: volume 0.5 with scale 3 gives 1.0.
    return std::clamp(source.Volume() * volumeScale, 0.0f, 1.0f);
}

int AudioSystem::StartVoice(const AudioSource& source, AudioClipPtr clip, bool oneShot, bool loop,
                            float volumeScale) {
    Voice v{nextId_++,
            Ref<AudioSource>(const_cast<AudioSource*>(&source)),
            &source,
            std::move(clip),
            oneShot,
            loop && !oneShot,
            volumeScale,
            0.0,
            source.GetWorld().Time().frameCount,
            -1};
    const std::int64_t deviceFrame = backend_->MixedFrames(); // before the mixer can take the new voice
    v.handle = backend_->Start(*v.clip, Heard(source, volumeScale), v.loop);
    ++started_;
    // Must come before the move below, which empties v.clip.
    if (starts_.size() < kStartLog)
        starts_.push_back({v.clip, source.GetWorld().Time().time, deviceFrame, Heard(source, volumeScale)});
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void AudioSystem::StopVoices(const AudioSource& source, bool ownClipOnly) {
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.sourcePtr != &source || (ownClipOnly && v.oneShot)) return false;
        // The backend is told before the voice, and with it the handle, leaves the list.
        backend_->Stop(v.handle);
        return true;
    });
}

void AudioSystem::Refresh(const AudioSource& source) {
    for (auto& v : voices_) {
        if (v.sourcePtr != &source) continue;
        if (!v.oneShot) v.loop = source.Loop(); // a device voice picks up a new loop flag at its next Play
        backend_->SetVolume(v.handle, Heard(source, v.volumeScale));
    }
}

VoiceInfo AudioSystem::Info(const Voice& v) const {
    const AudioSource* s = v.source.Get();
    return {v.id, v.clip, v.oneShot, v.loop, v.time, v.volumeScale, s ? Heard(*s, v.volumeScale) : 0.0f};
}

std::vector<VoiceInfo> AudioSystem::VoicesOf(const AudioSource& source) const {
    std::vector<VoiceInfo> out;
    for (const auto& v : voices_)
        if (v.sourcePtr == &source) out.push_back(Info(v));
    return out;
}

void AudioSystem::EndFrame(World& world) {
    const double dt = world.Time().unscaledDeltaTime;
    std::erase_if(voices_, [&](Voice& v) {
        // The Ref is tested because sourcePtr cannot tell whether the source still exists.
        bool ends = !v.source; // its source is gone
        // A voice started during frame N, or between N and N+1, first advances at the end of N+1.
        if (!ends && world.Time().frameCount > v.startFrame) {
            const double length = v.clip->Length();
            v.time += dt;
            // Ending an empty clip here also keeps fmod from dividing by zero. A 2 s loop at 1.9 s
            // wraps to 0.15 after a 0.25 s frame. The 1e-9 margin absorbs rounding: ten steps of
            // 0.1 add up to just under 1.0 yet still end a 1 s clip.
            if (length <= 0.0)
                ends = true;
            else if (v.loop)
                v.time = std::fmod(v.time, length);
            else
                ends = v.time >= length - 1e-9;
        }
        if (ends) backend_->Stop(v.handle);
        return ends;
    });
}

} // namespace platform
