/*
 * Decodes WAV data from three sources: the sound files made by the build, the output of
 * WavFile::Encode, and byte sequences put together by hand for cases an encoder would not write.
 * Small helpers build the chunks, and Riff wraps them into a complete file image in memory. The
 * later tests go through AudioClipLibrary, which adds name lookup, an override folder and a cache
 * on top of decoding. That library is shared by the whole process, so its fixture resets it before
 * and after each test.
 */
#include "platform/audio/WavFile.h"
#include "platform/audio/AudioClipLibrary.h"
#include "tests/support/TestWorld.h"

#include <algorithm>
#include <cstring>
#include <fstream>

using namespace platform;

namespace {

const std::filesystem::path kSounds = GIANTS_BUILD_SOUNDS;

// Little-endian WAV pieces for hand-made files.
struct Bytes {
    // The bytes written so far. The methods append here and return the object itself, so a chunk
    // can be written as one chain in file order.
    std::vector<std::uint8_t> b;
    // Byte by byte throughout: GCC 12 at -O3 warns falsely about ranged inserts.
    Bytes& Tag(const char* t) {
        // Exactly four characters are read, so t must have at least four. That is why the format
        // tag is written "fmt " with a space.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(t[i]));
        return *this;
    }
    Bytes& U16(std::uint16_t v) {
        // Low byte first: 0xFFFE is stored as FE FF.
        b.push_back(v & 0xff);
        b.push_back(v >> 8);
        return *this;
    }
    Bytes& U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back((v >> (8 * i)) & 0xff);
        return *this;
    }
    Bytes& Raw(std::initializer_list<std::uint8_t> v) {
        for (std::uint8_t x : v)
            b.push_back(x);
        return *this;
    }
};

// Builds a format chunk with the plain 16-byte body. The byte rate and block size are derived from
// the arguments, so they always agree with them: 8000 Hz, 2 channels and 16 bits give 32000 and 4.
// A test that needs them to disagree has to write the chunk by hand.
Bytes Fmt(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    Bytes x;
    x.Tag("fmt ").U32(16).U16(format).U16(channels).U32(rate).U32(rate * channels * bits / 8);
    x.U16(static_cast<std::uint16_t>(channels * bits / 8)).U16(bits);
    return x;
}

// The size field counts the "WAVE" tag and the chunks but not the eight bytes before them, so
// Riff({}) is 12 bytes long and states a size of 4. No padding is added; a caller with an
// odd-sized chunk in the middle must supply the pad byte.
std::vector<std::uint8_t> Riff(std::initializer_list<Bytes> chunks) {
    Bytes body;
    body.Tag("WAVE");
    for (const auto& c : chunks)
        body.b.insert(body.b.end(), c.b.begin(), c.b.end());
    Bytes out;
    out.Tag("RIFF").U32(static_cast<std::uint32_t>(body.b.size()));
    out.b.insert(out.b.end(), body.b.begin(), body.b.end());
    return out.b;
}

// A nonzero claimed value is written as the chunk size in place of the real one, to imitate a file
// that was cut short. Zero means the real size.
Bytes Data(std::initializer_list<std::uint8_t> samples, std::uint32_t claimed = 0) {
    Bytes x;
    x.Tag("data").U32(claimed ? claimed : static_cast<std::uint32_t>(samples.size())).Raw(samples);
    return x;
}

TEST(WavFileTest, EverySynthesisedClipDecodes) {
    struct Case {
        const char* name;
        double minSeconds, maxSeconds;
    };
    // Loose bounds on each clip's length in seconds, which catch an empty or runaway sound without
    // fixing its exact duration.
    const Case cases[] = {
        {"game_bgm", 10, 30},    {"happy_bgm", 10, 30}, {"winner", 1, 4},       {"lose", 1, 4},
        {"shock", 0.3, 2},       {"shot", 0.1, 1},      {"hit", 0.05, 0.5},     {"explosion", 0.5, 3},
        {"footstep", 0.05, 0.5}, {"click", 0.02, 0.2},  {"stomp", 0.2, 1.5},    {"roar", 0.5, 3},
        {"collapse", 1, 4},      {"coin", 0.1, 1},      {"gun_pickup", 0.1, 1},
    };
    for (const auto& c : cases) {
        WavResult r = WavFile::Load(kSounds / (std::string(c.name) + ".wav"));
        ASSERT_TRUE(r.Ok()) << c.name << ": " << r.error;
        EXPECT_EQ(r.clip->Name(), c.name);
        EXPECT_EQ(r.clip->SampleRate(), 22050);
        EXPECT_EQ(r.clip->Channels(), 1);
        EXPECT_GE(r.clip->Length(), c.minSeconds) << c.name;
        EXPECT_LE(r.clip->Length(), c.maxSeconds) << c.name;
        int peak = 0;
        // Samples are widened to int before abs, because the magnitude of -32768 does not fit in
        // 16 bits.
        for (std::int16_t s : r.clip->Samples())
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 20000) << c.name << " is (nearly) silent";
        EXPECT_LT(peak, 32767) << c.name << " clips";
        // No click where the clip ends (or, for the music, where it loops).
        const auto& s = r.clip->Samples();
        EXPECT_LT(std::abs(static_cast<int>(s.back())), 2000) << c.name;
    }
}

TEST(WavFileTest, EncodeThenDecodeKeepsEverything) {
    // The samples include both ends of the 16-bit range, where a scaling or sign mistake would
    // show. Six samples over two channels are three frames.
    AudioClip clip("stereo", 8000, 2, {0, -1, 32767, -32768, 1234, -4321});
    // The clip's name is passed to Decode separately, so it is not among the things compared
    // below.
    WavResult r = WavFile::Decode(WavFile::Encode(clip), "again");
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.clip->Channels(), 2);
    EXPECT_EQ(r.clip->SampleRate(), 8000);
    EXPECT_EQ(r.clip->FrameCount(), 3u);
    EXPECT_EQ(r.clip->Samples(), clip.Samples());
    EXPECT_DOUBLE_EQ(r.clip->Length(), 3.0 / 8000);
}

TEST(WavFileTest, ReadsEightBitExtensibleAndSkipsPaddedChunks) {
    // An odd-sized chunk is followed by a pad byte before the next chunk.
    Bytes list;
    // The chunk states 3 bytes but takes up 4. A decoder that skipped only 3 would look for the
    // next tag one byte too early and miss the data.
    list.Tag("LIST").U32(3).Raw({'a', 'b', 'c', 0});
    const auto eight = Riff({Fmt(1, 1, 8000, 8), list, Data({0, 128, 255})});
    WavResult r = WavFile::Decode(eight, "u8");
    ASSERT_TRUE(r.Ok()) << r.error;
    // Eight-bit samples are unsigned with 128 as silence, so each becomes (value - 128) * 256: 0
    // gives -32768, 128 gives 0 and 255 gives 127 * 256 = 32512.
    EXPECT_EQ(r.clip->Samples(), (std::vector<std::int16_t>{-32768, 0, 32512}));

    Bytes ext;
    // The extensible form of the format chunk: the usual 16 bytes, a 2-byte extension size and 22
    // more bytes make the stated 40. The leading code 0xFFFE only says that the real sample
    // format, here 1, stands in the extension.
    ext.Tag("fmt ").U32(40).U16(0xFFFE).U16(1).U32(8000).U32(16000).U16(2).U16(16);
    ext.U16(22).U16(16).U32(4).U16(1).Raw({0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71});
    WavResult x = WavFile::Decode(Riff({ext, Data({0x10, 0x00, 0xf0, 0xff})}), "ext");
    ASSERT_TRUE(x.Ok()) << x.error;
    // Little-endian pairs: 10 00 is 16, and F0 FF is 0xFFF0, which is -16 as a signed value.
    EXPECT_EQ(x.clip->Samples(), (std::vector<std::int16_t>{16, -16}));

    // A trailing half frame is dropped.
    WavResult odd = WavFile::Decode(Riff({Fmt(1, 1, 8000, 16), Data({1, 0, 2})}), "odd");
    ASSERT_TRUE(odd.Ok()) << odd.error;
    // Three bytes at two per frame hold one whole frame. The leftover byte is not an error.
    EXPECT_EQ(odd.clip->FrameCount(), 1u);
}

TEST(WavFileTest, MalformedFilesGiveOneClearReason) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    Bytes tinyFmt;
    // The stated size, 8, matches the bytes present, so the chunk is intact but too short to reach
    // the bits-per-sample field.
    tinyFmt.Tag("fmt ").U32(8).U16(1).U16(1).U32(8000);
    Bytes badAlign;
    // Two channels of 16 bits need a block of 4 bytes, but the field says 3. Fmt cannot produce
    // this mismatch.
    badAlign.Tag("fmt ").U32(16).U16(1).U16(2).U32(8000).U32(32000).U16(3).U16(16);
    // Each reason is a fragment searched for in the message, so the text around it may change. The
    // truncated case claims 1000 data bytes and supplies 2.
    const Case cases[] = {
        {"empty", {}, "not a WAV file"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a WAV file"},
        {"header only", Riff({}), "no format chunk"},
        {"short format", Riff({tinyFmt}), "truncated format chunk"},
        {"float samples", Riff({Fmt(3, 1, 8000, 32), Data({0, 0, 0, 0})}), "unsupported sample format 3"},
        {"24 bits", Riff({Fmt(1, 1, 8000, 24), Data({0, 0, 0})}), "24 bits"},
        {"no channels", Riff({Fmt(1, 0, 8000, 16), Data({})}), "channel count 0"},
        {"zero rate", Riff({Fmt(1, 1, 0, 16), Data({})}), "sample rate 0"},
        {"bad block size", Riff({badAlign, Data({})}), "inconsistent block size"},
        {"data first", Riff({Data({0, 0}), Fmt(1, 1, 8000, 16)}), "before the format chunk"},
        {"truncated data", Riff({Fmt(1, 1, 8000, 16), Data({0, 0}, 1000)}), "truncated"},
        {"no data", Riff({Fmt(1, 1, 8000, 16)}), "no data chunk"},
    };
    for (const auto& c : cases) {
        WavResult r;
        // Bad input has to be reported through the result, so an exception fails the test even if
        // its text would be right.
        ASSERT_NO_THROW(r = WavFile::Decode(c.bytes, c.what)) << c.what;
        EXPECT_FALSE(r.Ok()) << c.what;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
    }
}

TEST(WavFileTest, EveryTruncationOrCorruptionFailsCleanly) {
    AudioClip clip("c", 8000, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    const auto whole = WavFile::Encode(clip);
    // Tries every proper prefix, from no bytes to all but the last. A cut file may still decode,
    // but then it must not hold more samples than the original.
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        WavResult r = WavFile::Decode(cut, "cut");
        if (r.Ok())
            EXPECT_LE(r.clip->Samples().size(), clip.Samples().size()) << n;
        else
            EXPECT_FALSE(r.error.empty()) << n;
    }
    // Every byte of the header set to every extreme value.
    for (size_t i = 0; i < 44; ++i)
        for (std::uint8_t v : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(0x7f), std::uint8_t(0xff)}) {
            // A fresh copy each time, so only one byte differs from the valid file.
            auto bad = whole;
            bad[i] = v;
            WavResult r = WavFile::Decode(bad, "bad");
            EXPECT_TRUE(r.Ok() || !r.error.empty()) << i;
        }
}

class AudioClipLibraryTest : public ::testing::Test {
protected:
    // An earlier test may have left clips or remembered failures in the library, so it is emptied
    // before the folder is changed.
    AudioClipLibraryTest() {
        AudioClipLibrary::Clear();
        AudioClipLibrary::SetSoundsDir(dir.Path());
    }
    ~AudioClipLibraryTest() override {
        // The library outlives this fixture. Resetting the folder and the cache here keeps later
        // tests from looking in dir, which is destroyed after this body has run.
        AudioClipLibrary::SetSoundsDir({});
        AudioClipLibrary::Clear();
    }
    testing_support::TempDir dir;
    ScopedLogCapture log;
};

TEST_F(AudioClipLibraryTest, FindsTheBuiltClipsAndSharesThem) {
    // The override folder is empty, so the clip comes from the build's sounds. A missing override
    // is normal and must not be logged, as the last check shows.
    AudioClipPtr shot = AudioClip::Load("shot");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Name(), "shot");
    // Compares pointers, not contents: both callers must receive the same clip object.
    EXPECT_EQ(AudioClip::Load("shot"), shot) << "decoded once, shared";
    EXPECT_TRUE(log->Lines().empty());
}

TEST_F(AudioClipLibraryTest, AnOverrideFolderComesFirst) {
    AudioClip mine("shot", 8000, 1, {1, 2, 3, 4});
    const auto bytes = WavFile::Encode(mine);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load opens it.
    std::ofstream(dir.Path() / "shot.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    AudioClipPtr shot = AudioClip::Load("shot");
    ASSERT_TRUE(shot);
    // Four frames identify the override, since the built clip of that name is required above to
    // last at least 0.1 s.
    EXPECT_EQ(shot->FrameCount(), 4u);
}

TEST_F(AudioClipLibraryTest, MissingMalformedAndUnsafeNamesLogOnceAndGiveNoClip) {
    // The file begins with the right tag but holds no usable chunks, so it is found and then fails
    // to decode. That gives a different message from a missing file.
    std::ofstream(dir.Path() / "broken.wav") << "RIFF....WAVEnot really";
    struct Case {
        const char* name;
        const char* fragment;
    };
    for (const Case c : {Case{"no_such_clip", "not found"}, Case{"broken", "cannot be read"},
                         Case{"../secret", "not a clip name"}, Case{"/etc/passwd", "not a clip name"}}) {
        log->Clear();
        EXPECT_FALSE(AudioClip::Load(c.name)) << c.name;
        // The repeated call must fail again without logging. The failure is remembered, so a sound
        // requested every frame does not flood the log.
        EXPECT_FALSE(AudioClip::Load(c.name)) << c.name;
        ASSERT_EQ(log->Lines().size(), 1u) << c.name;
        EXPECT_EQ(log->Lines()[0].level, LogLevel::Error);
        EXPECT_NE(log->Lines()[0].text.find(c.fragment), std::string::npos) << log->Lines()[0].text;
        EXPECT_NE(log->Lines()[0].text.find(c.name), std::string::npos) << log->Lines()[0].text;
    }
}

TEST_F(AudioClipLibraryTest, ClipsMadeInCodeAreFoundByName) {
    // This first failure is needed: it puts "tone" among the remembered failures that Add then has
    // to replace.
    EXPECT_FALSE(AudioClip::Load("tone"));
    AudioClipLibrary::Add(std::make_shared<AudioClip>("tone", 8000, 1, std::vector<std::int16_t>(80, 100)));
    ASSERT_TRUE(AudioClip::Load("tone")) << "an added clip replaces a remembered failure";
    // 80 frames at 8000 per second last 0.01 s.
    EXPECT_DOUBLE_EQ(AudioClip::Load("tone")->Length(), 0.01);
}

} // namespace
