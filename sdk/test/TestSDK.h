#pragma once
// TestSDK: the debug console. A grid of immediate-mode buttons drawn over the
// game, each driving one service of the service layer by hand (ads, feedback,
// rating, analytics, sharing, leaderboards, the account server's time and
// rankings, a test upload), plus the coffee seller's price calculators.
//
// Lifecycle: a scene singleton (Singleton<TestSDK>) placed by the app in debug
// runs. The frame after it is created it lays the console out for the screen
// (ConsoleLayout: labels that fit their buttons, clear of the HUD), logs the
// screen size and shows it in `logLabel`, and has the font atlas bake every
// label's characters; each later frame in which the screen's size changed, it
// lays itself out, logs and shows the size again. Every GUI pass it draws:
// nothing when HIDE is set; else the "测试" button (row 0, column 9), which
// opens and closes the grid; with the grid open, every other button and a row
// of four edit fields for the banner texts. Results go to the log
// ("True"/"False" at error level) and to `logLabel`, the console's one
// message line, at the bottom-left corner.
//
// Every button is also a control of scripted runs, under its label and as
// "console-<row>-<col>" (platform::ScriptControls), headless included.
// Main thread only; the upload's reply comes back through UFThreadLoom.

#include "sdk/core/Singleton.h"
#include "sdk/test/CoffeeSeller.h"
#include "sdk/test/ConsoleLayout.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ConsoleGui;

namespace platform {
class RunReport;
}

/// An on-screen text label: the console draws its text at the bottom of the screen.
struct ConsoleLabel {
    std::string text;
};

class TestSDK : public Singleton<TestSDK> {
    GIANTS_COMPONENT(TestSDK)
public:
    /// Tester's switches, toggled by their buttons; nothing else reads them.
    static inline bool SKIP_ADS = false;
    static inline bool USE_SDK_LOG = false;

    ConsoleLabel logLabel;
    std::string BannerWidth;
    std::string BannerHeight;
    std::string BannerPosx;
    std::string BannerPosy;

    /// One GUI pass of the console, drawn with `gui`.
    void OnGUI(ConsoleGui& gui);

    /// The price curve at the level stored under `name` + "_level" (default 1)
    /// with the price stored under `name` + "_price" (default `Coefficient`);
    /// with `isAdd` stores the next level and its price (the price saturates
    /// at the largest 32-bit integer).
    CoffeeSeller ResultCoffee(const std::string& name, int Coefficient, bool isAdd);
    /// The same curve without the settings store, logging levels 1 up to
    /// `level`; empty (after all 749 lines) for a level outside 1..749.
    std::optional<CoffeeSeller> ResultCoffee2(int level, int Coefficient);
    /// Resets the counter record and logs its first 749 levels.
    void madecoffee();
    /// 3 × 28^(lv / 57), with a real division.
    double costUpgrade(int lv);

    /// Grid state, for the report and tests.
    static bool TestOpen() { return TEST; }
    static bool Hidden() { return HIDE; }
    /// The layout in use: set at start and again after each change of the screen's size (tests).
    static const ConsoleLayout& Layout() { return layout_; }
    static float ButtonWidth() { return buttonSize_Width; }
    static float ButtonHeight() { return buttonSize_Height; }
    static float StartX() { return startPos_x; }
    static float StartY() { return startPos_y; }
    static float IntervalX() { return interval_x; }
    static float IntervalY() { return interval_y; }
    /// Every button's label, "测试" first, then the grid's in drawing order.
    static std::vector<std::string> Labels();
    /// Puts the class-level layout and switches back to their initial values (tests).
    static void ResetForTesting();

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    /// One button of the open grid: where, its label, what a click does (none: only drawn).
    struct GridButton {
        int row;
        int column;
        const char* label;
        void (*action)(TestSDK&);
    };
    static constexpr const char* kOpenLabel = "测试";
    /// The open grid's buttons, in drawing order.
    static const std::vector<GridButton>& Grid();
    /// A result callback that shows its message text in `logLabel` (success or not).
    std::function<void(bool, const std::string&)> ShowText();

    bool GUIButton(int y, int x, const std::string& text);
    std::string GUITextField(const std::string& text, float width);
    void SetLayout(int width, int height);
    void DrawGrid();
    void UploadImage();

    static inline ConsoleLayout layout_;
    static inline float coef = 0.04f;
    static inline float startPos_x = 50.0f;
    static inline float startPos_y = 50.0f;
    static inline float buttonSize_Width = 150.0f;
    static inline float buttonSize_Height = 90.0f;
    static inline float interval_x = 20.0f;
    static inline float interval_y = 20.0f;
    static inline bool TEST = false;
    static inline bool HIDE = false;

    ConsoleGui* gui_ = nullptr; // the backend of the pass under way
    int fieldIndex_ = 0;
};

/// Adds the "console" field (logLabel's text and the grid's visibility) to the report.
void AddConsoleReport(platform::RunReport& report);
/// Writes a double as the console's logs show numbers: the shortest text that
/// reads back the same, in exponent form ("1E+15", "1E-05") from 1e15 up and below 1e-4.
std::string ConsoleNumber(double value);
