// giants-synth: writes the game's sound clips as 16-bit PCM mono WAV files.
//
//   giants-synth OUTDIR        writes every clip into OUTDIR (created if needed)
//   giants-synth --list        prints the clip names
//
// Every sound is computed here from oscillators, noise and envelopes, with a
// fixed noise seed, so a build always makes the same bytes. The music tracks
// are seamless loops: every note ends inside its bar.

#include "platform/audio/AudioClip.h"
#include "platform/audio/WavFile.h"
#include "tools/ToolArgs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Renders short sound effects and two looping music tracks sample by sample and saves each as a
// WAV file. A clip function first fixes its length with Silence, then layers tones, noise bursts
// and thumps, which add into the same buffer of doubles and drop whatever falls past its end.
// Layers may sum beyond 1.0, because levels are only settled when WriteWav scales the finished
// buffer by its peak. The kSounds table ties clip names to these functions, and main walks it
// either to list the names or to render and write the files.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

// Rounds to the nearest sample instead of truncating, so a product that lands just under a whole
// number does not lose one. Eight bars at 124 bpm last about 15.48387 s, which gives 341419
// samples.
Buffer Silence(double seconds) {
    return Buffer(static_cast<size_t>(seconds * kRate + 0.5), 0.0);
}

// A small deterministic noise source (xorshift), one per sound so clips do not depend on each other.
class Noise {
public:
    // Xorshift can never leave state 0, so a zero seed is replaced by 1; otherwise Next would
    // return -1 forever.
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
    // Advances the state, then maps it from 1..4294967295 to a value just above -1 up to and
    // including 1. Each call changes what later calls return, so adding or reordering draws
    // changes the rest of that clip's noise.
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return (state_ / 4294967295.0) * 2.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

// Equal temperament around note 69 at 440 Hz: 12 steps double the frequency, so 57 gives 220 Hz
// and 81 gives 880 Hz.
double NoteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Phase is counted in cycles, not radians, and only its fractional part matters, so callers can
// let it grow. Square and saw are held to 0.6 and 0.7, while sine and triangle reach 1. Any
// unrecognised name falls through to the triangle.
double Osc(const std::string& wave, double phase) {
    const double p = phase - std::floor(phase);
    if (wave == "sine") return std::sin(2 * kPi * p);
    if (wave == "square") return p < 0.5 ? 0.6 : -0.6;
    if (wave == "saw") return (2 * p - 1) * 0.7;
    return (p < 0.5 ? 4 * p - 1 : 3 - 4 * p); // triangle
}

// Adds a tone at `start` seconds: attack / release envelope, optional pitch glide.
void Tone(Buffer& out, double start, double length, double hz, double gain, const std::string& wave,
          double attack = 0.01, double release = 0.05, double hzEnd = -1) {
    // Start must not be negative, since it is converted to an unsigned index.
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    double phase = 0;
    for (size_t i = 0; i < n && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double env = 1.0;
        if (t < attack) env = t / attack;
        // The release replaces the attack value instead of multiplying it, so where the two
        // overlap in a very short note the release wins. It reaches zero at the note's end, which
        // avoids a click.
        if (t > length - release) env = std::max(0.0, (length - t) / release);
        const double f = hzEnd > 0 ? hz + (hzEnd - hz) * (t / length) : hz;
        // Phase is accumulated from the current frequency rather than computed as f * t, so a
        // glide bends the pitch without jumps in the waveform. A hzEnd of zero or less means a
        // steady pitch.
        phase += f / kRate;
        out[first + i] += gain * env * Osc(wave, phase);
    }
}

// Adds filtered noise with an exponential decay. `cutoff` 0..1: one-pole low-pass amount.
void NoiseBurst(Buffer& out, double start, double length, double gain, double decay, double cutoff,
                Noise& noise, double attack = 0.002) {
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    double lp = 0;
    for (size_t i = 0; i < n && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double env = std::exp(-t * decay);
        if (t < attack) env *= t / attack;
        const double tail = std::min(1.0, (length - t) / 0.01); // no click at the end
        // Moves lp a fraction of the way towards each new noise value. A cutoff of 1 passes the
        // noise unchanged; smaller values sound duller and also quieter, so a low cutoff often
        // needs more gain.
        lp += cutoff * (noise.Next() - lp);
        out[first + i] += gain * env * tail * lp;
    }
}

// A drum-like thump: a sine falling in pitch with a fast decay.
void Thump(Buffer& out, double start, double length, double hzFrom, double hzTo, double gain, double decay) {
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    double phase = 0;
    for (size_t i = 0; i < n && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch drops at a fixed rate, whatever the length. From 120 to 45 Hz it is already
        // near 48.7 Hz after 0.1 s, because exp(-3) is about 0.05.
        const double f = hzTo + (hzFrom - hzTo) * std::exp(-t * 30);
        phase += f / kRate;
        const double tail = std::min(1.0, (length - t) / 0.01);
        // The sine starts close to zero, so unlike the noise burst this needs no attack ramp.
        out[first + i] += gain * std::exp(-t * decay) * tail * std::sin(2 * kPi * phase);
    }
}

// A looping track: chords per bar (root midi notes), an arpeggio and drums.
Buffer Track(double bpm, const std::vector<int>& roots, bool major, const std::vector<int>& melody,
             std::uint32_t seed) {
    const double beat = 60.0 / bpm;
    const double bar = beat * 4;
    Buffer out = Silence(bar * roots.size());
    Noise noise(seed);
    // One third is used for every bar, so the flag sets the colour of the whole track. With major
    // false, root 57 gives the chord 57, 60, 64.
    const int third = major ? 4 : 3;
    for (size_t b = 0; b < roots.size(); ++b) {
        // Bars are placed by multiplication, not by adding up sample counts, so rounding does not
        // build up along the track.
        const double t0 = b * bar;
        const int r = roots[b];
        Tone(out, t0, bar - 0.02, NoteHz(r - 12), 0.22, "triangle", 0.02, 0.2); // bass
        Tone(out, t0, bar - 0.02, NoteHz(r + third), 0.05, "sine", 0.3, 0.4);   // pad
        Tone(out, t0, bar - 0.02, NoteHz(r + 7), 0.05, "sine", 0.3, 0.4);
        const int arp[4] = {r, r + third, r + 7, r + 12};
        // Eight half-beat notes run through the four chord notes twice, an octave up: root 57 in
        // minor plays 69, 72, 76, 81. The 0.01 s gap keeps the last one inside the bar.
        for (int s = 0; s < 8; ++s)
            Tone(out, t0 + s * beat / 2, beat / 2 - 0.01, NoteHz(arp[s % 4] + 12), 0.07, "square", 0.005,
                 0.08);
        // Thumps fall on beats 0 and 2, noise hits on 1 and 3, and a short tick halfway through
        // each beat. All the noise comes from one generator, so this order is part of the track's
        // output.
        for (int k = 0; k < 4; ++k) {
            if (k % 2 == 0)
                Thump(out, t0 + k * beat, 0.3, 120, 45, 0.45, 9);
            else
                NoiseBurst(out, t0 + k * beat, 0.18, 0.25, 22, 0.6, noise);
            NoiseBurst(out, t0 + k * beat + beat / 2, 0.05, 0.08, 60, 0.9, noise); // hat
        }
    }
    // Melody: one note per beat, 0 = rest.
    for (size_t i = 0; i < melody.size() && (i + 1) * beat <= out.size() / double(kRate); ++i)
        if (melody[i]) Tone(out, i * beat, beat * 0.9, NoteHz(melody[i]), 0.12, "triangle", 0.01, 0.1);
    return out;
}

Buffer GameBgm() {
    // A minor: Am F C G, twice; a driving 124 bpm.
    const std::vector<int> roots = {57, 53, 60, 55, 57, 53, 60, 55};
    // 32 entries, four for each of the eight roots; keep the two lists in step when editing
    // either.
    const std::vector<int> melody = {69, 0,  72, 71, 69, 0, 65, 67, 64, 0,  67, 69, 67, 0, 62, 0,
                                     69, 72, 76, 74, 72, 0, 69, 0,  67, 69, 72, 71, 67, 0, 0,  0};
    return Track(124, roots, false, melody, 11);
}

Buffer HappyBgm() {
    // C major: C G Am F; a bright 132 bpm.
    const std::vector<int> roots = {60, 55, 57, 53, 60, 55, 57, 53};
    const std::vector<int> melody = {72, 76, 79, 76, 74, 71, 74, 79, 76, 72, 69, 72, 77, 76, 74, 0,
                                     72, 76, 79, 84, 83, 79, 74, 0,  76, 72, 69, 76, 77, 74, 72, 0};
    return Track(132, roots, true, melody, 12);
}

Buffer Winner() {
    Buffer out = Silence(2.2);
    const int notes[] = {72, 76, 79, 84};
    // The rising notes start every 0.15 s but last 0.3 s, so neighbours overlap; the last is still
    // sounding when the held chord enters at 0.6 s.
    for (int i = 0; i < 4; ++i)
        Tone(out, i * 0.15, 0.3, NoteHz(notes[i]), 0.3, "square", 0.005, 0.1);
    for (int n : {72, 76, 79, 84})
        Tone(out, 0.6, 1.5, NoteHz(n), 0.15, "triangle", 0.01, 0.8);
    return out;
}

Buffer Lose() {
    Buffer out = Silence(2.4);
    const int notes[] = {67, 66, 65, 64};
    for (int i = 0; i < 4; ++i) {
        // The last note is held for 1.2 s from 1.2 s, exactly filling the buffer, and sags by 6
        // percent, from about 329.6 to 309.9 Hz.
        const double len = i == 3 ? 1.2 : 0.4;
        Tone(out, i * 0.4, len, NoteHz(notes[i]), 0.3, "saw", 0.01, 0.2,
             i == 3 ? NoteHz(notes[i]) * 0.94 : -1);
    }
    return out;
}

Buffer Shock() {
    Buffer out = Silence(0.9);
    Noise noise(21);
    Thump(out, 0, 0.9, 160, 35, 0.8, 5);
    NoiseBurst(out, 0, 0.6, 0.5, 9, 0.3, noise);
    return out;
}

Buffer Shot() {
    Buffer out = Silence(0.3);
    Noise noise(31);
    NoiseBurst(out, 0, 0.3, 0.9, 25, 0.7, noise, 0.001);
    Thump(out, 0, 0.2, 220, 60, 0.6, 25);
    return out;
}

Buffer Hit() {
    Buffer out = Silence(0.16);
    Noise noise(41);
    NoiseBurst(out, 0, 0.16, 0.7, 35, 0.45, noise, 0.001);
    Thump(out, 0, 0.12, 400, 150, 0.4, 40);
    return out;
}

Buffer Explosion() {
    Buffer out = Silence(1.6);
    Noise noise(51);
    // Two noise layers: a long, heavily filtered rumble under a brighter crack that is over after
    // 0.4 s.
    NoiseBurst(out, 0, 1.6, 1.0, 3.2, 0.12, noise, 0.005);
    NoiseBurst(out, 0, 0.4, 0.5, 12, 0.5, noise, 0.001);
    Thump(out, 0, 0.8, 90, 30, 0.7, 4);
    return out;
}

Buffer Footstep() {
    Buffer out = Silence(0.12);
    Noise noise(61);
    NoiseBurst(out, 0, 0.12, 0.5, 45, 0.25, noise);
    Thump(out, 0, 0.1, 140, 70, 0.4, 40);
    return out;
}

Buffer Click() {
    Buffer out = Silence(0.06);
    Tone(out, 0, 0.03, 1800, 0.4, "square", 0.001, 0.02);
    Tone(out, 0.03, 0.03, 1200, 0.25, "square", 0.001, 0.02);
    return out;
}

Buffer Stomp() {
    Buffer out = Silence(0.7);
    Noise noise(71);
    Thump(out, 0, 0.7, 80, 28, 0.9, 6);
    NoiseBurst(out, 0, 0.5, 0.35, 10, 0.1, noise);
    return out;
}

Buffer Roar() {
    Buffer out = Silence(1.6);
    Noise noise(81);
    // A growl: a low sawtooth with a wobbling pitch, plus breath noise.
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Fades in over 0.15 s and out over the last 0.5 s. The 1.6 must match the buffer length,
        // since a longer buffer would drive this factor negative.
        const double env = std::min(1.0, t / 0.15) * std::min(1.0, (1.6 - t) / 0.5);
        // The pitch swings 25 Hz either way seven times a second while its centre climbs from 85
        // to 133 Hz over the clip.
        const double f = 85 + 25 * std::sin(2 * kPi * 7 * t) + 30 * t;
        phase += f / kRate;
        out[i] += 0.45 * env * Osc("saw", phase);
    }
    NoiseBurst(out, 0, 1.6, 0.3, 1.2, 0.2, noise, 0.1);
    return out;
}

Buffer Collapse() {
    Buffer out = Silence(2.2);
    Noise noise(91);
    NoiseBurst(out, 0, 2.2, 0.8, 1.6, 0.08, noise, 0.05);
    // The last burst starts at 1.78 s and ends at 1.9 s, within the clip. The shared generator
    // makes each one different.
    for (int i = 0; i < 9; ++i)
        NoiseBurst(out, 0.1 + i * 0.21, 0.12, 0.4, 30, 0.5, noise, 0.001); // debris
    Thump(out, 0, 1.0, 70, 25, 0.7, 3);
    return out;
}

Buffer Coin() {
    Buffer out = Silence(0.35);
    Tone(out, 0, 0.08, NoteHz(88), 0.3, "square", 0.002, 0.02);
    // Starts exactly where the first note ends and runs to the end of the buffer, stepping up from
    // about 1319 to 1976 Hz.
    Tone(out, 0.08, 0.27, NoteHz(95), 0.3, "square", 0.002, 0.2);
    return out;
}

Buffer GunPickup() {
    Buffer out = Silence(0.32);
    Noise noise(101);
    NoiseBurst(out, 0, 0.06, 0.6, 60, 0.8, noise, 0.001);
    Thump(out, 0, 0.06, 900, 500, 0.3, 60);
    NoiseBurst(out, 0.16, 0.08, 0.7, 50, 0.8, noise, 0.001);
    Thump(out, 0.16, 0.08, 700, 300, 0.35, 50);
    return out;
}

// A file stem and the function that renders it; a new clip needs an entry in the table below to be
// listed or written.
struct Sound {
    const char* name;
    Buffer (*make)();
};

const Sound kSounds[] = {
    {"game_bgm", GameBgm},  {"happy_bgm", HappyBgm},  {"winner", Winner},
    {"lose", Lose},         {"shock", Shock},         {"shot", Shot},
    {"hit", Hit},           {"explosion", Explosion}, {"footstep", Footstep},
    {"click", Click},       {"stomp", Stomp},         {"roar", Roar},
    {"collapse", Collapse}, {"coin", Coin},           {"gun_pickup", GunPickup},
};

// Peak-normalises to 0.89 of full scale and writes a canonical 44-byte-header WAV.
bool WriteWav(const std::filesystem::path& path, const Buffer& samples) {
    double peak = 0;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    // Gains inside a clip therefore only set the balance between its layers, not its final
    // loudness. A peak of 1.3 gives a scale of about 0.685 and a top sample of 29163. An all-zero
    // buffer takes scale 0, avoiding a division by zero.
    const double scale = peak > 0 ? 0.89 / peak : 0.0;
    std::vector<std::int16_t> pcm;
    pcm.reserve(samples.size());
    for (double v : samples)
        pcm.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v * scale, -1.0, 1.0) * 32767.0)));
    const std::vector<std::uint8_t> b =
        platform::WavFile::Encode(platform::AudioClip(path.stem().string(), kRate, 1, std::move(pcm)));
    // Kept beside the target so the rename stays within one folder.
    const std::filesystem::path tmp = path.string() + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // The close is tested first so the file is closed even after a short write, and its result
    // counts because buffered data may only fail when flushed here.
    if (std::fclose(f) != 0 || !ok) return false;
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec); // whole files only, even if the build is interrupted
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    const tools::ToolArgs args = tools::ReadToolArgs(argc, argv, "giants-synth");
    switch (args.action) {
    case tools::ToolArgs::Action::UsageError:
        return 2;
    case tools::ToolArgs::Action::Help:
        std::fputs("usage: giants-synth OUTDIR | --list | --help\n\n"
                   "Computes the game's sound clips into OUTDIR (made if missing), NAME.wav for\n"
                   "each clip. --list prints the clips' names and writes nothing. A folder whose\n"
                   "name starts with \"-\" is written ./-NAME.\n",
                   stdout);
        return 0;
    case tools::ToolArgs::Action::List:
        for (const auto& s : kSounds)
            std::printf("%s\n", s.name);
        return 0;
    case tools::ToolArgs::Action::Write:
        break;
    }
    const std::filesystem::path dir = args.outDir;
    std::error_code ec;
    // A folder that already exists is not an error, so the tool can be run again over its earlier
    // output.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "giants-synth: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    for (const auto& s : kSounds) {
        const auto path = dir / (std::string(s.name) + ".wav");
        // Clips are rendered one at a time, and the first failure ends the run with status 1;
        // clips written before it stay in place.
        if (!WriteWav(path, s.make())) {
            std::fprintf(stderr, "giants-synth: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
