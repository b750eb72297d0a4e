/*
 * Converts between WAV bytes and clips. Decode walks the chunks of an image in memory, checks the
 * format chunk and turns the first data chunk into 16-bit samples. Load reads a whole file and
 * passes it to Decode, while Encode builds the image that MixerAudioBackend gives to SDL_mixer.
 * Failures come back as text in WavResult. Numbers are read and written one byte at a time, so the
 * host's byte order and alignment do not matter.
 */
#include "platform/audio/WavFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// Lowest byte first: 44 AC 00 00 in hex gives 0xAC44, which is 44100. Each byte is widened to
// unsigned before shifting, because a plain int shifted by 24 could reach the sign bit.
std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
}
// tag must have at least four characters; exactly four are written, with no terminator.
void PutTag(std::vector<std::uint8_t>& b, const char* tag) {
    // Byte by byte: GCC 12 at -O3 warns falsely about a ranged insert here.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(tag[i]));
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

} // namespace

WavResult WavFile::Decode(const std::vector<std::uint8_t>& bytes, std::string name) {
    const std::size_t size = bytes.size();
    const std::uint8_t* b = bytes.data();
    // The length is tested first so that the comparisons stay inside the buffer. Bytes 4 to 7, the
    // RIFF size, are not checked; the real buffer size sets the limits below.
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return {nullptr, "not a WAV file (no RIFF/WAVE header)"};

    bool haveFormat = false;
    std::uint16_t channels = 0, bits = 0, blockAlign = 0;
    std::uint32_t rate = 0;
    std::size_t pos = 12;
    // A chunk header takes 8 bytes, so a shorter tail ends the walk.
    while (pos + 8 <= size) {
        const std::uint8_t* chunk = b + pos;
        // Held in 64 bits so that body + chunkSize cannot wrap, even where size_t has 32 bits and
        // the file claims a huge size.
        const std::uint64_t chunkSize = Read32(chunk + 4);
        const std::size_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fixed fields read below take 16 bytes, so this one test covers them all.
            if (chunkSize < 16 || body + chunkSize > size) return {nullptr, "truncated format chunk"};
            std::uint16_t format = Read16(b + body);
            channels = Read16(b + body + 2);
            rate = Read32(b + body + 4);
            blockAlign = Read16(b + body + 12);
            bits = Read16(b + body + 14);
            if (format == kFormatExtensible) {
                // The sub-format's first two bytes are the plain format code.
                if (chunkSize < 40) return {nullptr, "truncated extensible format chunk"};
                format = Read16(b + body + 24);
            }
            if (format != kFormatPcm)
                return {nullptr,
                        "unsupported sample format " + std::to_string(format) + " (only PCM is read)"};
            if (bits != 8 && bits != 16)
                return {nullptr,
                        "unsupported sample size of " + std::to_string(bits) + " bits (8 or 16 are read)"};
            if (channels < 1 || channels > 8)
                return {nullptr,
                        "unsupported channel count " + std::to_string(channels) + " (1 to 8 are read)"};
            if (rate < 1000 || rate > 384000)
                return {nullptr, "implausible sample rate " + std::to_string(rate)};
            // 16-bit stereo must give 2 x 2 = 4. As channels and bits have already been checked,
            // passing this test also means blockAlign is not zero, which the division in the data
            // branch needs.
            if (blockAlign != channels * (bits / 8))
                return {nullptr, "inconsistent block size " + std::to_string(blockAlign) + " for " +
                                     std::to_string(channels) + " channels of " + std::to_string(bits) +
                                     " bits"};
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The data cannot be divided into frames without blockAlign and channels, so the
            // format has to be known by now.
            if (!haveFormat) return {nullptr, "the data chunk comes before the format chunk"};
            if (body + chunkSize > size)
                return {nullptr, "truncated: the data chunk claims " + std::to_string(chunkSize) +
                                     " bytes, " + std::to_string(size - body) + " are there"};
            // A trailing partial frame is dropped.
            const std::size_t frames = static_cast<std::size_t>(chunkSize) / blockAlign;
            // For 16-bit stereo, 10 data bytes at 4 per frame make 2 frames, so 4 samples are kept
            // and 2 bytes ignored.
            std::vector<std::int16_t> samples(frames * channels);
            const std::uint8_t* data = b + body;
            if (bits == 16) {
                for (std::size_t i = 0; i < samples.size(); ++i)
                    samples[i] = static_cast<std::int16_t>(Read16(data + 2 * i));
            } else {
                // 8-bit samples are unsigned with silence at 128, so they are centred and then
                // scaled: 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
                for (std::size_t i = 0; i < samples.size(); ++i)
                    samples[i] = static_cast<std::int16_t>((static_cast<int>(data[i]) - 128) * 256);
            }
            // Returns at the first data chunk, so whatever follows it is not looked at.
            return {std::make_shared<AudioClip>(std::move(name), static_cast<int>(rate), channels,
                                                std::move(samples)),
                    {}};
        }
        // The padding byte is not part of the stored size: a 5-byte chunk at position 12 puts the
        // next one at 12 + 8 + 5 + 1 = 26.
        pos = body + static_cast<std::size_t>(chunkSize) + (chunkSize & 1); // chunks are padded to even sizes
    }
    return {nullptr, haveFormat ? "no data chunk" : "no format chunk"};
}

WavResult WavFile::Load(const std::filesystem::path& path, std::string name) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {nullptr, "cannot open " + path.string() + ": " + std::strerror(errno)};
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell them
    // apart, and it must be asked before fclose ends the stream.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return {nullptr, "cannot read " + path.string()};
    WavResult r = Decode(bytes, name.empty() ? path.stem().string() : std::move(name));
    // Decode sees only bytes, so the path is added to its message here.
    if (!r.Ok()) r.error = path.string() + ": " + r.error;
    return r;
}

std::vector<std::uint8_t> WavFile::Encode(const AudioClip& clip) {
    const auto& s = clip.Samples();
    // Two bytes per sample whatever the source file had, since clips hold 16-bit samples. The
    // count is therefore even and needs no padding byte.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(s.size() * 2);
    std::vector<std::uint8_t> b;
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes. One second of
    // mono at 44100 Hz has 88200 data bytes, so 88236 is written and the image is 88244 bytes
    // long.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, kFormatPcm);
    Put16(b, static_cast<std::uint16_t>(clip.Channels()));
    Put32(b, static_cast<std::uint32_t>(clip.SampleRate()));
    // Bytes per second: 44100 Hz in stereo gives 44100 x 2 x 2 = 176400.
    Put32(b, static_cast<std::uint32_t>(clip.SampleRate() * clip.Channels() * 2));
    Put16(b, static_cast<std::uint16_t>(clip.Channels() * 2));
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (std::int16_t v : s)
        Put16(b, static_cast<std::uint16_t>(v));
    return b;
}

} // namespace platform
