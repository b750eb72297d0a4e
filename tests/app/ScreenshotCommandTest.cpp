// `giants --screenshot` and `giants --stats` end to end: each case runs the
// built executable with a private data directory. The screenshot cases draw
// under an Xvfb this test starts (unless a display is set already).

#include "tests/support/ChildProcess.h"
#include "tests/support/TestWorld.h"
#include "tests/support/XvfbDisplay.h"

#include <stb/stb_image.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>

using testing_support::TempDir;

namespace {

struct PngSize {
    bool ok = false;
    std::uint32_t width = 0, height = 0;
};

/// The size a PNG file's header gives (its signature and IHDR chunk checked).
PngSize ReadPngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {};
    auto be32 = [&](size_t at) {
        std::uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {true, be32(16), be32(20)};
}

class ScreenshotCommandTest : public ::testing::Test {
protected:
    testing_support::ChildRun Giants(std::vector<std::string> args, bool withDisplay) const {
        args.insert(args.begin(), {"--data-dir", data.Str()});
        testing_support::ChildOptions options;
        options.set = {{"HOME", (home.Path() / "home").string()},
                       {"XDG_DATA_HOME", (home.Path() / "xdg").string()},
                       {"SDL_AUDIODRIVER", "dummy"}};
        options.unset = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        // A windowed run ends by unloading Mesa's driver and leaves libdbus's buffer behind: third-party
        // leaks LeakSanitizer would report on every screenshot. Our own code's leaks are checked by the
        // in-process UI tests; here the sanitizers still stop at any memory error.
        if (withDisplay) options.set["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
        if (withDisplay)
            options.set["DISPLAY"] = testing_support::EnsureXDisplay();
        else
            options.unset.push_back("DISPLAY");
        return testing_support::RunChild(GIANTS_EXE, args, scratch.Path(), options);
    }

    TempDir data, home, scratch;
};

TEST_F(ScreenshotCommandTest, WritesAPngOfTheAskedSize) {
    if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
    struct Case {
        const char* size;
        std::uint32_t w, h;
    };
    for (const Case c : {Case{"320x480", 320, 480}, Case{"1280x720", 1280, 720}}) {
        const auto file = scratch.Path() / (std::string("shot-") + c.size + ".png");
        const auto run = Giants({"--screenshot", file.string(), "--at", "0.5", "--size", c.size}, true);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find("giants: screenshot " + file.string() + " (" + std::to_string(c.w) + " x " +
                               std::to_string(c.h) + ", game time 0.5"),
                  std::string::npos)
            << run.err;
        const PngSize png = ReadPngSize(file);
        ASSERT_TRUE(png.ok) << file;
        EXPECT_EQ(png.width, c.w);
        EXPECT_EQ(png.height, c.h);
    }
}

TEST_F(ScreenshotCommandTest, DefaultSizeIsThePortraitWindow) {
    if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
    const auto file = scratch.Path() / "default.png";
    const auto run = Giants({"--screenshot", file.string()}, true);
    ASSERT_EQ(run.code, 0) << run.err;
    const PngSize png = ReadPngSize(file);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 540u);
    EXPECT_EQ(png.height, 960u);
}

// A scripted run would end 10 game seconds after its last action; a screenshot waits for its time.
TEST_F(ScreenshotCommandTest, AScriptedShotIsTakenAfterTheScriptsTail) {
    if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
    const auto script = scratch.Path() / "walk.txt";
    std::ofstream(script) << "0.1 key W\n";
    const auto file = scratch.Path() / "late-in-script.png";
    const auto run = Giants(
        {"--screenshot", file.string(), "--at", "12", "--size", "64x64", "--script", script.string()}, true);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(ReadPngSize(file).ok);
}

TEST_F(ScreenshotCommandTest, AFileThatCannotBeWrittenIsOneErrorAndExitCode1) {
    if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
    const std::string file = "/proc/no-such-dir/shot.png";
    const auto run = Giants({"--screenshot", file, "--size", "64x64"}, true);
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find("screenshot " + file + ": cannot be written"), std::string::npos) << run.err;
}

TEST_F(ScreenshotCommandTest, WithoutADisplaySaysHowToRunUnderXvfb) {
    const auto file = scratch.Path() / "none.png";
    const auto run = Giants({"--screenshot", file.string()}, false);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("xvfb-run"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ScreenshotCommandTest, AShotDueAfterTheRunEndsIsAnError) {
    if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
    const auto file = scratch.Path() / "late.png";
    const auto run = Giants({"--screenshot", file.string(), "--at", "5", "--quit-after", "0.2"}, true);
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find("before the screenshot was due"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ScreenshotCommandTest, BadOptionsAreRefusedBeforeAnythingRuns) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--screenshot", "x.png", "--size", "wide"}, "--size needs WIDTHxHEIGHT"},
        {{"--screenshot", "x.png", "--size", "640x"}, "--size needs WIDTHxHEIGHT"},
        {{"--screenshot", "x.png", "--size", "0x100"}, "--size needs WIDTHxHEIGHT"},
        {{"--screenshot", "x.png", "--size", "640x480x2"}, "--size needs WIDTHxHEIGHT"},
        {{"--screenshot", "x.png", "--at", "-1"}, "--at needs a number"},
        {{"--screenshot", "x.png", "--at", "soon"}, "--at needs a number"},
        {{"--size", "640x480"}, "go with --screenshot"},
        {{"--screenshot", "x.png", "--headless"}, "cannot run --headless"},
        {{"--screenshot="}, "--screenshot needs a file name"},
    };
    for (const Case& c : cases) {
        const auto run = Giants(c.args, false);
        EXPECT_EQ(run.code, 2) << c.args.back();
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args.back() << ": " << run.err;
    }
}

TEST_F(ScreenshotCommandTest, StatsPrintTheFrameTimeSplitAtExit) {
    const auto run = Giants({"--headless", "--quit-after", "1", "--stats"}, false);
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* part :
         {"frame time over", "median", "p99", "logic", "physics", "navigation", "rendering", "total"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " in:\n" << run.out;
}

/// A decoded screenshot: RGB rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
    const unsigned char* At(int x, int y) const {
        return pixels.get() +
               (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    }
    /// How many pixels of the box (x0, y0)-(x1, y1), top-left origin, pass `test`.
    template <class Test>
    int Count(int x0, int y0, int x1, int y1, Test test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = At(x, y);
                if (test(p[0], p[1], p[2])) ++n;
            }
        return n;
    }
};

Picture Load(const std::filesystem::path& file) {
    Picture p;
    int channels = 0;
    p.pixels.reset(stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 3));
    return p;
}

bool Green(int r, int g, int b) {
    return g > 120 && g > r + 40 && g > b + 40;
}
bool NearWhite(int r, int g, int b) {
    return r > 215 && g > 215 && b > 215;
}

// The start screen as a person sees it: the green START control and the
// "LEVEL 1" line where the layout puts them, in portrait and in landscape
// (the canvas scales to fit; the controls keep their anchors).
TEST_F(ScreenshotCommandTest, TheStartScreenShowsItsControlAndLevelWhereTheLayoutPutsThem) {
    if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
    struct Case {
        const char* size;
        int startX, startY; // the START control's centre, pixels from the top-left
        int levelY;         // the middle of the "LEVEL 1" line
        int halfButton;     // half the control's width in pixels
    };
    // 540 x 960: one canvas unit is half a pixel. 1280 x 720: 0.375 pixels,
    // and the canvas is wider than the reference: centred controls stay centred.
    const Case cases[] = {{"540x960", 270, 750, 260, 155}, {"1280x720", 640, 562, 195, 116}};
    for (const Case& c : cases) {
        const auto file = scratch.Path() / (std::string("start-") + c.size + ".png");
        const auto run = Giants({"--screenshot", file.string(), "--at", "3", "--size", c.size}, true);
        ASSERT_EQ(run.code, 0) << run.err;
        const Picture p = Load(file);
        ASSERT_TRUE(p.pixels) << file;
        // The control's body is green left and right of its label, and not above it.
        const int arm = c.halfButton * 2 / 3;
        EXPECT_GT(p.Count(c.startX - arm - 8, c.startY - 8, c.startX - arm + 8, c.startY + 8, Green), 200)
            << c.size;
        EXPECT_GT(p.Count(c.startX + arm - 8, c.startY - 8, c.startX + arm + 8, c.startY + 8, Green), 200)
            << c.size;
        const int above = c.startY - 4 * c.halfButton / 3;
        EXPECT_EQ(p.Count(c.startX - 8, above - 8, c.startX + 8, above + 8, Green), 0) << c.size;
        // The level line is light text: many light pixels in its band, none two bands lower.
        const int band = p.height / 40;
        EXPECT_GT(p.Count(c.startX - 120, c.levelY - band, c.startX + 120, c.levelY + band, NearWhite), 150)
            << c.size;
        EXPECT_LT(
            p.Count(c.startX - 120, c.levelY + 3 * band, c.startX + 120, c.levelY + 5 * band, NearWhite), 20)
            << c.size;
    }
}

// Without --at the picture was the boot scene's first frame: one flat colour.
// Now it is the game scene once its opening fade from black is over.
TEST_F(ScreenshotCommandTest, WithoutAtTheShotIsTheGameSceneOnceItHasFadedIn) {
    if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
    const auto file = scratch.Path() / "default-start.png";
    const auto run = Giants({"--screenshot", file.string()}, true);
    ASSERT_EQ(run.code, 0) << run.err;
    const Picture p = Load(file);
    ASSERT_TRUE(p.pixels) << file;
    // The START control (540 x 960: its centre at 270, 750) is bright green on both sides of its label.
    EXPECT_GT(p.Count(270 - 110, 742, 270 - 94, 758, Green), 200);
    EXPECT_GT(p.Count(270 + 94, 742, 270 + 110, 758, Green), 200);
    // The boot scene's wait is over: the game time is past it.
    const auto at = run.err.find("game time ");
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_GT(std::stod(run.err.substr(at + 10)), 1.0) << run.err;
}

// Paused by a script's Escape, the game is pictured at the script's time (a
// pause runs on in frame time), with the pause screen over the start screen.
TEST_F(ScreenshotCommandTest, APausedGameIsPicturedAtItsTimeWithThePauseScreen) {
    if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
    const auto script = scratch.Path() / "pause.txt";
    std::ofstream(script) << "3 key Escape\n";
    const auto file = scratch.Path() / "paused.png";
    const auto started = std::chrono::steady_clock::now();
    const auto run = Giants({"--screenshot", file.string(), "--at", "4", "--script", script.string()}, true);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30))
        << "not the stuck clock's minute";
    EXPECT_EQ(run.err.find("stands still"), std::string::npos) << run.err;
    const Picture p = Load(file);
    ASSERT_TRUE(p.pixels) << file;
    // "PAUSED" in light letters on the plate in the middle (540 x 960: its title line at about y 457)...
    EXPECT_GT(p.Count(170, 440, 370, 475, NearWhite), 150);
    // ...and the start screen dimmed under it: the START control is no longer bright green.
    EXPECT_EQ(p.Count(270 - 110, 742, 270 - 94, 758, Green), 0);
}

// The debug console's immediate-mode pass is in the picture too: its open
// button, a dark plate with light letters, in the top-right corner under the
// HUD's top row (540 x 960: x 443-518, y 99-136), over the bright sand.
TEST_F(ScreenshotCommandTest, TheDebugConsoleIsInThePicture) {
    if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
    const auto file = scratch.Path() / "debug.png";
    const auto run = Giants({"--debug", "--screenshot", file.string(), "--at", "3"}, true);
    ASSERT_EQ(run.code, 0) << run.err;
    const Picture p = Load(file);
    ASSERT_TRUE(p.pixels) << file;
    auto dark = [](int r, int g, int b) { return r < 90 && g < 90 && b < 110; };
    const int plate = p.Count(446, 102, 515, 133, dark);
    EXPECT_GT(plate, 69 * 31 * 2 / 3) << "the button's plate";
    EXPECT_GT(p.Count(446, 102, 515, 133, NearWhite), 10) << "its label";
    EXPECT_LT(p.Count(380, 102, 430, 133, dark), 50) << "the sand beside it";
}

} // namespace
