// `giants --headless --script FILE --report FILE` end to end: the built
// executable in a process of its own, with a private data directory.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestWorld.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace {

struct Result {
    int code = -1;
    std::string err;
};

// A file that cannot be opened gives an empty string, not an error, so a missing report first
// shows up when the JSON is parsed.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScriptModeTest : public ::testing::Test {
protected:
    /// Runs giants with `args` and no display, its data directory in the test's folder.
    Result Giants(std::vector<std::string> args) const {
        // The data directory goes in front so that the caller's arguments keep the end of the
        // line: the case that stops at a bare --script must still have nothing after it.
        args.insert(args.begin(), {"--data-dir", (dir.Path() / "data").string()});
        const auto child = testing_support::RunChild(GIANTS_EXE, args, dir.Path() / "run",
                                                     {{}, {"DISPLAY", "WAYLAND_DISPLAY"}, ""});
        return {child.code, child.err};
    }
    // The temporary stream is closed at the end of its statement, so the text is on disk before
    // the path is returned. Each call overwrites the same run.txt, so a test has one script at a
    // time.
    std::string Script(const std::string& text) const {
        const auto p = dir.Path() / "run.txt";
        std::ofstream(p) << text;
        return p.string();
    }

    testing_support::TempDir dir;
};

TEST_F(ScriptModeTest, AScriptedRunWritesItsReportAndEndsAtQuit) {
    const std::string report = (dir.Path() / "report.json").string();
    const Result r =
        Giants({"--headless", "--script", Script("0.5 key J\n1 press Start\n2 quit\n"), "--report", report});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("giants: running headless"), std::string::npos) << r.err;
    // With exceptions off, an empty or broken report becomes a discarded value, which the next
    // assertion turns into a plain failure.
    const auto doc = nlohmann::ordered_json::parse(Slurp(report), nullptr, false);
    ASSERT_FALSE(doc.is_discarded());
    EXPECT_EQ(doc["scene"], "Boot");
    EXPECT_TRUE(doc["headless"].get<bool>());
    EXPECT_LT(doc["gameTime"].get<double>(), 2.0);
    EXPECT_GT(doc["gameTime"].get<double>(), 1.9);
    // The press on the script's second line fails, yet the run goes on to its quit and exits with
    // 0: a step that fails while running is reported, not fatal. The key and quit lines add no
    // error.
    ASSERT_EQ(doc["errors"].size(), 1u) << "the boot scene has no Start button";
    EXPECT_NE(doc["errors"][0].get<std::string>().find("run.txt:2: 1 press Start: there is no control named"),
              std::string::npos);
    EXPECT_TRUE(doc["settings"].is_object());
}

TEST_F(ScriptModeTest, ArgumentAndScriptErrorsExitWithTwoAndNameTheProblem) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string bad = Script("# fine\n1 press Start\n2 joystick 1\n");
    const std::string report = (dir.Path() / "never.json").string();
    // "inf" and "0x10" are spellings that strtod accepts, so these cases hold the option to plain,
    // finite decimal numbers.
    const Case cases[] = {
        {{"--headless", "--script", bad, "--report", report}, "run.txt:3: joystick takes two numbers: X Y"},
        {{"--headless", "--script", (dir.Path() / "none.txt").string()},
         "none.txt: cannot read the script file"},
        {{"--headless", "--quit-after", "soon"},
         "--quit-after needs a number of seconds from 0, not \"soon\""},
        {{"--headless", "--quit-after", "inf"}, "--quit-after needs a number of seconds from 0, not \"inf\""},
        {{"--headless", "--quit-after", "0x10"},
         "--quit-after needs a number of seconds from 0, not \"0x10\""},
        {{"--headless", "--quit-after", "-1"}, "--quit-after needs a number of seconds from 0, not \"-1\""},
        {{"--headless", "--script"}, "option --script needs a value (FILE)"},
    };
    for (const Case& c : cases) {
        const Result r = Giants(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(report)) << "a malformed script stops the run before it starts";
}

TEST_F(ScriptModeTest, QuitAfterStillEndsAPlainHeadlessRun) {
    const std::string report = (dir.Path() / "report.json").string();
    const Result r = Giants({"--headless", "--quit-after", "0.5", "--report", report});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto doc = nlohmann::ordered_json::parse(Slurp(report));
    // The run stops on the first frame that reaches the limit: 30 frames in 0.5 s is 60 a second,
    // and one frame more would pass 0.52 on the upper bound only just, at about 0.517, so the
    // frame count pins it exactly.
    EXPECT_GE(doc["gameTime"].get<double>(), 0.5);
    EXPECT_LT(doc["gameTime"].get<double>(), 0.52);
    EXPECT_EQ(doc["frames"].get<int>(), 30);
}

} // namespace
