// Every executable's command line as a newcomer meets it: --help prints the
// help and writes nothing, a bad option is one line naming it and pointing to
// the help (exit 2), and an assets folder that is not there is one line and
// exit 1. Each case runs in a fresh working folder, so anything a program
// wrote where it was started is seen.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using testing_support::TempDir;

namespace {

// One command line under test. Several entries may share an executable and differ only in their
// command words, which go before the options of each case.
struct Program {
    const char* name; ///< as it names itself: "giants sim"
    std::string exe;
    std::vector<std::string> words; ///< the command word(s) after the executable
};

// Built on the first call and kept until the process ends, so the returned reference stays valid.
// The giants executable is listed bare and with two command words, because each form must answer
// under its own name.
const std::vector<Program>& Programs() {
    static const std::vector<Program> programs = {
        {"giants", GIANTS_EXE, {}},
        {"giants sim", GIANTS_EXE, {"sim"}},
        {"giants settings", GIANTS_EXE, {"settings"}},
        {"giants-sdk", GIANTS_SDK_EXE, {}},
        {"giants-devserver", GIANTS_DEVSERVER_EXE, {}},
        {"giants-synth", GIANTS_SYNTH_EXE, {}},
        {"giants-sprites", GIANTS_SPRITES_EXE, {}},
    };
    return programs;
}

class CommandLineTest : public ::testing::Test {
protected:
    /// Runs `exe` with `args` in the empty folder `work`.
    testing_support::ChildRun Run(const std::string& exe, const std::vector<std::string>& args) const {
        // After -c and its script, sh takes the next argument as $0 and the rest as $@, so $0 is
        // the work folder and $@ is the program with its arguments. The quotes keep paths with
        // spaces whole. exec replaces the shell, so the exit code is the program's own; if cd
        // fails, the program is not started.
        std::vector<std::string> shell = {"-c", "cd \"$0\" && exec \"$@\"", work.Str(), exe};
        shell.insert(shell.end(), args.begin(), args.end());
        testing_support::ChildOptions options;
        // The home and data folders lie outside `work`, so files a program keeps there do not show
        // up in Written(). The server addresses are on the loopback interface, which keeps these
        // runs off outside servers.
        options.set = {{"HOME", (home.Path() / "home").string()},
                       {"XDG_DATA_HOME", (home.Path() / "xdg").string()},
                       {"GIANTS_ACCOUNT_SERVER", "http://127.0.0.1:9"},
                       {"GIANTS_PARAMS_SERVER", "http://127.0.0.1:9"},
                       {"GIANTS_AUDIO", "silent"}};
        options.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
        return testing_support::RunChild("/bin/sh", shell, scratch.Path(), options);
    }
    // Lists the top level of `work` only, folders included. directory_iterator gives no fixed
    // order, so a test that expects two or more names would have to sort them first.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(work.Path()))
            names.push_back(e.path().filename().string());
        return names;
    }
    // True when the only newline is the last character. The empty check is needed: for "" find
    // gives npos, and size() - 1 wraps round to the same value, so the comparison alone would
    // accept it.
    static bool OneLine(const std::string& text) {
        return !text.empty() && text.find('\n') == text.size() - 1;
    }

    // GoogleTest builds a new fixture for each test, and so new folders. Loop passes inside one
    // test share them, so a file left by one program also fails the passes after it.
    TempDir work, home, scratch;
};

TEST_F(CommandLineTest, HelpPrintsTheProgramsOwnHelpAndWritesNothing) {
    for (const Program& p : Programs()) {
        SCOPED_TRACE(p.name);
        std::vector<std::string> args = p.words;
        args.push_back("--help");
        const auto run = Run(p.exe, args);
        EXPECT_EQ(run.code, 0) << run.err;
        // rfind with position 0 matches only at the start of the text. The space after the name
        // keeps "usage: giants-sdk" from passing as the help of "giants".
        EXPECT_EQ(run.out.rfind(std::string("usage: ") + p.name + " ", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Written(), std::vector<std::string>{});
    }
}

TEST_F(CommandLineTest, ABadOptionIsOneLineNamingItAndPointingToTheHelp) {
    struct Case {
        std::vector<std::string> args; ///< after the program's command words
        const char* names;             ///< what the line names
    };
    // The second case has a value attached to an unknown option; the third gives a value to
    // --help, which must then be refused instead of printing the help.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--bogus=1"}, "--bogus"},
        {{"--help=yes"}, "--help"},
    };
    for (const Program& p : Programs()) {
        for (const Case& c : cases) {
            std::vector<std::string> args = p.words;
            args.insert(args.end(), c.args.begin(), c.args.end());
            SCOPED_TRACE(std::string(p.name) + " " + c.args.front());
            const auto run = Run(p.exe, args);
            EXPECT_EQ(run.code, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(OneLine(run.err)) << run.err;
            // The prefix holds the command word too, so an error from "giants sim" must start with
            // "giants sim: " and not just "giants: ".
            EXPECT_EQ(run.err.rfind(std::string(p.name) + ": ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(std::string(p.name) + " --help"), std::string::npos) << run.err;
            EXPECT_EQ(Written(), std::vector<std::string>{});
        }
    }
}

// The asset tools took any argument as their output folder and wrote into ./--help.
TEST_F(CommandLineTest, TheAssetToolsWriteOnlyIntoTheFolderTheyAreGiven) {
    for (const char* tool : {GIANTS_SYNTH_EXE, GIANTS_SPRITES_EXE}) {
        SCOPED_TRACE(tool);
        // Four refused forms: an unknown short option, no folder at all, two folders, and --list
        // together with a folder. None may leave anything in the work folder.
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"-h"}, {}, {"a", "b"}, {"--list", "out"}}) {
            const auto run = Run(tool, args);
            EXPECT_EQ(run.code, 2) << (args.empty() ? "(none)" : args.front());
            EXPECT_TRUE(OneLine(run.err)) << run.err;
            EXPECT_EQ(Written(), std::vector<std::string>{});
        }
        const auto list = Run(tool, {"--list"});
        EXPECT_EQ(list.code, 0);
        EXPECT_GT(std::count(list.out.begin(), list.out.end(), '\n'), 10);
        EXPECT_EQ(Written(), std::vector<std::string>{});

        // "--" ends the options, so "out" is taken as the folder. It is a relative name and lands
        // in `work` because the shell changed there first.
        const auto made = Run(tool, {"--", "out"});
        EXPECT_EQ(made.code, 0) << made.err;
        EXPECT_EQ(Written(), std::vector<std::string>{"out"});
        EXPECT_FALSE(std::filesystem::is_empty(work.Path() / "out"));
        // Both tools share this work folder. If "out" stayed, the second tool's first Written()
        // check would find it and fail.
        std::filesystem::remove_all(work.Path() / "out");
    }
}

TEST_F(CommandLineTest, AnAssetsFolderThatIsNotThereIsOneLineAndExit1) {
    struct Case {
        const char* name;
        std::string exe;
        std::vector<std::string> args;
    };
    // A path inside this test's own new folder that nothing creates, so it is sure to be absent.
    const std::string missing = (work.Path() / "nonexistent").string();
    const Case cases[] = {
        {"giants", GIANTS_EXE, {"--headless", "--quit-after", "1", "--assets", missing}},
        {"giants sim", GIANTS_EXE, {"sim", "--json", "--assets", missing}},
        {"giants-sdk", GIANTS_SDK_EXE, {"--assets", missing, "time"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = Run(c.exe, c.args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        // Compares the whole error text, final newline included, so a second line or a different
        // program name fails too.
        EXPECT_EQ(run.err, std::string(c.name) + ": --assets " + missing + ": no such folder\n");
    }
}

TEST_F(CommandLineTest, SimRefusesALevelBeyondTheTemplatesWithTheirRange) {
    // The data folder is named explicitly so that the settings command below opens the same store
    // this refused run was given.
    const auto run =
        Run(GIANTS_EXE, {"sim", "--json", "--level", "9", "--data-dir", (work.Path() / "d").string()});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "giants sim: --level 9 is not a level template: they are 0 to 4\n");
    // Nothing of it was stored: the store holds no "LevelId" 9.
    const auto stored =
        Run(GIANTS_EXE, {"settings", "get", "LevelId", "--data-dir", (work.Path() / "d").string()});
    // Only the value 9 is ruled out; what the command prints for a name that was not stored is
    // left open.
    EXPECT_NE(stored.out, "9\n");
    // 4 is the top of the range in the message, so this run shows that the upper end is included.
    const auto last = Run(GIANTS_EXE, {"sim", "--json", "--level", "4", "--seconds", "1"});
    EXPECT_EQ(last.code, 0) << last.err;
    EXPECT_NE(last.out.find("\"level\":4"), std::string::npos) << last.out;
}

} // namespace
