// The debug console drawn for real in a window (an Xvfb of the test's own
// when there is no display), in the UI's CJK font: the font atlas holds every
// character of its texts, every label fits its button at the sizes a tester
// meets, and the buttons are drawn where the layout puts them.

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

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <array>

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

// Where the layout puts a button, the window shows it: the open button, and once
// the grid is open the rest, each over the game's picture.
TEST_F(ConsoleWindowTest, TheButtonsAreDrawnWhereTheLayoutPutsThem) {
    ASSERT_EQ(width, 540);
    const ConsoleRect open = TestSDK::Layout().Button(0, ConsoleLayout::kSwitchColumn);
    const ConsoleRect video = TestSDK::Layout().Button(0, 0);
    const auto background = At(open.left - 3.0f, open.top + open.height * 0.5f);
    EXPECT_NE(At(open.left + 2.0f, open.top + 2.0f), background) << "the open button is drawn";
    EXPECT_EQ(At(video.left + 2.0f, video.top + 2.0f), background) << "the grid is closed";
    OpenGrid();
    EXPECT_NE(At(video.left + 2.0f, video.top + 2.0f), background) << "the grid's first button";
    EXPECT_EQ(At(video.Right() + TestSDK::Layout().Gap() * 0.5f, video.top + 2.0f), background)
        << "the gap between buttons";
}

} // namespace
