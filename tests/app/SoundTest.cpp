// Sound checked where it is heard: the game plays its first level (the
// autoplay, seed 1) in a window under Xvfb with SDL's file-writing audio
// driver, and the file it wrote is read back. The run report says at which
// frame of the device's output each voice started (the mixer's own count);
// every shot must be heard there within 50 ms, and the victory music after
// the win.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestWorld.h"
#include "tests/support/XvfbDisplay.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using testing_support::TempDir;

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::int64_t kWindow = kRate * 50 / 1000; // 50 ms of frames
/// A shot's crack reaches a quarter of full scale; the music, kept quiet, never does.
constexpr int kLoud = 8192;
/// Sound rather than silence: the mixer writes exact zeros where nothing plays.
constexpr int kSilence = 16;
/// The quiet music's own level (about -50 dB and up).
constexpr int kAudible = 100;

/// The device's output as SDL's disk driver wrote it: 16-bit stereo frames.
struct Output {
    std::vector<std::int16_t> samples;
    std::int64_t Frames() const { return static_cast<std::int64_t>(samples.size()) / kChannels; }
    /// The largest magnitude of any sample in frames [from, to).
    int Peak(std::int64_t from, std::int64_t to) const {
        from = std::clamp<std::int64_t>(from, 0, Frames());
        to = std::clamp<std::int64_t>(to, from, Frames());
        int peak = 0;
        for (std::int64_t i = from * kChannels; i < to * kChannels; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[static_cast<size_t>(i)])));
        return peak;
    }
};

struct Start {
    std::string clip;
    std::int64_t frame = 0;
    double length = 0.0;
};

testing_support::ChildRun Giants(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                                 const std::map<std::string, std::string>& env = {}) {
    testing_support::ChildOptions options;
    options.set = env;
    options.set["HOME"] = (scratch / "home").string();
    options.set["XDG_DATA_HOME"] = (scratch / "xdg").string();
    options.set["DISPLAY"] = testing_support::EnsureXDisplay();
    // Mesa's driver leaves its blocks behind when a window closes (see ScreenshotCommandTest).
    options.set["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
    options.unset = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "GIANTS_AUDIO"};
    return testing_support::RunChild(GIANTS_EXE, args, scratch, options);
}

TEST(SoundTest, EveryShotAndTheVictoryMusicAreInTheDevicesOutput) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The device's output is written in real time while a sanitized game runs several times
    // slower than its clock, so where a sound lands in the file says nothing there.
    GTEST_SKIP() << "runs in the plain builds only";
#endif
    if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
    TempDir data, scratch;
    const auto raw = scratch.Path() / "output.raw";
    const auto report = scratch.Path() / "report.json";
    // A small window (the picture is not what is checked) and quiet music under the effects.
    for (const std::vector<std::string>& set :
         {std::vector<std::string>{"WindowPlacement", "0 0 270 480", "--string"},
          std::vector<std::string>{"MusicVolume", "0.05", "--float"}}) {
        std::vector<std::string> args{"--data-dir", data.Str(), "settings", "set"};
        args.insert(args.end(), set.begin(), set.end());
        const auto run = Giants(args, scratch.Path());
        ASSERT_EQ(run.code, 0) << run.err;
    }
    const auto run =
        Giants({"--data-dir", data.Str(), "--autoplay", "--seed", "1", "--quit-after", "36", "--report",
                report.string()},
               scratch.Path(), {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", raw.string()}});
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_NE(run.err.find("audio: playing on the disk audio driver"), std::string::npos) << run.err;

    // The run goes on after the win (the autoplay takes the next level), so the
    // win is read from its sounds and the log, and the report's shot count is the
    // level's in play at the end: the shots after the last start of the game music.
    ASSERT_NE(run.err.find("游戏胜利"), std::string::npos) << "the autoplay wins level 1";
    const nlohmann::json r = nlohmann::json::parse(testing_support::ReadAll(report));
    const nlohmann::json& audio = r["audio"];
    ASSERT_EQ(audio["backend"], "mixer");
    ASSERT_EQ(audio["output"], (nlohmann::json{{"rate", kRate}, {"channels", kChannels}, {"bits", 16}}));
    std::vector<Start> shots, starts;
    int shotsThisLevel = 0;
    for (const auto& s : audio["starts"]) {
        starts.push_back(
            {s["clip"].get<std::string>(), s["frame"].get<std::int64_t>(), s["length"].get<double>()});
        if (starts.back().clip == "game_bgm") shotsThisLevel = 0;
        if (starts.back().clip != "shot") continue;
        shots.push_back(starts.back());
        ++shotsThisLevel;
    }
    auto find = [&](const std::string& clip) {
        return std::find_if(starts.begin(), starts.end(), [&](const Start& s) { return s.clip == clip; });
    };
    EXPECT_EQ(shotsThisLevel, r["player"]["shots"].get<int>()) << "a sound for every shot fired";
    ASSERT_GE(shots.size(), 20u);

    Output out;
    const std::string bytes = testing_support::ReadAll(raw);
    out.samples.resize(bytes.size() / sizeof(std::int16_t));
    std::memcpy(out.samples.data(), bytes.data(), out.samples.size() * sizeof(std::int16_t));

    // The check is not empty: before the first shot, with only the quiet music, nothing is that loud.
    const auto bgm = find("game_bgm");
    ASSERT_NE(bgm, starts.end());
    EXPECT_GE(out.Peak(bgm->frame, bgm->frame + kRate), kAudible) << "the game's music plays, quietly";
    // Up to the first effect after the music began (a shot, or a giant's stomp on the town).
    std::int64_t firstEffect = shots.front().frame;
    for (const Start& s : starts)
        if (s.frame > bgm->frame && s.clip != "game_bgm" && s.clip != "click")
            firstEffect = std::min(firstEffect, s.frame);
    ASSERT_GT(firstEffect, bgm->frame + kRate / 10);
    EXPECT_LT(out.Peak(bgm->frame + kRate / 10, firstEffect), kLoud) << "the music alone is not loud";

    for (const Start& shot : shots) {
        if (shot.frame + kWindow > out.Frames()) {
            // The device closes as the run ends: only a shot of its last half second may fall off the end.
            EXPECT_GT(shot.frame, out.Frames() - kRate / 2)
                << "the output stops before the shot at " << shot.frame;
            continue;
        }
        EXPECT_GE(out.Peak(shot.frame, shot.frame + kWindow), kLoud)
            << "the shot fired at output frame " << shot.frame << " is not heard within 50 ms";
    }

    // The victory: its music starts (with the winner's jingle over it) and goes on after the jingle.
    const auto victory = find("happy_bgm");
    const auto jingle = find("winner");
    ASSERT_NE(victory, starts.end());
    ASSERT_NE(jingle, starts.end());
    EXPECT_GT(out.Peak(victory->frame, victory->frame + kWindow), kSilence) << "the victory music is heard";
    const std::int64_t jingleEnd =
        jingle->frame + static_cast<std::int64_t>(jingle->length * kRate) + kRate / 10;
    ASSERT_LE(jingleEnd + kRate / 2, out.Frames()) << "the run goes on past the jingle";
    EXPECT_GE(out.Peak(jingleEnd, jingleEnd + kRate / 2), kAudible) << "the victory music goes on by itself";
    EXPECT_GT(out.Peak(jingle->frame, jingle->frame + kRate), out.Peak(jingleEnd, jingleEnd + kRate / 2))
        << "the jingle over the quiet music";
}

} // namespace
