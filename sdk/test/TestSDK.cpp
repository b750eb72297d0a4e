/*
 * Draws a grid of debug buttons in each GUI pass and runs a service call, a switch or a calculator
 * in the pass where one is pressed. ConsoleGuiSystem picks the drawing backend and hands it to
 * OnGUI, which keeps it in gui_ only while the pass lasts. Answers that come later reach the log
 * or logLabel through a checked reference to the console. Layout and switches are static, so they
 * outlive a single console. The calculators share PriceAdd; one pair works on stored integers, the
 * other on a running double.
 */
#include "sdk/test/TestSDK.h"

#include "platform/app/RunReport.h"
#include "platform/app/ScriptControls.h"
#include "platform/core/FrameSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"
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

/// Runs every console's GUI pass in the world's GUI phase: with Dear ImGui
/// when a frame of it is under way (a window exists), else without drawing,
/// so scripted presses act headless too.
class ConsoleGuiSystem final : public platform::FrameSystem {
public:
    // BeginPass and EndPass bracket all consoles of the world, so scripted controls are gathered
    // once per pass and not once per console.
    void Gui(platform::World& world) override {
        platform::ScriptControls::BeginPass();
        ImGuiConsoleGui imgui;
        NullConsoleGui none;
        // Both backends live on the stack for this pass only, which is why a console must not keep
        // the reference afterwards.
        ConsoleGui& gui = ImGuiConsoleGui::FrameUnderWay() ? static_cast<ConsoleGui&>(imgui) : none;
        for (TestSDK* console : world.FindObjectsOfType<TestSDK>())
            console->OnGUI(gui);
        platform::ScriptControls::EndPass();
    }
};

void LogResult(bool result) {
    platform::Log::Error(result ? "True" : "False");
}

// [SECTION] The price curve --------------------------------------------------

int Stage(int level) {
    // Stages are 25 levels wide below 150 and 50 wide from there on: levels 0 to 24 give 0, 149
    // gives 5, 150 to 199 give 6, and 200 gives 7. The + 6 makes the two parts join without a gap.
    return level < 150 ? level / 25 : (level - 150) / 50 + 6;
}

double Base(int stage) {
    // The factor triples per stage up to stage 6 and then grows fivefold: stage 6 gives 729 and
    // stage 7 gives 729 × 5 = 3645.
    return stage < 7 ? std::pow(3.0, stage) : std::pow(3.0, 6) * std::pow(5.0, stage - 6);
}

double PriceAdd(int level, double price, int coefficient) {
    double pAdd = Base(Stage(level)) * coefficient;
    // The last level before a new stage gets a jump that also depends on the price. With
    // coefficient 60 and a price of 1440 at level 24, the increase is 2 × 1440 + 3 × 60 = 3060, so
    // level 25 costs 4500.
    if (Stage(level + 1) != Stage(level)) pAdd = 2.0 * price + 3.0 * pAdd;
    return pAdd;
}

/// A stored price: truncated to an integer, saturating at the 32-bit range
/// (the curve passes it near level 349; an int store would otherwise wrap).
int StoredPrice(double value) {
    // Only NaN differs from itself. It has to be caught first, because it would pass both range
    // tests and converting it to int is undefined, as it is for values out of range.
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

// [SECTION] Numbers in the logs ----------------------------------------------

std::string ConsoleNumber(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero equals 0.0 too, so it prints without a sign.
    if (value == 0.0) return "0";
    // Shortest round-trip digits, then the layout: plain from 1e-4 up to 1e15,
    // exponent form ("1.5E+20", "1E-07") outside that range.
    char buf[64];
    // The shortest scientific form of a double needs at most 24 characters, so the buffer cannot
    // run out and the error code is ignored.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    (void)ec;
    std::string sci(buf, end); // d.ddde[+-]xx
    const size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    const int exponent = std::stoi(sci.substr(e + 1));
    // The sign is set aside here and put back at the end, so that the digit positions below count
    // digits only.
    const bool negative = mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    std::string out;
    // 1.5e20 has the digits "15" and exponent 20, which gives "1.5E+20"; a single digit gets no
    // point, as in "1E-07".
    if (exponent >= 15 || exponent < -4) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    } else if (exponent >= 0) {
        // The integer part has exponent + 1 digits. 1500 has the digits "15" and exponent 3, so
        // two zeros are appended; 1234.5 has five digits and is split after the fourth.
        if (static_cast<int>(digits.size()) <= exponent + 1) {
            out = digits + std::string(static_cast<size_t>(exponent + 1) - digits.size(), '0');
        } else {
            out = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                  digits.substr(static_cast<size_t>(exponent + 1));
        }
    } else {
        // For 0.00015 the exponent is -4, so three zeros stand between the point and the digits
        // "15".
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return negative ? "-" + out : out;
}

// [SECTION] Lifecycle ---------------------------------------------------------

void TestSDK::ResetForTesting() {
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
    // One system already serves every console of the world; a second one would run each console's
    // pass twice.
    GetWorld().GetOrAddSystem<ConsoleGuiSystem>();
}

void TestSDK::OnFirstFrame() {
    SetLayout(platform::Screen::Width(), platform::Screen::Height());
}

void TestSDK::SetLayout(int width, int height) {
    const float w = static_cast<float>(width);
    // All measures scale with the width. At 1000 pixels the margins are 40, buttons 80 by 48 and
    // gaps 16, so the tenth column spans 904 to 984 and still fits.
    startPos_x = coef * w;
    startPos_y = coef * w; // the width on purpose: square margins
    buttonSize_Width = 2.0f * w * coef;
    buttonSize_Height = 1.2f * w * coef;
    interval_x = 0.4f * w * coef;
    interval_y = 0.4f * w * coef;
    const std::string size = "屏幕宽高：x：" + std::to_string(width) + "y:" + std::to_string(height);
    platform::Log::Info(size);
    logLabel.text = size;
    // A zero height logs 0 instead of dividing by it.
    platform::Log::Info("屏幕比" + std::to_string(height != 0 ? width / height : 0));
}

// [SECTION] Drawing -----------------------------------------------------------

bool TestSDK::GUIButton(int y, int x, const std::string& text) {
    const float left = startPos_x + (interval_x + buttonSize_Width) * static_cast<float>(x);
    const float top = startPos_y + (interval_y + buttonSize_Height) * static_cast<float>(y);
    const std::string name = "console-" + std::to_string(y) + "-" + std::to_string(x);
    return gui_->Button(left, top, buttonSize_Width, buttonSize_Height, text, name);
}

std::string TestSDK::GUITextField(const std::string& text, float width) {
    // The running index gives each field its own id; DrawGrid restarts it in every pass.
    return gui_->TextField(text, width, "console-field-" + std::to_string(fieldIndex_++));
}

void TestSDK::OnGUI(ConsoleGui& gui) {
    // Once HIDE is set no button is drawn or answers a script, so only ResetForTesting brings the
    // console back.
    if (HIDE) return;
    gui_ = &gui;
    if (GUIButton(0, 9, "测试")) TEST = !TEST;
    // Tested after the toggle, so the grid appears or vanishes in the same pass as the press.
    if (TEST) DrawGrid();
    // DrawGrid may just have set HIDE, hence the second test: the message line goes in the pass of
    // the press.
    if (!HIDE) gui.Label(logLabel.text);
    gui_ = nullptr;
}

void TestSDK::DrawGrid() {
    if (GUIButton(1, 9, "隐藏")) HIDE = true;
    if (GUIButton(2, 9, "跳过广告")) SKIP_ADS = !SKIP_ADS;
    if (GUIButton(3, 9, "日志")) USE_SDK_LOG = !USE_SDK_LOG;

    if (GUIButton(0, 0, "视频")) LogResult(SDKBinding::Instance()->PlayVideo([](bool) {}));
    if (GUIButton(0, 1, "插屏")) LogResult(SDKBinding::Instance()->PlayInter([](bool) {}));
    if (GUIButton(0, 2, "显示banner")) LogResult(SDKBinding::Instance()->ShowBanner());
    if (GUIButton(0, 3, "隐藏banner")) SDKBinding::Instance()->HideBanner();
    if (GUIButton(0, 4, "Feedback")) LogResult(SDKBinding::Instance()->ShowFeedback());

    if (GUIButton(1, 0, "评论")) {
        // After an earlier review the press does nothing and logs nothing.
        if (!SDKAdditionData::AlreadyReview()) {
            // The answer may arrive after the console is destroyed. The reference is then empty
            // and only the log line is written, where a captured this would dangle.
            platform::Ref<TestSDK> self(this);
            SDKBinding::Instance()->Review([self](bool ok) {
                const char* text = ok ? "评论成功" : "评论失败";
                platform::Log::Error(text);
                if (self) self->logLabel.text = text;
            });
            // Logged at the press, before the review's outcome is known; the callback reports that
            // separately.
            LogResult(true);
        }
    }
    if (GUIButton(1, 1, "Umeng")) {
        LogResult(SDKBinding::Instance()->Analystic_PlayerLevel(1));
        madecoffee();
    }
    if (GUIButton(1, 2, "Share"))
        LogResult(SDKBinding::Instance()->Share(ShareContentType::LocalImage, [](bool) {}));
    if (GUIButton(1, 3, "LeaderBoard")) LogResult(SDKBinding::Instance()->ShowLeaderBoard());

    if (GUIButton(2, 0, "Show FB Banner")) LogResult(SDKBinding::Instance()->ShowBanner());
    if (GUIButton(2, 1, "Hide FB Banner")) SDKBinding::Instance()->HideBanner();

    platform::Ref<TestSDK> self(this);
    // The success flag is ignored, so the text of a failed request shows in the label as well.
    auto showText = [self](bool, const std::string& text) {
        if (self) self->logLabel.text = text;
    };
    if (GUIButton(3, 0, "GetServerTime")) SDKBinding::Instance()->GetServerTime(showText);
    if (GUIButton(3, 2, "UpRank")) SDKBinding::Instance()->uploadScore("DEBUG", 1, 11.2f);
    if (GUIButton(3, 3, "TodayRank")) SDKBinding::Instance()->todayRankInfo(showText);
    if (GUIButton(3, 4, "TotalRank")) SDKBinding::Instance()->totalRankInfo(showText);

    if (GUIButton(4, 1, "UploadImage")) UploadImage();
    if (GUIButton(4, 2, "测试统计")) SDKBinding::Instance()->Analystic_PlayerLevel(1);
    GUIButton(4, 3, "广告统计");
    GUIButton(4, 4, "A/BTest");

    // Restarting at 0 gives each field the same id in every pass. ImGui tracks the field being
    // edited by id, so changing ids would lose the focus while typing.
    fieldIndex_ = 0;
    gui_->BeginRow();
    BannerWidth = GUITextField(BannerWidth, 80.0f);
    BannerHeight = GUITextField(BannerHeight, 80.0f);
    BannerPosx = GUITextField(BannerPosx, 80.0f);
    BannerPosy = GUITextField(BannerPosy, 80.0f);
    gui_->EndRow();
}

void TestSDK::UploadImage() {
    // The project ships its own small test picture; the server keeps it under
    // the name the endpoint expects.
    const std::string path = (platform::Paths::AssetsDir() / "console" / "aaaa.jpg").string();
    const std::string url = "http://" + SDKData::Get().UPLOAD_HOST + ":8080/app/v1/upload/image";
    HttpUtils::AsyncUploadFile(url, path, "aaaa.jpg", [](const std::string& reply) {
        // The reply is passed on to the main thread before it is logged. It is captured by value,
        // as the callback's reference need not last until then.
        UFThreadLoom::QueueOnMainThread([reply] { platform::Log::Info("result:" + reply); });
    });
}

// [SECTION] Calculators -------------------------------------------------------

CoffeeSeller TestSDK::ResultCoffee(const std::string& name, int Coefficient, bool isAdd) {
    platform::SettingsStore& store = platform::SettingsStore::Current();
    // A name without a record starts at level 1 with the coefficient as its price.
    const double price = store.GetInt(name + "_price", Coefficient);
    const int level = store.GetInt(name + "_level", 1);
    const double pAdd = PriceAdd(level, price, Coefficient);
    if (isAdd) {
        // The stored price loses its fraction and stops at the largest int, and the next call
        // computes from that stored value. The level is written with it, so that the pair stays
        // matched.
        store.SetInt(name + "_price", StoredPrice(price + pAdd));
        store.SetInt(name + "_level", level + 1);
    }
    // Describes the level before the upgrade, even when isAdd has just stored the next one.
    return CoffeeSeller{level, pAdd, price};
}

std::optional<CoffeeSeller> TestSDK::ResultCoffee2(int level, int Coefficient) {
    // The running price stays a double, so beyond the 32-bit range this curve keeps growing where
    // the stored one of ResultCoffee stays at its limit.
    double price = Coefficient;
    for (int L = 1; L <= 749; ++L) {
        const double pAdd = PriceAdd(L, price, Coefficient);
        platform::Log::Info("lv:" + std::to_string(L) + "_dlv:" + std::to_string(Stage(L)) +
                            "_pAdd:" + ConsoleNumber(pAdd) + "_price:" + ConsoleNumber(price));
        // Tested after the log line and before the addition, so the requested level is logged and
        // returned with its own price.
        if (L == level) return CoffeeSeller{level, pAdd, price};
        price += pAdd;
    }
    return std::nullopt;
}

double TestSDK::costUpgrade(int lv) {
    // The cast keeps the exponent fractional; integer division would hold the cost flat for 57
    // levels at a time. Level 0 gives 3 and level 57 gives 3 × 28 = 84.
    return 3.0 * std::pow(28.0, static_cast<double>(lv) / 57.0);
}

void TestSDK::madecoffee() {
    const std::string name = "柜台1/柜台2/经理";
    platform::SettingsStore& store = platform::SettingsStore::Current();
    // Overwrites whatever record is stored under this name, so that the loop starts from level 1
    // at price 60.
    store.SetInt(name + "_price", 60);
    store.SetInt(name + "_level", 1);
    for (int n = 1; n <= 749; ++n) {
        // Each call reads the level stored by the previous one, so r.lv equals n throughout. After
        // the last round the store holds level 750.
        const CoffeeSeller r = ResultCoffee(name, 60, true);
        platform::Log::Info("lv:" + std::to_string(r.lv) + "_pAdd:" + ConsoleNumber(r.pAdd) +
                            "_price:" + ConsoleNumber(r.price) + "_upgrade:" + ConsoleNumber(costUpgrade(n)));
    }
}

// [SECTION] Report ------------------------------------------------------------

void AddConsoleReport(platform::RunReport& report) {
    report.AddContributor("console", [](platform::World& world) {
        nlohmann::ordered_json out;
        // The report also works in a world without a console: the label is then empty and the grid
        // counts as not visible, while the static switches are still reported.
        TestSDK* console = world.FindObjectOfType<TestSDK>();
        out["present"] = console != nullptr;
        out["logLabel"] = console ? console->logLabel.text : std::string();
        out["test"] = TestSDK::TestOpen();
        out["hidden"] = TestSDK::Hidden();
        out["gridVisible"] = console != nullptr && TestSDK::TestOpen() && !TestSDK::Hidden();
        out["SKIP_ADS"] = TestSDK::SKIP_ADS;
        out["USE_SDK_LOG"] = TestSDK::USE_SDK_LOG;
        return out;
    });
}
