#pragma once
// Reading and writing WAV files: RIFF "WAVE" with a "fmt " chunk of PCM
// (plain or extensible) at 8 or 16 bits and 1..8 channels, and a "data" chunk.
// Other chunks are skipped. Anything else is refused with one sentence that
// says what is wrong; nothing here logs or throws.

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

/// The outcome of decoding: a clip, or the reason there is none.
struct [[nodiscard]] WavResult {
    std::shared_ptr<AudioClip> clip;
    std::string error;
    bool Ok() const { return clip != nullptr; }
};

class WavFile {
public:
    /// Decodes WAV bytes into a clip called `name`.
    static WavResult Decode(const std::vector<std::uint8_t>& bytes, std::string name);
    /// Reads and decodes a file; the clip is called `name`, or after the file's stem when empty.
    static WavResult Load(const std::filesystem::path& path, std::string name = {});
    /// A canonical 16-bit PCM WAV image of a clip.
    static std::vector<std::uint8_t> Encode(const AudioClip& clip);
};

} // namespace platform
