// ArgParser: typed option values read once at parse time, command words with
// options and help of their own, and one-line errors.

#include "platform/app/ArgParser.h"
#include "platform/core/Paths.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::ArgParser;

namespace {

/// The game's shape: options of its own, a `sim` command and a `settings` command.
struct GameLikeParser {
    // Each command's options are declared on the parser that Command returns, held by reference so
    // that they land inside args and not in a copy. "seed" is declared twice because a command
    // does not inherit the program's options: sim takes it, while settings refuses it.
    GameLikeParser() : args("giants", "[options] | COMMAND") {
        args.Flag("headless", "no window");
        args.IntOption("seed", "N", "random seed", 0, 0xffffffffLL);
        args.DecimalOption("at", "SECONDS", "when", ArgParser::DecimalRange::AtLeast(0.0));
        args.SizeOption("size", "WxH", "picture size", 16, 8192);
        args.Option("script", "FILE", "actions");
        ArgParser& sim = args.Command("sim", "[options] --json", "levels headless");
        sim.IntOption("seed", "N", "random seed", 0, 0xffffffffLL);
        sim.IntOption("levels", "K", "how many", 1, 1000000);
        // Above(0.0) refuses 0 itself, whereas AtLeast(0.0) used for "at" accepts it. A timeout of
        // 0 is therefore an error, but a moment of 0 is valid.
        sim.DecimalOption("seconds", "SECONDS", "timeout", ArgParser::DecimalRange::Above(0.0));
        sim.Flag("json", "JSON lines");
        sim.Epilog("sim's own words\n");
        ArgParser& settings = args.Command("settings", "list | get KEY", "the store");
        settings.Flag("int", "as an integer");
    }
    bool Parse(const std::vector<std::string>& a) { return args.Parse(a); }
    ArgParser args;
};

TEST(ArgParser, TypedValuesAreReadOnceAndRefusedWithOneLineNamingTheOption) {
    struct Case {
        std::vector<std::string> args;
        const char* error; ///< empty: the parse succeeds
    };
    // The seed cases sit on both sides of the limit: 4294967295 is 0xffffffff and passes, one more
    // is refused. The others cover text that a lenient reader might accept in part, such as
    // "640x480x2" or a leading space.
    const Case cases[] = {
        {{"--seed", "42"}, ""},
        {{"--seed=4294967295"}, ""},
        {{"--seed", "4294967296"}, "--seed needs a whole number from 0 to 4294967295, not \"4294967296\""},
        {{"--seed", "0x10"}, "--seed needs a whole number from 0 to 4294967295, not \"0x10\""},
        {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not \"-1\""},
        {{"--seed", "1.0"}, "--seed needs a whole number from 0 to 4294967295, not \"1.0\""},
        {{"--at", "0x10"}, "--at needs a number of seconds from 0, not \"0x10\""},
        {{"--at", "inf"}, "--at needs a number of seconds from 0, not \"inf\""},
        {{"--at", "-0.5"}, "--at needs a number of seconds from 0, not \"-0.5\""},
        {{"--at", ""}, "--at needs a number of seconds from 0, not \"\""},
        {{"--size", "640x"}, "--size needs WIDTHxHEIGHT, each a whole number from 16 to 8192, not \"640x\""},
        {{"--size", "640x480x2"},
         "--size needs WIDTHxHEIGHT, each a whole number from 16 to 8192, not \"640x480x2\""},
        {{"--size", " 640x480"},
         "--size needs WIDTHxHEIGHT, each a whole number from 16 to 8192, not \" 640x480\""},
        {{"--size", "8193x100"},
         "--size needs WIDTHxHEIGHT, each a whole number from 16 to 8192, not \"8193x100\""},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--headless=yes"}, "option --headless takes no value"},
        {{"--script"}, "option --script needs a value (FILE)"},
        {{"sim", "--levels", "0"}, "--levels needs a whole number from 1 to 1000000, not \"0\""},
        {{"sim", "--seconds", "0"}, "--seconds needs a number of seconds above 0, not \"0\""},
    };
    for (const Case& c : cases) {
        // A new parser for each case keeps values and errors from one command line out of the
        // next.
        GameLikeParser p;
        const bool ok = p.Parse(c.args);
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        EXPECT_EQ(ok, std::string(c.error).empty());
        // The name is asked for after parsing, so the hint follows the command that was
        // recognized. A bad --levels ends in "(see giants sim --help)", a bad --seed without a
        // command in "(see giants --help)".
        EXPECT_EQ(p.args.Error(),
                  ok ? std::string() : std::string(c.error) + " (see " + p.args.Name() + " --help)");
        EXPECT_EQ(p.args.Error().find('\n'), std::string::npos);
    }

    GameLikeParser p;
    // Mixes both ways of giving a value, a separate word and an equals sign, with a flag that
    // takes none.
    ASSERT_TRUE(p.Parse({"--seed", "+7", "--at=2.5", "--size", "320x480", "--headless"}));
    EXPECT_EQ(p.args.Int("seed"), 7);
    EXPECT_EQ(p.args.Decimal("at"), 2.5);
    ASSERT_TRUE(p.args.SizeOf("size"));
    EXPECT_EQ(p.args.SizeOf("size")->width, 320);
    EXPECT_EQ(p.args.SizeOf("size")->height, 480);
    EXPECT_EQ(p.args.Value("seed"), "+7") << "the text stays readable as given";
    // An option that was not given reads as empty, never as 0, so a caller can tell "absent" from
    // a real zero and choose its own default.
    EXPECT_EQ(p.args.Int("script"), std::nullopt);
    EXPECT_EQ(p.args.Decimal("at").value_or(-1.0), 2.5);
    EXPECT_FALSE(p.args.Decimal("quit-after").has_value());
}

TEST(ArgParser, ACommandWordHasItsOwnOptionsAndHelpWhereverTheOptionsStand) {
    struct Case {
        std::vector<std::string> args;
        const char* command;
        const char* name;
        std::vector<std::string> positional;
    };
    // The command word is found by skipping option values: in "--data-dir sim settings list" the
    // word sim is the folder, so the command is settings. It stays first in the positional list.
    // "-5" counts as a positional although it starts with a dash, and after "--" even "--x" does,
    // while the "--" itself is dropped.
    const Case cases[] = {
        {{"sim", "--json", "--levels", "3"}, "sim", "giants sim", {"sim"}},
        {{"--levels", "3", "sim", "--json"}, "sim", "giants sim", {"sim"}}, // an option before its command
        {{"--data-dir", "sim", "settings", "list"}, "settings", "giants settings", {"settings", "list"}},
        {{"--seed", "5"}, "", "giants", {}},
        {{"frob", "--headless"}, "", "giants", {"frob"}}, // not a command word: the program's own options
        {{"settings", "set", "K", "-5", "--int"},
         "settings",
         "giants settings",
         {"settings", "set", "K", "-5"}},
        {{"settings", "set", "K", "--int", "--", "--x"},
         "settings",
         "giants settings",
         {"settings", "set", "K", "--x"}},
    };
    for (const Case& c : cases) {
        GameLikeParser p;
        SCOPED_TRACE(c.args.front());
        ASSERT_TRUE(p.Parse(c.args)) << p.args.Error();
        EXPECT_EQ(p.args.CommandName(), c.command);
        EXPECT_EQ(p.args.Name(), c.name);
        EXPECT_EQ(p.args.Positional(), c.positional);
    }

    // Each set refuses the other's options, naming its own help.
    GameLikeParser sim;
    // The command decides which options are known, so --headless fails here although the program
    // declares it. The reverse holds for --json without sim.
    EXPECT_FALSE(sim.Parse({"sim", "--json", "--headless"}));
    EXPECT_EQ(sim.args.Error(), "unknown option --headless (see giants sim --help)");
    GameLikeParser game;
    EXPECT_FALSE(game.Parse({"--json"}));
    EXPECT_EQ(game.args.Error(), "unknown option --json (see giants --help)");
    GameLikeParser settings;
    EXPECT_FALSE(settings.Parse({"settings", "list", "--seed", "1"}));
    EXPECT_EQ(settings.args.Error(), "unknown option --seed (see giants settings --help)");

    // --help is the command's.
    GameLikeParser help;
    // Asking for help is a successful parse, not an error. The caller fetches the text afterwards,
    // and the command word on the same line decides whose text it is.
    ASSERT_TRUE(help.Parse({"sim", "--help"}));
    const std::string simHelp = help.args.Help();
    // rfind with start 0 can match just at the beginning, so this checks that the text opens with
    // the usage line.
    EXPECT_EQ(simHelp.rfind("usage: giants sim [options] --json\n", 0), 0u) << simHelp;
    // --data-dir is not declared by GameLikeParser. It comes from the parser itself and appears in
    // a command's help too.
    for (const char* part :
         {"--levels K", "--seconds SECONDS", "--json", "--data-dir DIR", "sim's own words"})
        EXPECT_NE(simHelp.find(part), std::string::npos) << part;
    EXPECT_EQ(simHelp.find("--headless"), std::string::npos);
    GameLikeParser general;
    ASSERT_TRUE(general.Parse({"--help"}));
    const std::string gameHelp = general.args.Help();
    // The general help gives each command a row with its summary. The spaces around the command
    // words make the match look for that row and not for the same letters inside another word.
    for (const char* part :
         {"--headless", "--size WxH", "  sim ", "levels headless", "  settings ", "the store"})
        EXPECT_NE(gameHelp.find(part), std::string::npos) << part;
    EXPECT_EQ(gameHelp.find("--levels"), std::string::npos);
}

TEST(ArgParser, AnAssetsFolderThatIsNotThereIsRefused) {
    testing_support::TempDir dir;
    ArgParser missing("giants", "");
    // Parsing accepts the path as plain text; whether the folder exists is decided in
    // ApplyGlobals. That error carries no --help hint, since the command line itself was well
    // formed.
    ASSERT_TRUE(missing.Parse({"--assets", (dir.Path() / "none").string()}));
    EXPECT_FALSE(missing.ApplyGlobals());
    EXPECT_EQ(missing.Error(), "--assets " + (dir.Path() / "none").string() + ": no such folder");

    // The assets folder is process-wide, so applying the option changes it for the tests that
    // follow. The old value is kept to confirm that the reset below brings it back.
    const auto before = platform::Paths::AssetsDir();
    ArgParser present("giants", "");
    ASSERT_TRUE(present.Parse({"--assets", dir.Str()}));
    EXPECT_TRUE(present.ApplyGlobals()) << present.Error();
    EXPECT_EQ(platform::Paths::AssetsDir(), dir.Path());
    platform::Paths::SetAssetsDir({}); // back to the built-in folder for the other tests
    EXPECT_EQ(platform::Paths::AssetsDir(), before);
}

} // namespace
