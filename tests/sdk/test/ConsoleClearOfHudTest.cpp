// The debug console over the real HUD (assets/game/screens/hud.json, laid out
// by the game scene headless): at the window sizes a tester meets, no button,
// the edit fields and the message line touch any part of the HUD, and the
// console stays inside the window with no two of its buttons overlapping.

#include "tests/game/scene/GameSceneFixture.h"

#include "platform/core/SceneObject.h"
#include "sdk/test/ConsoleLayout.h"
#include "sdk/test/TestSDK.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace giants;
using namespace platform;

namespace {

struct Named {
    std::string name;
    ConsoleRect rect;
};

class ConsoleClearOfHudTest : public GameSceneTest {
protected:
    /// Every element of the HUD at `w` x `h` pixels, shown in Lens mode (the
    /// crosshair too), in top-left screen coordinates; the HUD's full-screen root is left out.
    std::vector<Named> Hud(int w, int h) {
        InputSystem::Install(*world).SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
        LoadGame();
        Press("start");
        Step();
        Press("mode-lens");
        Step();
        std::vector<Named> out;
        GamePanel* panel = UI().gameUI.Get();
        EXPECT_NE(panel, nullptr);
        if (!panel) return out;
        for (RectTransform* rt : panel->Object().GetComponentsInChildren<RectTransform>(true)) {
            // The HUD's guides (stand marker, pursuit warning, first-run hints) come and go over
            // the play area and never take a press; the console may lie over them.
            bool guide = false;
            for (const auto* o = &rt->Object(); o && !guide; o = o->Parent())
                guide = o->Name() == "Guides";
            if (guide) continue;
            const UIRect r = rt->ScreenRect();
            if (r.size.x >= 0.9f * static_cast<float>(w) && r.size.y >= 0.9f * static_cast<float>(h))
                continue;
            out.push_back({rt->Object().Name(),
                           {r.min.x, static_cast<float>(h) - (r.min.y + r.size.y), r.size.x, r.size.y}});
        }
        return out;
    }

    /// What the open console draws at `w` x `h`: every button, the fields' window and one line of the label.
    static std::vector<Named> Console(int w, int h) {
        const ConsoleLayout layout = ConsoleLayout::For(w, h);
        std::vector<Named> out;
        for (int row = 0; row < ConsoleLayout::kRows; ++row)
            for (int column : {0, 1, 2, 3, 4, ConsoleLayout::kSwitchColumn})
                out.push_back({"button " + std::to_string(row) + "-" + std::to_string(column),
                               layout.Button(row, column)});
        out.push_back({"fields", layout.Fields()});
        const float line = layout.TextPixels() + 2.0f * ConsoleLayout::kWindowPadding;
        out.push_back(
            {"label", {layout.LabelLeft(), layout.LabelBottom() - line, layout.LabelMaxWidth(), line}});
        return out;
    }
};

TEST_F(ConsoleClearOfHudTest, NothingOfTheConsoleTouchesTheHudAndAllOfItIsInTheWindow) {
    const std::pair<int, int> sizes[] = {{540, 960}, {1280, 720}, {1080, 1920}, {720, 1280}, {1920, 1080}};
    for (const auto& [w, h] : sizes) {
        const std::string at = std::to_string(w) + "x" + std::to_string(h);
        const std::vector<Named> hud = Hud(w, h);
        ASSERT_GT(hud.size(), 10u) << at;
        const std::vector<Named> console = Console(w, h);
        for (size_t i = 0; i < console.size(); ++i) {
            const auto& [name, r] = console[i];
            EXPECT_GE(r.left, 0.0f) << name << " leaves the window at " << at;
            EXPECT_GE(r.top, 0.0f) << name << " at " << at;
            EXPECT_LE(r.Right(), static_cast<float>(w)) << name << " at " << at;
            EXPECT_LE(r.Bottom(), static_cast<float>(h)) << name << " at " << at;
            for (const auto& [part, p] : hud)
                EXPECT_FALSE(r.Overlaps(p)) << name << " covers the HUD's " << part << " at " << at;
            for (size_t j = i + 1; j < console.size(); ++j)
                EXPECT_FALSE(r.Overlaps(console[j].rect))
                    << name << " overlaps " << console[j].name << " at " << at;
        }
    }
}

// Closed, the console is its open button alone, in the top-right corner under the HUD's top row.
TEST_F(ConsoleClearOfHudTest, TheOpenButtonSitsUnderTheGiantCounter) {
    const std::vector<Named> hud = Hud(540, 960);
    const ConsoleRect open = ConsoleLayout::For(540, 960).Button(0, ConsoleLayout::kSwitchColumn);
    const auto counter =
        std::find_if(hud.begin(), hud.end(), [](const Named& n) { return n.name == "Counter"; });
    ASSERT_NE(counter, hud.end());
    EXPECT_GE(open.top, counter->rect.Bottom());
    EXPECT_LT(open.top - counter->rect.Bottom(), 30.0f) << "just under it";
    EXPECT_GT(open.left, 540.0f * 0.75f) << "at the right edge";
}

} // namespace
