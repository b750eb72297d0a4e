// Where the game's window opens: the largest 540 x 960-shaped window a
// display's usable area holds, a stored placement brought back inside a
// display, and the stored text read back from a real settings file.

#include "platform/app/WindowPlacement.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace platform {
// It sits in the namespace of WindowRect so that GoogleTest finds it by argument-dependent lookup
// and prints readable rectangles when a comparison fails.
std::ostream& operator<<(std::ostream& out, const WindowRect& r) {
    return out << "(" << r.x << ", " << r.y << ") " << r.width << "x" << r.height;
}
} // namespace platform

using namespace platform;

namespace {

TEST(WindowPlacementTest, TheFirstWindowIsTheLargestOfItsShapeTheUsableAreaHolds) {
    struct Case {
        const char* what;
        WindowRect usable;
        WindowFrame frame;
        WindowRect expected;
    };
    // Sizes and offsets round down. At 1280 x 720 the height gives a width of 720 * 9 / 16 = 405,
    // and x is (1280 - 405) / 2 = 437. With the frame, 720 - 30 - 1 leaves 689 high and 387 wide;
    // the spare 1280 - 2 - 387 = 891 halves to 445, plus the left border makes 446. The last case
    // centres the minimum size too: (100 - 160) / 2 = -30.
    const Case cases[] = {
        {"a 1280 x 720 display: the whole height, centred", {0, 0, 1280, 720}, {}, {437, 0, 405, 720}},
        {"the same with a 30-point title bar: the window, frame included, on-screen",
         {0, 0, 1280, 720},
         {30, 1, 1, 1},
         {446, 30, 387, 689}},
        {"a 1920 x 1080 desktop with a 40-point panel", {0, 40, 1920, 1040}, {}, {667, 40, 585, 1040}},
        {"exactly the shape's own size", {0, 0, 540, 960}, {}, {0, 0, 540, 960}},
        {"a tall narrow display: the width decides", {0, 0, 540, 1920}, {}, {0, 480, 540, 960}},
        {"a second display to the right", {1920, 0, 1080, 1920}, {}, {1920, 0, 1080, 1920}},
        {"a 4K display: larger than 540 x 960", {0, 0, 3840, 2160}, {}, {1312, 0, 1215, 2160}},
        {"too small a display: the minimum window, overhanging", {0, 0, 100, 100}, {}, {-30, -92, 160, 284}},
    };
    for (const Case& c : cases) {
        const WindowRect r = WindowPlacement::FitShape(c.usable, 540, 960, c.frame);
        EXPECT_EQ(r, c.expected) << c.what;
        // The shape is kept to the point: 9 wide for 16 high.
        EXPECT_LE(std::abs(r.width * 16 - r.height * 9), 16) << c.what;
    }
}

TEST(WindowPlacementTest, AStoredPlacementIsBroughtBackInsideItsDisplay) {
    struct Case {
        const char* what;
        WindowRect placed, usable;
        WindowFrame frame;
        WindowRect expected;
    };
    // A window that fits keeps its size, whatever its shape, and only its position is clamped: x =
    // 1700 becomes 1920 - 540 = 1380. One that is too tall shrinks in its own proportions, 540 x
    // 960 to 405 x 720, and x stays at 370 because 370 + 405 still fits. The 30-point title bar
    // leaves 690 of height, hence 388 of width.
    const Case cases[] = {
        {"inside already: kept as it is", {100, 50, 540, 960}, {0, 0, 1920, 1080}, {}, {100, 50, 540, 960}},
        {"a landscape window the user made: kept",
         {10, 10, 1280, 720},
         {0, 0, 1920, 1080},
         {},
         {10, 10, 1280, 720}},
        {"its top above the screen (a 540 x 960 window on 1280 x 720): smaller, moved in",
         {370, -120, 540, 960},
         {0, 0, 1280, 720},
         {},
         {370, 0, 405, 720}},
        {"the title bar kept on-screen",
         {370, 0, 405, 720},
         {0, 0, 1280, 720},
         {30, 0, 0, 0},
         {370, 30, 388, 690}},
        {"off the right edge: moved left",
         {1700, 100, 540, 960},
         {0, 0, 1920, 1080},
         {},
         {1380, 100, 540, 960}},
        {"on a display that is gone: moved onto the one left",
         {2500, 100, 540, 960},
         {0, 0, 1920, 1080},
         {},
         {1380, 100, 540, 960}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlacement::KeepInside(c.placed, c.usable, c.frame), c.expected) << c.what;
}

TEST(WindowPlacementTest, AWindowBelongsToTheDisplayItMostlyLiesOn) {
    const std::vector<WindowRect> displays = {{0, 0, 1920, 1080}, {1920, 0, 1080, 1920}};
    EXPECT_EQ(WindowPlacement::AreaOf({100, 100, 540, 960}, displays), 0);
    // The window spans x from 1800 to 2340: 120 points on the first display and 420 on the second.
    EXPECT_EQ(WindowPlacement::AreaOf({1800, 100, 540, 960}, displays), 1) << "more on the second";
    EXPECT_EQ(WindowPlacement::AreaOf({9000, 9000, 540, 960}, displays), 0) << "on none: the first";
    // With no displays there is no index to give, so callers must expect -1.
    EXPECT_EQ(WindowPlacement::AreaOf({0, 0, 540, 960}, {}), -1);
}

TEST(WindowPlacementTest, TheStoredTextIsFourWholeNumbers) {
    EXPECT_EQ(WindowPlacement::Format({437, 0, 405, 720}), "437 0 405 720");
    EXPECT_EQ(WindowPlacement::Parse("437 0 405 720"), (WindowRect{437, 0, 405, 720}));
    // Positions may be negative, as on a display left of or above the main one; sizes may not.
    EXPECT_EQ(WindowPlacement::Parse("-1920 -40 540 960"), (WindowRect{-1920, -40, 540, 960}));
    // The text must match what Format writes: four numbers with single spaces between and nothing
    // around them. "72O" ends in a letter O, and 99999999999 does not fit a 32-bit int.
    for (const char* bad :
         {"", "437 0 405", "437 0 405 720 1", "437  0 405 720", "437 0 405 72O", "a b c d", "437 0 0 720",
          "437 0 405 -720", " 437 0 405 720", "437 0 405 720 ", "99999999999 0 405 720", "4.5 0 405 720"})
        EXPECT_FALSE(WindowPlacement::Parse(bad).has_value()) << "\"" << bad << "\"";
}

TEST(WindowPlacementTest, ThePlacementReadsBackFromTheSettingsFileOfTheNextRun) {
    testing_support::TempDir dir;
    const auto file = dir.Path() / "settings.sqlite";
    const WindowRect placed{-1500, 32, 611, 1086};
    {
        // The inner scope closes this store before the next one opens the same file, so the value
        // read back has to come from disk.
        SettingsStore store(file);
        store.SetString("WindowPlacement", WindowPlacement::Format(placed));
    }
    SettingsStore next(file);
    EXPECT_EQ(WindowPlacement::Parse(next.GetString("WindowPlacement")), placed);
}

} // namespace
