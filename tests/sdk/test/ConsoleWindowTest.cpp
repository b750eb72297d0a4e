// The debug console drawn for real in a window (an Xvfb of the test's own
// when there is no display), in the UI's CJK font: the font atlas holds every
// character of its texts, every label fits its button at the sizes a tester
// meets, and a resize moves the console with the window.

#include "platform/animation/AnimationSystem.h"
#include "platform/app/AppWindow.h"
#include "platform/app/ScriptControls.h"
#include "platform/core/Paths.h"
#include "platform/input/InputSystem.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/UISystem.h"
#include "sdk/binding/SDKBinding.h"
#include "sdk/core/UFThreadLoom.h"
#include "sdk/test/ConsoleGui.h"
#include "sdk/test/TestSDK.h"
#include "tests/support/TestWorld.h"
#include "tests/support/XvfbDisplay.h"

#include <SDL.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <array>
#include <chrono>
#include <thread>

using namespace platform;

namespace {

/// The code points of a UTF-8 text.
std::vector<unsigned> CodePoints(const std::string& text) {
    std::vector<unsigned> out;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        if (n <= 0) break;
        out.push_back(c);
        p += n;
    }
    return out;
}

// Opening a real window loads Mesa's driver, which leaves its own blocks
// behind on close (see AppWindowTest): the leak check is off while it is open.
class ConsoleWindowTest : public testing_support::WorldTest {
protected:
    ConsoleWindowTest() : savedAssets(Paths::AssetsDir()) {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~ConsoleWindowTest() override {
        window.reset();
        world.reset();
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        TestSDK::ResetForTesting();
        ScriptControls::Clear();
        SettingsStore::SetCurrent(nullptr);
        Paths::SetAssetsDir(savedAssets);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    void SetUp() override {
        if (testing_support::EnsureXDisplay().empty()) GTEST_SKIP() << "no display and no Xvfb";
        // The shipped assets, without a service configuration: no adapter of any kind.
        Paths::SetAssetsDir(GIANTS_SOURCE_ASSETS);
        SettingsStore::SetCurrent(std::make_unique<SettingsStore>(dataDir.Path() / "settings.sqlite"));
        SDKBinding::ResetForTesting();
        UFThreadLoom::ResetForTesting();
        TestSDK::ResetForTesting();
        ScriptControls::Clear();
        input = &InputSystem::Install(*world);
        UISystem::Install(*world);
        AnimationSystem::Install(*world);
        controls = std::make_unique<DesktopControls>(*world);
        window = std::make_unique<AppWindow>(*world, *controls);
        AppWindow::Options options;
        options.title = "console window test";
        std::string error;
        ASSERT_TRUE(window->Open(options, error)) << error;
        ASSERT_TRUE(window->Drawing());
        console = &world->CreateObject("TestSDK").AddComponent<TestSDK>();
        Frame(2);
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(window->Pump(*input, {}));
            window->BeginFrame(*input);
            world->Frame(1.0f / 60.0f);
            ASSERT_TRUE(window->ReadPixels(pixels, width, height));
            window->Present();
        }
    }
    void OpenGrid() {
        ASSERT_EQ(ScriptControls::Press("测试"), ScriptControls::PressResult::Queued);
        Frame(3);
        ASSERT_TRUE(TestSDK::TestOpen());
    }
    /// The colour at a point of the last frame, in the console's coordinates (top-left origin).
    std::array<int, 3> At(float x, float y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    std::filesystem::path savedAssets;
    InputSystem* input = nullptr;
    std::unique_ptr<DesktopControls> controls;
    std::unique_ptr<AppWindow> window;
    TestSDK* console = nullptr;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};

TEST_F(ConsoleWindowTest, TheFontAtlasHoldsEveryCodePointOfTheConsolesTexts) {
    OpenGrid();
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    ASSERT_NE(font, nullptr);
    std::vector<std::string> texts = TestSDK::Labels();
    texts.push_back(console->logLabel.text); // "屏幕宽高：x：540y:960"
    ASSERT_EQ(texts.size(), 24u) << "the open button, 22 grid buttons, the size label";
    for (const std::string& text : texts)
        for (unsigned c : CodePoints(text))
            EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                << "U+" << std::hex << c << " of \"" << text << "\" is not in the atlas";
}

TEST_F(ConsoleWindowTest, EveryLabelFitsItsButtonAtTheSizesATesterMeets) {
    OpenGrid(); // the atlas now has every label's glyphs: their widths are the font's own
    const std::pair<int, int> sizes[] = {{540, 960}, {1280, 720}, {1080, 1920}, {720, 1280}, {1920, 1080}};
    for (const auto& [w, h] : sizes) {
        const ConsoleLayout layout = ConsoleLayout::For(w, h);
        const float innerW = layout.ButtonWidth() - 2.0f * ConsoleLayout::kButtonPadding;
        const float innerH = layout.ButtonHeight() - 2.0f * ConsoleLayout::kButtonPadding;
        for (const std::string& label : TestSDK::Labels()) {
            const FittedLabel fit = FitLabel(label, layout.ButtonWidth(), layout.ButtonHeight(),
                                             layout.TextPixels(), ImGuiConsoleGui::MeasureText);
            const std::string at = "\"" + label + "\" at " + std::to_string(w) + "x" + std::to_string(h);
            ASSERT_FALSE(fit.lines.empty()) << at;
            EXPECT_LE(fit.lines.size(), 2u) << at;
            EXPECT_GE(fit.pixels, ConsoleLayout::kMinTextPixels) << at;
            EXPECT_LE(fit.pixels * static_cast<float>(fit.lines.size()), innerH + 0.01f) << at;
            std::string joined;
            for (const std::string& line : fit.lines) {
                EXPECT_LE(ImGuiConsoleGui::MeasureText(line, fit.pixels), innerW + 0.01f)
                    << at << ": " << line;
                joined += line;
            }
            std::string unspaced = label;
            std::erase(unspaced, ' ');
            std::erase(joined, ' ');
            EXPECT_EQ(joined, unspaced) << at << ": nothing of the label is cut";
        }
    }
}

TEST_F(ConsoleWindowTest, AResizeMovesTheConsoleWithTheWindowAndShowsTheNewSize) {
    ASSERT_EQ(width, 540);
    const ConsoleRect before = TestSDK::Layout().Button(0, ConsoleLayout::kSwitchColumn);
    const auto background = At(before.left - 3.0f, before.top + before.height * 0.5f);
    EXPECT_NE(At(before.left + 2.0f, before.top + 2.0f), background) << "the open button is drawn";

    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 1280, 720);
    for (int i = 0; i < 100 && input->ScreenSize() != Vec2(1280, 720); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Frame();
    }
    ASSERT_EQ(input->ScreenSize(), Vec2(1280, 720)) << "the window took its new size";
    Frame(2);
    ASSERT_EQ(width, 1280);
    EXPECT_EQ(console->logLabel.text, "屏幕宽高：x：1280y:720");
    const ConsoleRect after = TestSDK::Layout().Button(0, ConsoleLayout::kSwitchColumn);
    EXPECT_NEAR(after.Right(), 1280.0f - TestSDK::Layout().Margin(), 1e-3f);
    EXPECT_NE(At(after.left + 2.0f, after.top + 2.0f), At(after.left - 3.0f, after.top + after.height * 0.5f))
        << "the open button moved to the new right edge";
}

} // namespace
