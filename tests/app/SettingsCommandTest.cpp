// `giants settings ...` end to end: each case runs the built executable in a
// process of its own, with a private data directory.

#include "tests/support/ChildProcess.h"
#include "tests/support/TestWorld.h"

#include <fstream>
#include <iterator>

using testing_support::TempDir;

namespace {

// Drives the settings command line as a user's shell would and judges it by exit code, stdout and
// stderr. Each call to Giants starts a new process, so whatever a later call reads back must have
// come from disk. Settings is the shorthand that puts --data-dir and the command name in front and
// then goes through Giants. The cases share one vocabulary of exit codes: 0 for success, 1 for an
// absent entry or a failed save, 2 for a usage error or malformed number. gtest builds a new
// fixture for every case, so no store carries over from one to the next.
struct Result {
    int code = -1;
    std::string out, err;
};

// Binary mode keeps the bytes unchanged for an exact comparison. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SettingsCommandTest : public ::testing::Test {
protected:
    /// Runs giants with `args`; HOME and XDG_DATA_HOME point into the test's folder.
    Result Giants(const std::vector<std::string>& args) const {
        // Both variables are set on every run because a command without --data-dir puts its store
        // under XDG_DATA_HOME, which must not be the real user's.
        const auto child = testing_support::RunChild(
            GIANTS_EXE, args, scratch.Path(),
            {{{"HOME", (home.Path() / "home").string()}, {"XDG_DATA_HOME", (home.Path() / "xdg").string()}},
             {},
             ""});
        return {child.code, child.out, child.err};
    }
    /// giants --data-dir DIR settings ARGS... (before, so that ARGS may hold a "--")
    Result Settings(std::vector<std::string> args) const {
        // The vector is taken by value, so the prefix goes into a copy: {"get", "K"} becomes
        // --data-dir DIR settings get K. Tests that need the option elsewhere, or not at all, call
        // Giants directly.
        args.insert(args.begin(), {"--data-dir", data.Str(), "settings"});
        return Giants(args);
    }

    // Kept apart so that a store in the wrong place shows: data is reached only through
    // --data-dir, home only through the environment, and scratch is the folder handed to RunChild.
    TempDir data, home, scratch;
};

TEST_F(SettingsCommandTest, ASetValueIsReadByTheNextProcessWithTheDataDirBeforeOrAfter) {
    const Result set = Giants({"--data-dir", data.Str(), "settings", "set", "CoinFloat", "30", "--int"});
    EXPECT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(set.err, "");
    // The option is accepted after the command as two arguments, after it joined with "=", and
    // before it. All three must reach the store that the set above wrote.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"settings", "get", "CoinFloat", "--data-dir", data.Str()},
                                               {"settings", "get", "CoinFloat", "--data-dir=" + data.Str()},
                                               {"--data-dir", data.Str(), "settings", "get", "CoinFloat"}}) {
        const Result get = Giants(args);
        EXPECT_EQ(get.code, 0) << get.err;
        EXPECT_EQ(get.out, "30\n");
        EXPECT_EQ(get.err, "");
    }
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "settings.sqlite"));
}

TEST_F(SettingsCommandTest, EachTypeRoundTripsAndListShowsEntriesSortedWithTypes) {
    struct Case {
        std::vector<std::string> set; // KEY VALUE flag [--]
        const char* get;              // what get prints
        const char* listed;           // its list line
    };
    // Some values come back in a normal form: "+7" as 7, "-2e3" as -2000. For i.dashes the type
    // flag stands before "--", since everything after that is plain text even if it looks like an
    // option. The a.odd row shows how the two outputs differ: get prints the raw tab and newline,
    // while list writes them as \t and \n and doubles the backslash, so that an entry stays on one
    // line with three tab-separated columns.
    const Case cases[] = {
        {{"b.int", "-5", "--int"}, "-5\n", "b.int\tint\t-5\n"},
        {{"c.plus", "+7", "--int"}, "7\n", "c.plus\tint\t7\n"},
        {{"d.float", "1.5", "--float"}, "1.5\n", "d.float\tfloat\t1.5\n"},
        {{"e.tenth", "0.1", "--float"}, "0.1\n", "e.tenth\tfloat\t0.1\n"},
        {{"f.exp", "-2e3", "--float"}, "-2000\n", "f.exp\tfloat\t-2000\n"},
        {{"g.text", "hello world", "--string"}, "hello world\n", "g.text\tstring\thello world\n"},
        {{"h.empty", "", "--string"}, "\n", "h.empty\tstring\t\n"},
        {{"i.dashes", "--string", "--", "--not-an-option"},
         "--not-an-option\n",
         "i.dashes\tstring\t--not-an-option\n"},
        {{"j.柜台1_price", "一百", "--string"}, "一百\n", "j.柜台1_price\tstring\t一百\n"},
        {{"k.sql", "'); DROP TABLE settings; --", "--string"},
         "'); DROP TABLE settings; --\n",
         "k.sql\tstring\t'); DROP TABLE settings; --\n"},
        {{"a.odd\tkey", "tab\there\nnew\\line", "--string"},
         "tab\there\nnew\\line\n",
         "a.odd\\tkey\tstring\ttab\\there\\nnew\\\\line\n"},
    };
    std::string wantList;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set[0]);
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        const Result set = Settings(args);
        ASSERT_EQ(set.code, 0) << set.err;
        const Result get = Settings({"get", c.set[0]});
        EXPECT_EQ(get.code, 0) << get.err;
        EXPECT_EQ(get.out, c.get);
    }
    // Sorted by key bytes: "a.odd..." first.
    for (const auto& c : cases)
        if (c.set[0][0] == 'a') wantList += c.listed;
    // The other rows are appended in table order, so they must stand there sorted by key, as b to
    // k do now. A row added out of order would make the expected list wrong.
    for (const auto& c : cases)
        if (c.set[0][0] != 'a') wantList += c.listed;
    const Result list = Settings({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out, wantList);

    // Setting again replaces value and type.
    ASSERT_EQ(Settings({"set", "b.int", "2.25", "--float"}).code, 0);
    EXPECT_EQ(Settings({"get", "b.int"}).out, "2.25\n");
    // Only this line is looked for, since the other entries were compared in full above.
    EXPECT_NE(Settings({"list"}).out.find("b.int\tfloat\t2.25\n"), std::string::npos);
}

TEST_F(SettingsCommandTest, AMalformedNumberIsRefusedAndNothingIsStored) {
    struct Case {
        const char* value;
        const char* flag;
    };
    // The integer rows include the first values outside 32 bits on either side, 2147483648 and
    // -2147483649. 1e999 is well formed but too large for a double, and nan and inf are refused
    // although common parsers take them.
    const Case cases[] = {
        {"3x", "--int"},          {"", "--int"},        {"1.5", "--int"},   {"2147483648", "--int"},
        {"-2147483649", "--int"}, {"++5", "--int"},     {" 5", "--int"},    {"0x10", "--int"},
        {"abc", "--float"},       {"", "--float"},      {"nan", "--float"}, {"inf", "--float"},
        {"1e999", "--float"},     {"1.5.2", "--float"}, {"1,5", "--float"}, {"+-1", "--float"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " \"" + c.value + "\"");
        const Result set = Settings({"set", "Key", c.value, c.flag});
        EXPECT_EQ(set.code, 2);
        // The message has to name the flag and quote the value as typed: for 3x it contains both
        // --int needs and "3x".
        EXPECT_NE(set.err.find(std::string(c.flag) + " needs"), std::string::npos) << set.err;
        EXPECT_NE(set.err.find(std::string("\"") + c.value + "\""), std::string::npos) << set.err;
        // Exit code 1 from get means that there is no entry. All rows use the same key, so this
        // holds only while none of the rows so far has been stored.
        EXPECT_EQ(Settings({"get", "Key"}).code, 1) << "a refused value was stored";
    }
    // The limits themselves are fine.
    EXPECT_EQ(Settings({"set", "Min", "-2147483648", "--int"}).code, 0);
    EXPECT_EQ(Settings({"get", "Min"}).out, "-2147483648\n");
}

TEST_F(SettingsCommandTest, UsageErrorsExitTwoNamingTheProblem) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The first row passes nothing after "settings". The others cover a wrong command, a wrong
    // number of arguments, and type flags that are missing, doubled, unknown or given to a command
    // other than set.
    const Case cases[] = {
        {{}, "which settings command"},
        {{"frob"}, "unknown settings command \"frob\""},
        {{"list", "extra"}, "list takes no arguments"},
        {{"get"}, "get needs exactly one KEY"},
        {{"get", "a", "b"}, "get needs exactly one KEY"},
        {{"delete"}, "delete needs exactly one KEY"},
        {{"set", "K"}, "set needs exactly KEY and VALUE"},
        {{"set", "K", "1"}, "set needs one type flag"},
        {{"set", "K", "1", "--int", "--float"}, "only one of --int, --float and --string"},
        {{"get", "K", "--int"}, "go with set only"},
        {{"set", "K", "1", "--integer"}, "unknown option --integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const Result run = Settings(c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Looked at once after all the rows: arguments are checked before the store is opened, so not
    // even an empty database file may appear.
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "settings.sqlite"))
        << "a usage error opened the store";
}

TEST_F(SettingsCommandTest, AbsentEntriesPrintAnEmptyLineAndExitOne) {
    // The output alone cannot tell an absent entry from an empty string, as both print a bare
    // newline. Scripts have to look at the exit code, 1 here and 0 for Empty below.
    const Result absent = Settings({"get", "Nothing"});
    EXPECT_EQ(absent.code, 1);
    EXPECT_EQ(absent.out, "\n");
    EXPECT_NE(absent.err.find("no entry \"Nothing\""), std::string::npos) << absent.err;

    ASSERT_EQ(Settings({"set", "Empty", "", "--string"}).code, 0);
    const Result empty = Settings({"get", "Empty"});
    EXPECT_EQ(empty.code, 0) << "an empty string is a value";
    EXPECT_EQ(empty.out, "\n");

    ASSERT_EQ(Settings({"set", "Gone", "1", "--int"}).code, 0);
    const Result del = Settings({"delete", "Gone"});
    EXPECT_EQ(del.code, 0) << del.err;
    EXPECT_EQ(Settings({"get", "Gone"}).code, 1);
    // Deleting twice is not a silent success: the second call finds nothing and reports it with
    // exit code 1.
    const Result again = Settings({"delete", "Gone"});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("no entry \"Gone\" to delete"), std::string::npos) << again.err;
    EXPECT_EQ(Settings({"get", "Empty"}).code, 0) << "delete removed another entry";

    const Result list = Settings({"list"});
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out, "Empty\tstring\t\n");
}

TEST_F(SettingsCommandTest, ABrokenStoreIsMovedAsideWithOneErrorLineOnStderr) {
    { std::ofstream(data.Path() / "settings.sqlite", std::ios::binary) << "definitely not a database"; }
    // The temporary stream above is closed at the end of its statement, so the child finds the
    // whole text on disk. Listing still succeeds, with no entries, because the unreadable file is
    // replaced and not treated as fatal.
    const Result list = Settings({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out, "");
    std::vector<std::filesystem::path> aside;
    for (const auto& e : std::filesystem::directory_iterator(data.Path()))
        if (e.path().filename().string().rfind("settings.sqlite.corrupt-", 0) == 0) aside.push_back(e.path());
    // The rest of the moved file's name is not fixed, so files are matched by prefix. This must be
    // an ASSERT, since aside[0] is read next.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), "definitely not a database");
    EXPECT_EQ(std::count(list.err.begin(), list.err.end(), '\n'), 1) << list.err;
    EXPECT_EQ(list.err.rfind("error: ", 0), 0u) << list.err;
    EXPECT_NE(list.err.find((data.Path() / "settings.sqlite").string()), std::string::npos) << list.err;
    EXPECT_NE(list.err.find(aside[0].string()), std::string::npos) << list.err;

    // The fault is reported once only: the next processes work with the new store, and stderr is
    // empty again.
    ASSERT_EQ(Settings({"set", "After", "1", "--int"}).code, 0);
    const Result get = Settings({"get", "After"});
    EXPECT_EQ(get.out, "1\n");
    EXPECT_EQ(get.err, "");
}

TEST_F(SettingsCommandTest, ASetThatCannotBeSavedFails) {
    { std::ofstream(data.Path() / "plain-file") << "x"; }
    // A regular file stands where the directory should be, so no store can be created beneath it.
    // The arguments themselves are valid, hence exit code 1 and not 2.
    const Result set =
        Giants({"settings", "set", "K", "1", "--int", "--data-dir", (data.Path() / "plain-file").string()});
    EXPECT_EQ(set.code, 1);
    EXPECT_NE(set.err.find("was not saved"), std::string::npos) << set.err;
    EXPECT_NE(set.err.find("kept in memory"), std::string::npos) << set.err;
    EXPECT_EQ(std::count(set.err.begin(), set.err.end(), '\n'), 2)
        << "one line why, one line what: " << set.err;
}

TEST_F(SettingsCommandTest, WithoutDataDirTheStoreLivesInTheUserDataDirectory) {
    ASSERT_EQ(Giants({"settings", "set", "K", "v", "--string"}).code, 0);
    EXPECT_TRUE(std::filesystem::exists(home.Path() / "xdg" / "giants" / "settings.sqlite"));
    EXPECT_EQ(Giants({"settings", "get", "K"}).out, "v\n");
    // The key was stored under the user's directory, so the store in data must not know it.
    EXPECT_EQ(Settings({"get", "K"}).code, 1) << "--data-dir must select another store";
}

TEST_F(SettingsCommandTest, HelpDescribesTheSettingsCommands) {
    const Result help = Giants({"settings", "--help"});
    EXPECT_EQ(help.code, 0);
    // Only fragments are matched, so the wording around them may change freely.
    for (const char* fragment : {"giants settings list", "giants settings get KEY", "--int|--float|--string",
                                 "giants settings delete KEY", "settings.sqlite", "2 usage error"})
        EXPECT_NE(help.out.find(fragment), std::string::npos) << fragment;
    // The game's own help lists the command and where its help is.
    const Result general = Giants({"--help"});
    EXPECT_EQ(general.code, 0);
    EXPECT_NE(general.out.find("  settings "), std::string::npos) << general.out;
    EXPECT_NE(general.out.find("COMMAND --help"), std::string::npos) << general.out;
    EXPECT_EQ(general.out.find("--int"), std::string::npos) << "settings' options are its own";
}

} // namespace
