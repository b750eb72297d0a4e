/*
 * Builds clips from decoded samples and passes loading by name to AudioClipLibrary.
 */
#include "platform/audio/AudioClip.h"

#include "platform/audio/AudioClipLibrary.h"

#include <atomic>

namespace platform {

// A rate or channel count below 1 becomes 1, so FrameCount and Length never divide by zero.
AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : name_(std::move(name)), sampleRate_(sampleRate > 0 ? sampleRate : 1),
      channels_(channels > 0 ? channels : 1), samples_(std::move(samples)) {
    static std::atomic<std::uint64_t> next{1};
    serial_ = next++;
}

AudioClipPtr AudioClip::Load(std::string_view name) {
    return AudioClipLibrary::Get(name);
}

} // namespace platform
