// The terminal's log without the wall of retries: a line that comes back
// every few seconds is shown once a minute with how many were held back;
// lines that come back after a longer gap, and every other line, pass.

#include "platform/app/QuietRepeatsSink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

struct Fixture {
    Fixture()
        : printed(std::make_shared<CaptureSink>()),
          sink(printed, "/d/giants.log", 10.0, 60.0, [this] { return now; }) {}
    /// Writes `text` at `at` seconds.
    void At(double at, const std::string& text, LogLevel level = LogLevel::Error) {
        now = at;
        sink.Write({level, text});
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const LogLine& l : printed->Lines())
            out.push_back(l.text);
        return out;
    }
    double now = 0.0;
    std::shared_ptr<CaptureSink> printed;
    QuietRepeatsSink sink;
};

const std::string kNotice =
    "(a line that comes back every few seconds is shown here once a minute; /d/giants.log has every line)";

TEST(QuietRepeatsSink, ARetryEveryFewSecondsIsShownOnceAMinuteWithTheCountHeldBack) {
    Fixture f;
    // A request and its error every 1.5 s for two minutes, as a registration retry without a server.
    for (int i = 0; i <= 80; ++i) {
        f.At(i * 1.5, "Korvasdk:注册手机=>http://127.0.0.1:8080/app/v1/mobile/register", LogLevel::Info);
        f.At(i * 1.5, "网络异常(HttpPost_Dic)");
    }
    const std::vector<std::string> expected = {
        "Korvasdk:注册手机=>http://127.0.0.1:8080/app/v1/mobile/register",
        "网络异常(HttpPost_Dic)",
        kNotice,
        "Korvasdk:注册手机=>http://127.0.0.1:8080/app/v1/mobile/register (39 more like it in the last 60 s)",
        "网络异常(HttpPost_Dic) (39 more like it in the last 60 s)",
        "Korvasdk:注册手机=>http://127.0.0.1:8080/app/v1/mobile/register (39 more like it in the last 60 s)",
        "网络异常(HttpPost_Dic) (39 more like it in the last 60 s)",
    };
    EXPECT_EQ(f.Texts(), expected);
    // The level is kept: the error stays an error line.
    EXPECT_EQ(f.printed->Lines()[4].level, LogLevel::Error);
}

TEST(QuietRepeatsSink, LinesThatComeBackAfterALongerGapAndOtherLinesPass) {
    Fixture f;
    f.At(0.0, "游戏胜利", LogLevel::Info);
    f.At(19.0, "游戏胜利", LogLevel::Info); // the next level's victory
    f.At(19.0, "开启结束界面", LogLevel::Info);
    f.At(20.0, "游戏胜利"); // the same text as an error line is another line
    f.At(48.0, "游戏胜利", LogLevel::Info);
    EXPECT_EQ(f.Texts(),
              (std::vector<std::string>{"游戏胜利", "游戏胜利", "开启结束界面", "游戏胜利", "游戏胜利"}));

    // A burst that ends: what it held back is told when the line comes again.
    Fixture g;
    g.At(0.0, "retry");
    g.At(2.0, "retry");
    g.At(4.0, "retry");
    g.At(100.0, "retry");
    EXPECT_EQ(g.Texts(),
              (std::vector<std::string>{"retry", kNotice, "retry (2 more like it in the last 100 s)"}));
}

} // namespace
