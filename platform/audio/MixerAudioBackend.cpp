/*
 * Ties voice handles to SDL2_mixer channels through owner_, which holds the latest handle started
 * on each channel. Open brings up the device and hands over a ready backend; Start plays a cached
 * chunk and records a new handle; Stop and SetVolume search owner_ and do nothing when the handle
 * has been replaced. The mixer's thread shares only the byte count that MixedFrames reads.
 */
#include "platform/audio/MixerAudioBackend.h"

#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

namespace platform {
namespace {
constexpr int kChannels = 32;
}

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio cannot start: ") + SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = std::string("no audio device: ") + Mix_GetError();
        // No backend object exists yet to undo the subsystem start in its destructor.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<MixerAudioBackend> backend(new MixerAudioBackend());
    const int channels = Mix_AllocateChannels(kChannels);
    // Sized by what the mixer granted, so channel numbers index it directly.
    backend->owner_.assign(static_cast<size_t>(std::max(channels, 0)), -1);
    if (const char* driver = SDL_GetCurrentAudioDriver()) backend->driver_ = driver;
    int rate = 0, channelCount = 0;
    Uint16 format = 0;
    // If the query fails, output_ stays zero and MixedFrames reports -1.
    if (Mix_QuerySpec(&rate, &format, &channelCount) != 0)
        backend->output_ = {rate, channelCount, static_cast<int>(SDL_AUDIO_BITSIZE(format))};
    Mix_SetPostMix(&MixerAudioBackend::CountMixed, backend.get());
    return backend;
}

void MixerAudioBackend::CountMixed(void* self, std::uint8_t*, int length) {
    static_cast<MixerAudioBackend*>(self)->mixedBytes_.fetch_add(length, std::memory_order_relaxed);
}

std::int64_t MixerAudioBackend::MixedFrames() const {
    // 16-bit stereo makes 4 bytes a frame, so 4096 mixed bytes read as 1024 frames.
    const std::int64_t frameBytes = static_cast<std::int64_t>(output_.channels) * (output_.bits / 8);
    if (frameBytes <= 0) return -1;
    return mixedBytes_.load(std::memory_order_relaxed) / frameBytes;
}

MixerAudioBackend::~MixerAudioBackend() {
    // The hook goes first so the mixer's thread stops using this object; channels are halted
    // before the chunks they play are freed.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (auto& [serial, chunk] : chunks_)
        Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int MixerAudioBackend::Start(const AudioClip& clip, float volume, bool loop) {
    // Inserts a null entry for a new clip. A failed load erases it again, so the next Start
    // retries.
    Mix_Chunk*& chunk = chunks_[clip.Serial()];
    if (!chunk) {
        // The mixer converts a WAV image to the device's format on load.
        const std::vector<std::uint8_t> wav = WavFile::Encode(clip);
        chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
        if (!chunk) {
            chunks_.erase(clip.Serial());
            Log::Error("audio clip \"" + clip.Name() + "\" cannot be played: " + Mix_GetError());
            return -1;
        }
    }
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(owner_.size())) {
        if (!loggedNoChannel_) Log::Info("audio: every mixer channel is busy; extra sounds stay silent");
        loggedNoChannel_ = true;
        return -1;
    }
    // Set on every start because a channel keeps the volume of its previous voice. Adding 0.5
    // rounds to nearest.
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    const int handle = nextHandle_++;
    owner_[static_cast<size_t>(channel)] = handle;
    return handle;
}

int MixerAudioBackend::ChannelOf(int handle) const {
    if (handle < 0) return -1;
    for (size_t c = 0; c < owner_.size(); ++c)
        if (owner_[c] == handle) return static_cast<int>(c);
    return -1;
}

void MixerAudioBackend::Stop(int handle) {
    const int channel = ChannelOf(handle);
    if (channel < 0) return;
    // Forgetting the handle makes a second Stop harmless.
    owner_[static_cast<size_t>(channel)] = -1;
    Mix_HaltChannel(channel);
}

void MixerAudioBackend::SetVolume(int handle, float volume) {
    const int channel = ChannelOf(handle);
    if (channel < 0) return;
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
}

} // namespace platform
