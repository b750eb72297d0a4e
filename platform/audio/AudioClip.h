#pragma once
// AudioClip: a decoded sound, 16-bit samples interleaved by channel.
//
// Clips are immutable once made and shared (AudioClipPtr): a component field
// holds a clip the way a scene holds an asset. Load one by name through
// AudioClip::Load (see AudioClipLibrary for where it is looked up).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AudioClip;
/// A shared, immutable clip; empty means "no clip".
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
public:
    /// `samples` interleaved, `channels` per frame (1..8), at `sampleRate` frames per second.
    AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

    const std::string& Name() const { return name_; }
    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }
    /// Sample frames (one sample per channel each).
    std::size_t FrameCount() const { return samples_.size() / static_cast<std::size_t>(channels_); }
    /// Length in seconds.
    double Length() const { return static_cast<double>(FrameCount()) / sampleRate_; }
    const std::vector<std::int16_t>& Samples() const { return samples_; }
    /// A process-wide number unique to this clip (backends key their caches on it).
    std::uint64_t Serial() const { return serial_; }

    /// The clip of that name from the sound folders, decoded once and shared;
    /// empty, with one error line, when it is missing or malformed.
    static AudioClipPtr Load(std::string_view name);

private:
    std::string name_;
    int sampleRate_;
    int channels_;
    std::vector<std::int16_t> samples_;
    std::uint64_t serial_;
};

} // namespace platform
