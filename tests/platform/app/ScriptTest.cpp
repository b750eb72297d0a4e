/*
 * Feeds script text held in string literals to ParseScript and compares the actions or the error
 * text that comes back, with one case sending a path through LoadScript. The second argument is
 * only the name put in front of error messages, so no file is needed. A good script yields actions
 * sorted by time, each remembering its source line and text. A bad one yields a single message and
 * no actions at all, which is why the success cases assert Ok() before they index into the list.
 */
#include "platform/app/Script.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A std::string and not a character pointer, so that + can join it to the literals in the tests
// below.
const std::string kBom = "\xEF\xBB\xBF"; // UTF-8's byte-order mark

TEST(ScriptParse, ReadsEveryActionSkipsCommentsAndKeepsTimeOrder) {
    // Eleven lines, of which the first is a comment and the second is blank, leave nine actions.
    // They are out of time order on purpose: 2.5 comes before 0.5, and a second 2.5 follows 4.
    const auto s = ParseScript("# a run\n"
                               "\n"
                               "2.5 joystick 30 -40   # push up-right\n"
                               "0.5 press Start Game\n"
                               "1 pointer-down 100 200\n"
                               "1 pointer-move 110.5 200\n"
                               "1 pointer-up\n"
                               "3 key j\n"
                               "   4 quit\n"
                               "2.5 joystick 0 0\n"
                               "5 press Gun#2\n",
                               "run.txt");
    ASSERT_TRUE(s.Ok()) << s.error;
    // This has to be an ASSERT, because the checks below index up to element 8 and would read past
    // the end of a shorter list.
    ASSERT_EQ(s.actions.size(), 9u);
    using K = ScriptAction::Kind;
    // The order expected after sorting. The three actions at time 1 and the two at 2.5 must stay
    // in file order, so a sort that is not stable could put pointer-up before pointer-down and
    // fail here.
    const std::vector<std::pair<K, double>> expected = {
        {K::Press, 0.5},    {K::PointerDown, 1}, {K::PointerMove, 1}, {K::PointerUp, 1}, {K::Joystick, 2.5},
        {K::Joystick, 2.5}, {K::Key, 3},         {K::Quit, 4},        {K::Press, 5}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(s.actions[i].kind, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(s.actions[i].time, expected[i].second) << i;
    }
    EXPECT_EQ(s.actions[0].name, "Start Game") << "a name is the rest of the line";
    EXPECT_EQ(s.actions[0].line, 4);
    EXPECT_EQ(s.actions[2].xy, Vec2(110.5f, 200.0f));
    EXPECT_EQ(s.actions[4].xy, Vec2(30.0f, -40.0f)) << "equal times keep file order";
    EXPECT_EQ(s.actions[5].xy, Vec2(0.0f, 0.0f));
    EXPECT_EQ(s.actions[6].key, Key::J);
    EXPECT_EQ(s.actions[8].name, "Gun#2") << "# inside a word is not a comment";
}

TEST(ScriptParse, AMalformedLineIsNamedByFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The whole message is compared, so any change of wording in the parser must be repeated here.
    // The last two rows lie on either side of zero: -1e300 is far beyond a float, while 4e38 is
    // just above the largest one, about 3.4e38.
    const Case cases[] = {
        {"1 quit\nsoon quit\n", "s.txt:2: \"soon\" is not a time in seconds (a number, 0 or more)"},
        {"-1 quit\n", "s.txt:1: \"-1\" is not a time in seconds (a number, 0 or more)"},
        {"nan quit\n", "s.txt:1: \"nan\" is not a time in seconds (a number, 0 or more)"},
        {"1\n", "s.txt:1: an action is missing after the time"},
        {"1 jump\n", "s.txt:1: unknown action \"jump\" (press, pointer-down, pointer-move, pointer-up, "
                     "joystick, key, quit)"},
        {"1 press\n", "s.txt:1: press needs the name of a control"},
        {"# ok\n1 pointer-down 5\n", "s.txt:2: pointer-down takes two numbers: X Y"},
        {"1 joystick 1 2 3\n", "s.txt:1: joystick takes two numbers: X Y"},
        {"1 pointer-move x 2\n", "s.txt:1: pointer-move: \"x 2\" are not two numbers"},
        {"1 pointer-up now\n", "s.txt:1: pointer-up takes no arguments"},
        {"1 key\n", "s.txt:1: key takes one key name"},
        {"1 key Hyper\n", "s.txt:1: key: unknown key \"Hyper\""},
        {"1 quit 0\n", "s.txt:1: quit takes no arguments"},
        {"0x10 quit\n", "s.txt:1: \"0x10\" is not a time in seconds (a number, 0 or more)"},
        {"inf quit\n", "s.txt:1: \"inf\" is not a time in seconds (a number, 0 or more)"},
        {"1e quit\n", "s.txt:1: \"1e\" is not a time in seconds (a number, 0 or more)"},
        {". quit\n", "s.txt:1: \".\" is not a time in seconds (a number, 0 or more)"},
        {"1 joystick 0x1A 0\n", "s.txt:1: joystick: \"0x1A 0\" are not two numbers"},
        {"1 pointer-down 5 infinity\n", "s.txt:1: pointer-down: \"5 infinity\" are not two numbers"},
        // Finite as a double, infinite as a float coordinate.
        {"1 joystick 0.5 -1e300\n", "s.txt:1: joystick: \"0.5 -1e300\" are out of range for coordinates"},
        {"1 pointer-move 4e38 0\n", "s.txt:1: pointer-move: \"4e38 0\" are out of range for coordinates"},
    };
    for (const Case& c : cases) {
        const auto s = ParseScript(c.text, "s.txt");
        EXPECT_EQ(s.error, c.error) << c.text;
        EXPECT_TRUE(s.actions.empty()) << c.text;
    }
    // The second mark is not white space, so it stays attached to the 1 and the word is no longer
    // a number. The message quotes the word with the mark still in it.
    const auto twice = ParseScript(kBom + kBom + "1 quit\n", "s.txt");
    EXPECT_EQ(twice.error, "s.txt:1: \"" + kBom + "1\" is not a time in seconds (a number, 0 or more)")
        << "only one mark is taken off";
}

TEST(ScriptParse, LinesOfOtherBlankCharactersAreBlank) {
    // Vertical tabs and form feeds split words like spaces do; a line of them holds no action.
    const auto s = ParseScript("\v\n\f \t\n1\vquit\f\n", "s.txt");
    ASSERT_TRUE(s.Ok()) << s.error;
    ASSERT_EQ(s.actions.size(), 1u);
    EXPECT_EQ(s.actions[0].kind, ScriptAction::Kind::Quit);
    EXPECT_EQ(s.actions[0].line, 3);
}

TEST(ScriptParse, TimesAreDecimalNumbersAndAByteOrderMarkIsNotPartOfTheFirstLine) {
    struct Case {
        std::string text;
        double time;
    };
    // Accepted spellings: a missing digit on one side of the point, a leading plus, and exponents
    // in either case, as in 2.5E-1, which is 0.25.
    const Case cases[] = {
        {kBom + "1.5 quit\n", 1.5}, // saved by an editor that marks UTF-8
        {kBom + "# a run\n2 quit\n", 2.0},
        {"10 quit\n", 10.0},
        {".5 quit\n", 0.5},
        {"3. quit\n", 3.0},
        {"+2 quit\n", 2.0},
        {"1e1 quit\n", 10.0},
        {"2.5E-1 quit\n", 0.25},
        {"010 quit\n", 10.0}, // decimal, never octal or hexadecimal
    };
    for (const Case& c : cases) {
        const auto s = ParseScript(c.text, "s.txt");
        ASSERT_TRUE(s.Ok()) << c.text << ": " << s.error;
        ASSERT_EQ(s.actions.size(), 1u) << c.text;
        EXPECT_DOUBLE_EQ(s.actions[0].time, c.time) << c.text;
    }
    const auto marked = ParseScript(kBom + "0.5 joystick -1.5e1 20\n", "s.txt");
    ASSERT_TRUE(marked.Ok()) << marked.error;
    EXPECT_EQ(marked.actions[0].line, 1);
    // The stored text starts at the 0, so the mark is gone from the text as well as from the
    // number, and the line is still counted as 1.
    EXPECT_EQ(marked.actions[0].text, "0.5 joystick -1.5e1 20");
    EXPECT_EQ(marked.actions[0].xy, Vec2(-15.0f, 20.0f));
}

TEST(ScriptParse, AnUnreadableFileIsAnError) {
    // A failure to read comes back through the same error field as a parse failure, but with no
    // line number after the path.
    const auto s = LoadScript("/nonexistent/run.txt");
    EXPECT_EQ(s.error, "/nonexistent/run.txt: cannot read the script file");
}

} // namespace
