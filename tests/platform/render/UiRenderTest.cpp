// The 2D pass drawn for real (an Xvfb of its own when there is no display),
// checked with pixel probes: where the layout puts things, fills, alpha,
// anchoring across a resize, unknown sprites and a missing font.

#include "platform/animation/AnimationSystem.h"
#include "platform/input/InputSystem.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/GuiSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "tests/platform/render/Render3DTestContext.h"
#include "tests/support/TestWorld.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;
using testing_support::Rgb;

namespace {

/// The bounding box of the pixels that pass a test, origin bottom-left; empty when none do.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
    bool Empty() const { return count == 0; }
    float CenterX() const { return (x0 + x1) * 0.5f; }
    float CenterY() const { return (y0 + y1) * 0.5f; }
};

class UiRenderTest : public testing_support::WorldTest {
protected:
    void SetUp() override {
        std::string reason;
        if (!testing_support::EnsureGlContext(reason)) GTEST_SKIP() << "no GL context: " << reason;
        Paths::SetAssetsDir(GIANTS_SOURCE_ASSETS);
        input = &InputSystem::Install(*world);
        ui = &UISystem::Install(*world);
        AnimationSystem::Install(*world);
        render = &RenderSystem::Install(*world);
        gui = &GuiSystem::Install(*world);
        std::string error;
        ASSERT_TRUE(render->Init(error)) << error;
        ASSERT_TRUE(gui->Init(*world, FontFile(), error)) << error;
        Resize(540, 960);
        canvas = &world->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override {
        if (gui) gui->Shutdown(*world);
        if (render) render->Shutdown();
    }
    virtual std::filesystem::path FontFile() const { return FontAtlas::kDefaultFontFile; }

    /// The window as the app sets it: the canvas's screen, the cameras' screen and the target.
    void Resize(int w, int h) {
        input->SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
        Screen::SetSize(w, h);
        render->SetTargetSize(w, h);
    }

    /// One frame, then the picture.
    void Draw() {
        Step();
        ASSERT_TRUE(render->ReadPixels(pixels, width, height));
        // GIANTS_UI_TEST_DUMP=DIR keeps each frame as DIR/<test>-<n>.png, to look at a failure.
        const char* dump = std::getenv("GIANTS_UI_TEST_DUMP");
        if (!dump || !*dump) return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string file = std::string(dump) + "/" + (info ? info->name() : "frame") + "-" +
                                 std::to_string(frames_++) + ".png";
        EXPECT_TRUE(stbi_write_png(file.c_str(), width, height, 4, pixels.data(), width * 4)) << file;
    }

    Rgb Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
        const size_t i =
            (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    Rgb PixelAt(Vec2 p) const { return Pixel(static_cast<int>(p.x), static_cast<int>(p.y)); }

    template <class Test>
    Box Find(Test test) const {
        Box b;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (test(Pixel(x, y))) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                    ++b.count;
                }
        return b;
    }

    SceneObject& Element(const std::string& name, SceneObject* parent, Vec2 position, Vec2 size) {
        SceneObject& o = world->CreateObject(name, parent ? parent : canvas);
        o.AddComponent<RectTransform>(position, size);
        return o;
    }
    Image& Plain(const std::string& name, Vec2 position, Vec2 size, Vec4 color,
                 SceneObject* parent = nullptr) {
        Image& image = Element(name, parent, position, size).AddComponent<Image>();
        image.color = color;
        return image;
    }

    static bool Red(const Rgb& c) { return c.r > 200 && c.g < 60 && c.b < 60; }
    static bool Bright(const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }

    InputSystem* input = nullptr;
    UISystem* ui = nullptr;
    RenderSystem* render = nullptr;
    GuiSystem* gui = nullptr;
    SceneObject* canvas = nullptr;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;

private:
    int frames_ = 0;
};

// The start screen's kind of layout: a button and a title, each found where
// the layout puts it and nowhere else.
TEST_F(UiRenderTest, ButtonAndTextAreDrawnWhereTheLayoutPutsThem) {
    SceneObject& start = Element("Start", nullptr, {0, -500}, {500, 180});
    start.AddComponent<Image>("btn_green");
    start.AddComponent<Button>();
    SceneObject& title = Element("Title", nullptr, {0, 500}, {900, 200});
    Text& text = title.AddComponent<Text>("LEVEL 1");
    text.fontSize = 120;
    Draw();

    const UIRect button = start.GetComponent<RectTransform>()->ScreenRect();
    const Rgb centre = PixelAt(button.Center());
    EXPECT_GT(centre.g, centre.r + 40) << "the green button at its centre: " << centre;
    EXPECT_GT(centre.g, centre.b + 40) << centre;
    // Green only inside the button's rectangle.
    const Box green = Find([](const Rgb& c) { return c.g > 120 && c.g > c.r + 40 && c.g > c.b + 40; });
    ASSERT_FALSE(green.Empty());
    EXPECT_GE(green.x0, button.min.x - 1);
    EXPECT_LE(green.x1, button.Max().x + 1);
    EXPECT_GE(green.y0, button.min.y - 1);
    EXPECT_LE(green.y1, button.Max().y + 1);
    EXPECT_GT(green.x1 - green.x0, button.size.x * 0.9f) << "the picture fills its rectangle";

    // The title's white glyphs, centred in its rectangle.
    const UIRect label = title.GetComponent<RectTransform>()->ScreenRect();
    const Box white = Find(Bright);
    ASSERT_GT(white.count, 200) << "the title's glyphs are drawn";
    EXPECT_GE(white.y0, label.min.y - 2);
    EXPECT_LE(white.y1, label.Max().y + 2);
    EXPECT_NEAR(white.CenterX(), label.Center().x, 6.0f);
    EXPECT_NEAR(white.CenterY(), label.Center().y, 12.0f);
    EXPECT_GT(white.x1 - white.x0, 100) << "LEVEL 1 at 60 px is wider than this";
}

// A held press over a button darkens its picture; letting go gives the colour back.
TEST_F(UiRenderTest, APressedButtonIsDrawnDarker) {
    SceneObject& start = Element("Start", nullptr, {0, 0}, {500, 180});
    start.AddComponent<Image>().color = {0.2f, 0.9f, 0.3f, 1};
    start.AddComponent<Button>();
    const Vec2 centre = start.GetComponent<RectTransform>()->ScreenRect().Center();
    Draw();
    const Rgb idle = PixelAt(centre);
    input->Queue(InputEvent::Down(centre));
    Draw();
    const Rgb pressed = PixelAt(centre);
    EXPECT_LT(pressed.g, idle.g - 30) << idle << " -> " << pressed;
    input->Queue(InputEvent::Up(centre));
    Draw();
    Draw();
    EXPECT_EQ(PixelAt(centre), idle);
}

// Left, centre and right alignment put the same word against the left edge,
// the middle and the right edge of the same rectangle.
TEST_F(UiRenderTest, TextAlignment) {
    SceneObject& label = Element("Label", nullptr, {0, 0}, {800, 200});
    Text& text = label.AddComponent<Text>("Giants");
    text.fontSize = 100;
    const UIRect rect = label.GetComponent<RectTransform>()->ScreenRect();
    struct Case {
        Text::Alignment alignment;
        const char* name;
    };
    for (const Case c : {Case{Text::Alignment::Left, "left"}, Case{Text::Alignment::Center, "center"},
                         Case{Text::Alignment::Right, "right"}}) {
        text.alignment = c.alignment;
        Draw();
        const Box white = Find(Bright);
        ASSERT_FALSE(white.Empty()) << c.name;
        if (c.alignment == Text::Alignment::Left) {
            EXPECT_NEAR(white.x0, rect.min.x, 8.0f) << c.name;
        }
        if (c.alignment == Text::Alignment::Center) {
            EXPECT_NEAR(white.CenterX(), rect.Center().x, 6.0f) << c.name;
        }
        if (c.alignment == Text::Alignment::Right) {
            EXPECT_NEAR(white.x1, rect.Max().x, 8.0f) << c.name;
        }
    }
}

// A text wider than its rectangle wraps onto more lines instead of running out of it.
TEST_F(UiRenderTest, LongTextWrapsInsideItsRectangle) {
    SceneObject& label = Element("Label", nullptr, {0, 0}, {500, 600});
    label.AddComponent<Text>("defend the town against the giants").fontSize = 80;
    Draw();
    const UIRect rect = label.GetComponent<RectTransform>()->ScreenRect();
    const Box white = Find(Bright);
    ASSERT_FALSE(white.Empty());
    EXPECT_GE(white.x0, rect.min.x - 3);
    EXPECT_LE(white.x1, rect.Max().x + 3);
    EXPECT_GT(white.y1 - white.y0, 80) << "several lines of 40 px";
}

// Filled images show their fraction from the fill origin.
TEST_F(UiRenderTest, FillMethodsShowTheirFraction) {
    Image& bar = Plain("Bar", {0, 0}, {600, 600}, {1, 0, 0, 1});
    bar.type = Image::Type::Filled;
    const UIRect r = bar.Object().GetComponent<RectTransform>()->ScreenRect();
    auto at = [&](float fx, float fy) { return Vec2(r.min.x + r.size.x * fx, r.min.y + r.size.y * fy); };
    struct Case {
        const char* name;
        Image::FillMethod method;
        int origin;
        float amount;
        Vec2 inside, outside; // fractions of the rectangle, from its bottom-left corner
    };
    const Case cases[] = {
        {"horizontal from the left", Image::FillMethod::Horizontal, 0, 0.25f, {0.1f, 0.5f}, {0.4f, 0.5f}},
        {"horizontal from the right", Image::FillMethod::Horizontal, 1, 0.25f, {0.9f, 0.5f}, {0.6f, 0.5f}},
        {"vertical from the bottom", Image::FillMethod::Vertical, 0, 0.3f, {0.5f, 0.1f}, {0.5f, 0.5f}},
        {"vertical from the top", Image::FillMethod::Vertical, 1, 0.3f, {0.5f, 0.9f}, {0.5f, 0.5f}},
        {"radial from the top, clockwise", Image::FillMethod::Radial360, 0, 0.5f, {0.8f, 0.5f}, {0.2f, 0.5f}},
        {"radial a quarter", Image::FillMethod::Radial360, 0, 0.25f, {0.8f, 0.8f}, {0.8f, 0.2f}},
        {"radial from the bottom", Image::FillMethod::Radial360, 1, 0.5f, {0.2f, 0.5f}, {0.8f, 0.5f}},
        {"more than full is full", Image::FillMethod::Horizontal, 0, 3.0f, {0.95f, 0.5f}, {2.0f, 2.0f}},
        {"negative is empty", Image::FillMethod::Horizontal, 0, -1.0f, {2.0f, 2.0f}, {0.05f, 0.5f}},
    };
    for (const Case& c : cases) {
        bar.fillMethod = c.method;
        bar.fillOrigin = c.origin;
        bar.SetFillAmount(c.amount);
        Draw();
        if (c.inside.x <= 1.0f) {
            EXPECT_TRUE(Red(PixelAt(at(c.inside.x, c.inside.y)))) << c.name;
        }
        if (c.outside.x <= 1.0f) {
            EXPECT_FALSE(Red(PixelAt(at(c.outside.x, c.outside.y)))) << c.name;
        }
    }
}

// The colour's alpha blends with what is beneath.
TEST_F(UiRenderTest, ColourAlphaBlendsOverWhatIsBeneath) {
    Plain("Under", {0, 0}, {400, 400}, {0, 0, 1, 1});
    Plain("Over", {0, 0}, {400, 400}, {1, 0, 0, 0.5f});
    Draw();
    const Rgb c = Pixel(270, 480);
    EXPECT_NEAR(c.r, 128, 12) << c;
    EXPECT_NEAR(c.b, 128, 12) << c;
}

// Elements anchored to a corner stay in that corner when the window changes
// size, landscape included; a stretched one keeps covering the width.
TEST_F(UiRenderTest, AResizeKeepsTheHudAnchored) {
    SceneObject& top = Element("HealthBar", nullptr, {-20, -20}, {300, 60});
    RectTransform& tr = *top.GetComponent<RectTransform>();
    tr.anchorMin = tr.anchorMax = tr.pivot = Vec2(1.0f); // top-right
    top.AddComponent<Image>().color = {1, 0, 0, 1};
    SceneObject& bottom = Element("Stick", nullptr, {20, 20}, {200, 200});
    RectTransform& br = *bottom.GetComponent<RectTransform>();
    br.anchorMin = br.anchorMax = br.pivot = Vec2(0.0f); // bottom-left
    bottom.AddComponent<Image>().color = {0, 1, 0, 1};

    struct Size {
        int w, h;
    };
    for (const Size s : {Size{540, 960}, Size{1280, 720}, Size{1080, 1920}, Size{800, 800}}) {
        Resize(s.w, s.h);
        Draw();
        ASSERT_EQ(width, s.w);
        const float scale = canvas->GetComponent<Canvas>()->ScaleFactor();
        const Box red = Find(Red);
        ASSERT_FALSE(red.Empty()) << s.w << "x" << s.h;
        EXPECT_NEAR(red.x1, s.w - 1 - 20 * scale, 2.0f) << s.w << "x" << s.h;
        EXPECT_NEAR(red.y1, s.h - 1 - 20 * scale, 2.0f) << s.w << "x" << s.h;
        EXPECT_NEAR(red.x1 - red.x0 + 1, 300 * scale, 2.0f) << s.w << "x" << s.h;
        const Box green = Find([](const Rgb& c) { return c.g > 200 && c.r < 60 && c.b < 60; });
        ASSERT_FALSE(green.Empty()) << s.w << "x" << s.h;
        EXPECT_NEAR(green.x0, 20 * scale, 2.0f) << s.w << "x" << s.h;
        EXPECT_NEAR(green.y0, 20 * scale, 2.0f) << s.w << "x" << s.h;
    }
}

// An unknown sprite warns once per name and draws as a plain rectangle in its colour.
TEST_F(UiRenderTest, UnknownSpriteWarnsOnceAndDrawsAPlainRectangle) {
    Image& a = Element("A", nullptr, {-200, 0}, {200, 200}).AddComponent<Image>("no_such_picture");
    Image& b = Element("B", nullptr, {200, 0}, {200, 200}).AddComponent<Image>("no_such_picture");
    a.color = b.color = {1, 0, 0, 1};
    Draw();
    Draw();
    EXPECT_EQ(log->Count("sprite \"no_such_picture\" not found"), 1);
    EXPECT_TRUE(Red(PixelAt(a.Object().GetComponent<RectTransform>()->ScreenRect().Center())));
    EXPECT_TRUE(Red(PixelAt(b.Object().GetComponent<RectTransform>()->ScreenRect().Center())));
    EXPECT_EQ(log->Count("sprite"), 1) << "no other sprite line";
}

// A sprites folder of the game's own comes first; a file there that is no picture
// warns once and draws a plain rectangle; a name with a path in it is refused.
TEST_F(UiRenderTest, SpritesDirFirstAndBrokenPicturesArePlainRectangles) {
    std::ofstream(dataDir.Path() / "broken.png") << "not a png";
    std::filesystem::copy_file(SpriteLibrary::SearchDirs().back() / "btn_red.png",
                               dataDir.Path() / "btn_green.png");
    SpriteLibrary::SetSpritesDir(dataDir.Path());
    Image& broken = Element("Broken", nullptr, {-300, 0}, {200, 200}).AddComponent<Image>("broken");
    broken.color = {1, 0, 0, 1};
    SceneObject& green = Element("Green", nullptr, {300, 0}, {300, 120});
    green.AddComponent<Image>("btn_green");
    Element("Sneaky", nullptr, {0, 600}, {200, 200}).AddComponent<Image>("../sprites/btn_blue");
    Draw();
    Draw();
    SpriteLibrary::SetSpritesDir({});
    EXPECT_EQ(log->Count("sprite \"broken\": cannot read"), 1);
    EXPECT_TRUE(Red(PixelAt(broken.Object().GetComponent<RectTransform>()->ScreenRect().Center())));
    const Rgb c = PixelAt(green.GetComponent<RectTransform>()->ScreenRect().Center());
    EXPECT_GT(c.r, c.g + 60) << "btn_green came from the game's folder (a red picture there): " << c;
    EXPECT_EQ(log->Count("\"../sprites/btn_blue\" is not a picture name"), 1);
}

// Every picture the build draws loads, so no screen falls back to plain rectangles.
TEST_F(UiRenderTest, EveryPictureOfTheBuildLoads) {
    for (const char* name :
         {"gun0_yellow",     "gun0_white", "gun0_big",   "gun1_yellow", "gun1_white", "gun1_big",
          "gun2_yellow",     "gun2_white", "gun2_big",   "btn_green",   "btn_grey",   "btn_blue",
          "btn_red",         "panel_dark", "bar_frame",  "bar_fill",    "crosshair",  "joystick_base",
          "joystick_handle", "icon_coin",  "icon_giant", "icon_house",  "icon_move",  "icon_lens",
          "icon_lock",       "icon_pause", "fade_black"}) {
        const SpriteTexture* tex = SpriteLibrary::Get(name);
        ASSERT_NE(tex, nullptr) << name;
        EXPECT_GT(tex->width, 0) << name;
    }
    EXPECT_TRUE(SpriteLibrary::Get("btn_green")->Sliced());
    EXPECT_FALSE(SpriteLibrary::Get("crosshair")->Sliced());
}

// Chinese labels are drawn with the CJK font's glyphs, baked when first asked for.
TEST_F(UiRenderTest, ChineseTextIsDrawnWithTheCjkFont) {
    if (!gui->Ui().HasTrueTypeFont()) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    SceneObject& label = Element("Label", nullptr, {0, 0}, {800, 200});
    label.AddComponent<Text>("开始游戏").fontSize = 100;
    Draw();
    const Box white = Find(Bright);
    ASSERT_GT(white.count, 300);
    EXPECT_GT(white.x1 - white.x0, 150) << "four glyphs of 50 px";
    const ImFont* font = ImGui::GetIO().Fonts->Fonts.back();
    EXPECT_NE(font->FindGlyphNoFallback(0x5F00), nullptr) << "开 is in the atlas";
}

// A loaded scene's hidden texts (a finish screen) have their glyphs baked at once.
TEST_F(UiRenderTest, ASceneLoadBakesTheGlyphsOfHiddenTexts) {
    if (!gui->Ui().HasTrueTypeFont()) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    SceneObject& finish = Element("FinishUI", nullptr, {0, 0}, {800, 200});
    finish.AddComponent<Text>("胜利");
    finish.SetActive(false);
    gui->OnSceneLoaded(*world, "Game");
    Draw();
    const ImFont* font = ImGui::GetIO().Fonts->Fonts.back();
    EXPECT_NE(font->FindGlyphNoFallback(0x80DC), nullptr) << "胜 is in the atlas before it shows";
    EXPECT_EQ(font->FindGlyphNoFallback(0x8D25), nullptr) << "败 was never asked for";
}

/// A debug tool that draws an ImGui window in the GUI pass.
class ConsoleProbe : public FrameSystem {
public:
    void Gui(World&) override {
        ImGuiContext* context = ImGui::GetCurrentContext();
        inFrame.push_back(context && context->WithinFrameScope);
        if (!inFrame.back()) return;
        ImGui::Begin("Console");
        ImGui::TextUnformatted("hello 你好");
        ImGui::End();
    }
    std::vector<bool> inFrame;
};

// The GUI pass of every frame runs inside an ImGui frame, and what it draws is rendered.
TEST_F(UiRenderTest, ImGuiFrameIsOpenDuringTheGuiPass) {
    ConsoleProbe& probe = world->AddSystem<ConsoleProbe>();
    Plain("Back", {0, 0}, {200, 200}, {1, 0, 0, 1});
    Draw();
    Draw();
    EXPECT_EQ(probe.inFrame, (std::vector<bool>{true, true}));
    EXPECT_FALSE(gui->Ui().InGuiFrame()) << "ended at the end of the frame";
    ASSERT_NE(ImGui::GetDrawData(), nullptr);
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0) << "the console window was drawn";
    EXPECT_TRUE(Red(Pixel(270, 480))) << "the UI under it is untouched";
}

/// The same fixture with a font file that does not exist.
class UiMissingFontTest : public UiRenderTest {
protected:
    std::filesystem::path FontFile() const override { return dataDir.Path() / "no-such-font.ttc"; }
};

/// The same fixture with a file that is not a font at all.
class UiBrokenFontTest : public UiRenderTest {
protected:
    std::filesystem::path FontFile() const override {
        const auto file = dataDir.Path() / "broken.ttc";
        std::ofstream(file) << "ttcf this is not a font, only its first four bytes look like one";
        return file;
    }
};

TEST_F(UiBrokenFontTest, WarnsOnceAndStillDrawsText) {
    EXPECT_FALSE(gui->Ui().HasTrueTypeFont());
    EXPECT_EQ(log->Count("broken.ttc is not a TrueType font"), 1);
    Element("Label", nullptr, {0, 0}, {800, 200}).AddComponent<Text>("START").fontSize = 100;
    Draw();
    EXPECT_GT(Find(Bright).count, 100) << "the built-in font draws the text";
}

TEST_F(UiMissingFontTest, WarnsOnceAndStillDrawsText) {
    EXPECT_FALSE(gui->Ui().HasTrueTypeFont());
    EXPECT_EQ(log->Count("no-such-font.ttc cannot be read"), 1);
    SceneObject& label = Element("Label", nullptr, {0, 0}, {800, 200});
    label.AddComponent<Text>("START").fontSize = 100;
    Draw();
    const UIRect rect = label.GetComponent<RectTransform>()->ScreenRect();
    const Box white = Find(Bright);
    ASSERT_GT(white.count, 100) << "the built-in font draws the text";
    EXPECT_NEAR(white.CenterX(), rect.Center().x, 8.0f);
    Draw();
    EXPECT_EQ(log->Count("cannot be read"), 1) << "one warning, not one per frame";
}

} // namespace
