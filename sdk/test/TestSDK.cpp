/*
 * Draws the debug console in every GUI pass, runs the action behind a pressed button, and computes
 * the coffee seller's price curve. Creating a console adds the frame system that calls OnGUI; the
 * first frame then sets the layout, and a change of the screen's size sets it again. Layout and
 * switches are static and so shared by all consoles, while the message line and the field texts
 * belong to one object. Service replies may arrive after a press has returned, so their callbacks
 * hold a Ref and check it before writing the message. Both price calculators step through the same
 * PriceAdd, one keeping its state in the settings store, the other in local variables.
 */
#include "sdk/test/TestSDK.h"

#include "platform/app/RunReport.h"
#include "platform/app/ScriptControls.h"
#include "platform/core/FrameSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"
#include "platform/render/GuiSystem.h"
#include "platform/render/Screen.h"
#include "platform/settings/SettingsStore.h"
#include "sdk/binding/SDKBinding.h"
#include "sdk/config/SDKAdditionData.h"
#include "sdk/config/SDKData.h"
#include "sdk/core/UFThreadLoom.h"
#include "sdk/test/ConsoleGui.h"
#include "services/http/HttpUtils.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// [SECTION] The GUI pass ------------------------------------------------------

/// Has the UI's font atlas bake the characters of `text` (nothing without a window).
void RequireGlyphs(platform::World& world, std::string_view text) {
    if (platform::GuiSystem* gui = world.GetSystem<platform::GuiSystem>()) gui->Ui().RequireGlyphs(text);
}

/// Runs every console's GUI pass in the world's GUI phase: with Dear ImGui
/// when a frame of it is under way (a window exists), else without drawing,
/// so scripted presses act headless too.
class ConsoleGuiSystem final : public platform::FrameSystem {
public:
    void Gui(platform::World& world) override {
        // BeginPass and EndPass enclose the whole loop, so the buttons of all consoles fall into
        // one scripted pass.
        platform::ScriptControls::BeginPass();
        ImGuiConsoleGui imgui([&world](std::string_view text) { RequireGlyphs(world, text); });
        NullConsoleGui none;
        // The cast gives both branches the common type ConsoleGui&. Both backends live on this
        // stack frame, so a console may use its pointer to them only until OnGUI returns.
        ConsoleGui& gui = ImGuiConsoleGui::FrameUnderWay() ? static_cast<ConsoleGui&>(imgui) : none;
        for (TestSDK* console : world.FindObjectsOfType<TestSDK>())
            console->OnGUI(gui);
        platform::ScriptControls::EndPass();
    }
};

// Both outcomes go out at error level, so a "True" line there is a success and not an error.
void LogResult(bool result) {
    platform::Log::Error(result ? "True" : "False");
}

// [SECTION] The price curve --------------------------------------------------

int Stage(int level) {
    // Stages are 25 levels wide below level 150 and 50 wide from there on. Level 149 gives 5, 150
    // to 199 give 6, and 200 gives 7; the + 6 lets the numbering run on without a gap.
    return level < 150 ? level / 25 : (level - 150) / 50 + 6;
}

// The factor triples per stage up to stage 6 (729), then grows fivefold: stage 7 gives 729 x 5 =
// 3645.
double Base(int stage) {
    return stage < 7 ? std::pow(3.0, stage) : std::pow(3.0, 6) * std::pow(5.0, stage - 6);
}

// The rise from `level` to the next one. Inside a stage it is constant; on a stage's last level
// the new price becomes 3 x (price + ordinary rise). With coefficient 60, level 24 costs 1440, so
// the rise is 2 x 1440 + 3 x 60 = 3060 and level 25 costs 4500 = 3 x 1500.
double PriceAdd(int level, double price, int coefficient) {
    double pAdd = Base(Stage(level)) * coefficient;
    if (Stage(level + 1) != Stage(level)) pAdd = 2.0 * price + 3.0 * pAdd;
    return pAdd;
}

/// A stored price: truncated to an integer, saturating at the 32-bit range
/// (the curve passes it near level 349; an int store would otherwise wrap).
int StoredPrice(double value) {
    // Only NaN differs from itself. Converting NaN or an out-of-range double to int is undefined
    // behaviour, so these checks have to come before the cast.
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

// [SECTION] Numbers in the logs ----------------------------------------------

std::string ConsoleNumber(double value) {
    // NaN and the infinities leave early because their text has no exponent for the parsing below
    // to find.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero also compares equal to 0.0, so it prints as "0" without a sign.
    if (value == 0.0) return "0";
    // Shortest round-trip digits, then the layout: plain from 1e-4 up to 1e15,
    // exponent form ("1.5E+20", "1E-07") outside that range.
    char buf[64];
    // Without a precision argument to_chars writes the shortest digits that read back the same, at
    // most 17. With sign, point and exponent they fit easily into 64 characters, which is why the
    // error code is ignored.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    (void)ec;
    std::string sci(buf, end); // d.ddde[+-]xx
    const size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    // stoi accepts the sign and leading zeros, so "+20" gives 20 and "-07" gives -7.
    const int exponent = std::stoi(sci.substr(e + 1));
    const bool negative = mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    // Collects the significant digits without the point; the point's place is then known from
    // `exponent` alone.
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    std::string out;
    if (exponent >= 15 || exponent < -4) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exp[16];
        // The sign is printed separately, so the number is made positive and padded to two digits:
        // -7 gives "E-07", 120 gives "E+120".
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    } else if (exponent >= 0) {
        // No digit falls behind the point, so zeros fill up the integer: 1500 has digits "15" and
        // exponent 3, which adds 4 - 2 = 2 zeros.
        if (static_cast<int>(digits.size()) <= exponent + 1) {
            out = digits + std::string(static_cast<size_t>(exponent + 1) - digits.size(), '0');
        } else {
            // The point falls inside the digits: 12.5 has "125" and exponent 1, so it splits after
            // two digits.
            out = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                  digits.substr(static_cast<size_t>(exponent + 1));
        }
    } else {
        // One zero fewer than the negative exponent follows the point: 0.05 has "5" and exponent
        // -2, hence one zero.
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return negative ? "-" + out : out;
}

// [SECTION] Lifecycle ---------------------------------------------------------

void TestSDK::ResetForTesting() {
    // Only static state is reset; a living console keeps its message and field texts. The fresh
    // layout has a screen size of 0 x 0, so the next OnFrame on a real screen lays the console out
    // again.
    layout_ = ConsoleLayout();
    coef = 0.04f;
    startPos_x = 50.0f;
    startPos_y = 50.0f;
    buttonSize_Width = 150.0f;
    buttonSize_Height = 90.0f;
    interval_x = 20.0f;
    interval_y = 20.0f;
    TEST = false;
    HIDE = false;
    SKIP_ADS = false;
    USE_SDK_LOG = false;
}

void TestSDK::OnCreated() {
    // Consoles share one system; a second one would run each console's OnGUI twice per pass.
    GetWorld().GetOrAddSystem<ConsoleGuiSystem>();
}

void TestSDK::OnFirstFrame() {
    SetLayout(platform::Screen::Width(), platform::Screen::Height());
    // Baked before the first GUI pass draws them, hidden buttons included.
    for (const std::string& label : Labels())
        RequireGlyphs(GetWorld(), label);
}

void TestSDK::OnFrame() {
    // The layout follows the window: a resize lays the console out again (and says so).
    if (platform::Screen::Width() != layout_.ScreenWidth() ||
        platform::Screen::Height() != layout_.ScreenHeight())
        SetLayout(platform::Screen::Width(), platform::Screen::Height());
}

// layout_ is the source for drawing; the separate start, size and interval values are copies for
// the static getters, so they must be refreshed together with it.
void TestSDK::SetLayout(int width, int height) {
    layout_ = ConsoleLayout::For(width, height, coef);
    startPos_x = layout_.Margin();
    startPos_y = layout_.Top();
    buttonSize_Width = layout_.ButtonWidth();
    buttonSize_Height = layout_.ButtonHeight();
    interval_x = layout_.Gap();
    interval_y = layout_.Gap();
    const std::string size = "屏幕宽高：x：" + std::to_string(width) + "y:" + std::to_string(height);
    platform::Log::Info(size);
    logLabel.text = size;
    // The size text is not among Labels(), so its characters are requested here.
    RequireGlyphs(GetWorld(), size);
    // This is an integer division: 1920 x 1080 logs 1 and 1080 x 1920 logs 0. A height of zero
    // logs 0 instead of dividing by it.
    platform::Log::Info("屏幕比" + std::to_string(height != 0 ? width / height : 0));
}

// [SECTION] Drawing -----------------------------------------------------------

bool TestSDK::GUIButton(int y, int x, const std::string& text) {
    // The row comes first, here and in the name: row 1, column 9 becomes "console-1-9". Scripted
    // runs use these names, so moving a button in the grid changes its name.
    const std::string name = "console-" + std::to_string(y) + "-" + std::to_string(x);
    return gui_->Button(layout_.Button(y, x), layout_.TextPixels(), text, name);
}

// Fields are named by call order, console-field-0 onwards, so each pass must draw them in the same
// order after DrawGrid has reset the index.
std::string TestSDK::GUITextField(const std::string& text, float width) {
    return gui_->TextField(text, width, "console-field-" + std::to_string(fieldIndex_++));
}

void TestSDK::OnGUI(ConsoleGui& gui) {
    // Hiding also covers the open button, so no press inside the console brings it back;
    // ResetForTesting clears the switch.
    if (HIDE) return;
    gui_ = &gui;
    // The switch flips before the test below, so the grid appears or disappears in the same pass
    // as the press.
    if (GUIButton(0, ConsoleLayout::kSwitchColumn, kOpenLabel)) TEST = !TEST;
    if (TEST) DrawGrid();
    // Asked again because the hide button inside DrawGrid may have set HIDE during this pass.
    if (!HIDE)
        gui.Label(logLabel.text, layout_.LabelLeft(), layout_.LabelBottom(), layout_.LabelMaxWidth(),
                  layout_.TextPixels());
    // The backend dies with the pass, so the pointer must not outlast it.
    gui_ = nullptr;
}

const std::vector<TestSDK::GridButton>& TestSDK::Grid() {
    // Built once, on first use. The actions capture nothing, which lets them convert to plain
    // function pointers; the pressed console comes in as the argument.
    static const std::vector<GridButton> grid = {
        {1, 9, "隐藏", [](TestSDK&) { HIDE = true; }},
        {2, 9, "跳过广告", [](TestSDK&) { SKIP_ADS = !SKIP_ADS; }},
        {3, 9, "日志", [](TestSDK&) { USE_SDK_LOG = !USE_SDK_LOG; }},

        {0, 0, "视频", [](TestSDK&) { LogResult(SDKBinding::Instance()->PlayVideo([](bool) {})); }},
        {0, 1, "插屏", [](TestSDK&) { LogResult(SDKBinding::Instance()->PlayInter([](bool) {})); }},
        {0, 2, "显示banner", [](TestSDK&) { LogResult(SDKBinding::Instance()->ShowBanner()); }},
        {0, 3, "隐藏banner", [](TestSDK&) { SDKBinding::Instance()->HideBanner(); }},
        {0, 4, "Feedback", [](TestSDK&) { LogResult(SDKBinding::Instance()->ShowFeedback()); }},

        {1, 0, "评论",
         [](TestSDK& console) {
             // After an earlier review the press ends here, without a request or a log line.
             if (SDKAdditionData::AlreadyReview()) return;
             platform::Ref<TestSDK> self(&console);
             SDKBinding::Instance()->Review([self](bool ok) {
                 const char* text = ok ? "评论成功" : "评论失败";
                 platform::Log::Error(text);
                 if (self) self->logLabel.text = text;
             });
             // Logged as soon as the request is made; the outcome arrives later in the callback
             // above.
             LogResult(true);
         }},
        {1, 1, "Umeng",
         [](TestSDK& console) {
             LogResult(SDKBinding::Instance()->Analystic_PlayerLevel(1));
             console.madecoffee();
         }},
        {1, 2, "Share",
         [](TestSDK&) {
             LogResult(SDKBinding::Instance()->Share(ShareContentType::LocalImage, [](bool) {}));
         }},
        {1, 3, "LeaderBoard", [](TestSDK&) { LogResult(SDKBinding::Instance()->ShowLeaderBoard()); }},

        {2, 0, "Show FB Banner", [](TestSDK&) { LogResult(SDKBinding::Instance()->ShowBanner()); }},
        {2, 1, "Hide FB Banner", [](TestSDK&) { SDKBinding::Instance()->HideBanner(); }},

        {3, 0, "GetServerTime", [](TestSDK& c) { SDKBinding::Instance()->GetServerTime(c.ShowText()); }},
        {3, 2, "UpRank", [](TestSDK&) { SDKBinding::Instance()->uploadScore("DEBUG", 1, 11.2f); }},
        {3, 3, "TodayRank", [](TestSDK& c) { SDKBinding::Instance()->todayRankInfo(c.ShowText()); }},
        {3, 4, "TotalRank", [](TestSDK& c) { SDKBinding::Instance()->totalRankInfo(c.ShowText()); }},

        {4, 1, "UploadImage", [](TestSDK& c) { c.UploadImage(); }},
        {4, 2, "测试统计", [](TestSDK&) { SDKBinding::Instance()->Analystic_PlayerLevel(1); }},
        {4, 3, "广告统计", nullptr}, // only drawn
        {4, 4, "A/BTest", nullptr},  // only drawn
    };
    return grid;
}

std::vector<std::string> TestSDK::Labels() {
    std::vector<std::string> out{kOpenLabel};
    for (const GridButton& b : Grid())
        out.push_back(b.label);
    return out;
}

std::function<void(bool, const std::string&)> TestSDK::ShowText() {
    platform::Ref<TestSDK> self(this);
    // Holds a Ref instead of `this`, so a reply that comes after the console is gone is dropped.
    return [self](bool, const std::string& text) {
        if (self) self->logLabel.text = text;
    };
}

void TestSDK::DrawGrid() {
    // The button is drawn before its action is tested; the other way round, entries without an
    // action would vanish. Actions run inside the loop, and the remaining buttons are still drawn
    // after one.
    for (const GridButton& b : Grid())
        if (GUIButton(b.row, b.column, b.label) && b.action) b.action(*this);

    fieldIndex_ = 0;
    gui_->BeginRow(layout_.Fields(), layout_.TextPixels());
    // Each field is handed its current text and returns the edited one; storing the result is what
    // carries typing over to the next pass.
    BannerWidth = GUITextField(BannerWidth, ConsoleLayout::kFieldWidth);
    BannerHeight = GUITextField(BannerHeight, ConsoleLayout::kFieldWidth);
    BannerPosx = GUITextField(BannerPosx, ConsoleLayout::kFieldWidth);
    BannerPosy = GUITextField(BannerPosy, ConsoleLayout::kFieldWidth);
    gui_->EndRow();
}

void TestSDK::UploadImage() {
    // The project ships its own small test picture; the server keeps it under
    // the name the endpoint expects.
    const std::string path = (platform::Paths::AssetsDir() / "console" / "aaaa.jpg").string();
    const std::string url = "http://" + SDKData::Get().UPLOAD_HOST + ":8080/app/v1/upload/image";
    // The reply is copied into the queued work because the reference need not outlive this
    // callback.
    HttpUtils::AsyncUploadFile(url, path, "aaaa.jpg", [](const std::string& reply) {
        UFThreadLoom::QueueOnMainThread([reply] { platform::Log::Info("result:" + reply); });
    });
}

// [SECTION] Calculators -------------------------------------------------------

CoffeeSeller TestSDK::ResultCoffee(const std::string& name, int Coefficient, bool isAdd) {
    platform::SettingsStore& store = platform::SettingsStore::Current();
    // The returned record describes the level before the step. With nothing stored and coefficient
    // 60 it is level 1, rise 60, price 60, while `isAdd` stores price 120 and level 2.
    const double price = store.GetInt(name + "_price", Coefficient);
    const int level = store.GetInt(name + "_level", 1);
    const double pAdd = PriceAdd(level, price, Coefficient);
    if (isAdd) {
        // The next call starts from this truncated and capped integer, whereas ResultCoffee2
        // carries its price on as a double.
        store.SetInt(name + "_price", StoredPrice(price + pAdd));
        store.SetInt(name + "_level", level + 1);
    }
    return CoffeeSeller{level, pAdd, price};
}

std::optional<CoffeeSeller> TestSDK::ResultCoffee2(int level, int Coefficient) {
    double price = Coefficient;
    // `price` is the price at level L before its rise is added. Level 25 with coefficient 60
    // returns rise 180 and price 4500.
    for (int L = 1; L <= 749; ++L) {
        const double pAdd = PriceAdd(L, price, Coefficient);
        platform::Log::Info("lv:" + std::to_string(L) + "_dlv:" + std::to_string(Stage(L)) +
                            "_pAdd:" + ConsoleNumber(pAdd) + "_price:" + ConsoleNumber(price));
        // Tested after logging, so the requested level gets its line too; a level outside the
        // loop's range never matches.
        if (L == level) return CoffeeSeller{level, pAdd, price};
        price += pAdd;
    }
    return std::nullopt;
}

double TestSDK::costUpgrade(int lv) {
    // The cast keeps the exponent fractional. Level 57 gives 3 x 28 = 84; an integer division
    // would give 3 for every level from 0 to 56.
    return 3.0 * std::pow(28.0, static_cast<double>(lv) / 57.0);
}

void TestSDK::madecoffee() {
    const std::string name = "柜台1/柜台2/经理";
    platform::SettingsStore& store = platform::SettingsStore::Current();
    // Overwrites any stored progress under this name. The level then rises by one per call, so
    // r.lv and `n` stay equal in the loop.
    store.SetInt(name + "_price", 60);
    store.SetInt(name + "_level", 1);
    for (int n = 1; n <= 749; ++n) {
        const CoffeeSeller r = ResultCoffee(name, 60, true);
        platform::Log::Info("lv:" + std::to_string(r.lv) + "_pAdd:" + ConsoleNumber(r.pAdd) +
                            "_price:" + ConsoleNumber(r.price) + "_upgrade:" + ConsoleNumber(costUpgrade(n)));
    }
}

// [SECTION] Report ------------------------------------------------------------

void AddConsoleReport(platform::RunReport& report) {
    report.AddContributor("console", [](platform::World& world) {
        nlohmann::ordered_json out;
        TestSDK* console = world.FindObjectOfType<TestSDK>();
        out["present"] = console != nullptr;
        out["logLabel"] = console ? console->logLabel.text : std::string();
        out["test"] = TestSDK::TestOpen();
        out["hidden"] = TestSDK::Hidden();
        // TEST can stay set while the console is hidden or after it is gone, so the grid counts as
        // visible only when all three conditions hold.
        out["gridVisible"] = console != nullptr && TestSDK::TestOpen() && !TestSDK::Hidden();
        out["SKIP_ADS"] = TestSDK::SKIP_ADS;
        out["USE_SDK_LOG"] = TestSDK::USE_SDK_LOG;
        return out;
    });
}
