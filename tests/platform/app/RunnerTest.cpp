/*
 * Plays short scripts through the Runner without a window and checks what comes out: the exit
 * code, the clocks, the log and the JSON report. The fixture builds a start screen, a HUD and a
 * joystick zone, the last two hidden; a press on Start calls an operation of the little game,
 * which swaps the screens, so scripts that steer or look at the HUD must press Start first. Script
 * and report live in the test's data directory, and a script has to be loaded before the run
 * begins. Tests that go through several cases build a fresh World for each, because the game clock
 * and frame count belong to the world.
 */
#include "platform/app/Runner.h"
#include "platform/app/StopSignals.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/Panel.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/support/TestWorld.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

using namespace platform;
using json = nlohmann::ordered_json;

namespace {

/// The little game of the test scene: a start button shows the HUD and the
/// joystick; J adds coins; it records the joystick's deflection each frame.
class MiniGame : public Component {
    GIANTS_COMPONENT(MiniGame)
public:
    // BuildScene fills these for the fixture's world. Cases with a World of their own set just
    // coinsText and never call StartGame, which uses these three references unchecked.
    ObjectRef startUI, hud, stickZone;
    Ref<Text> coinsText;
    Ref<Joystick> stick;
    int coins = 0;
    // Game time and deflection, appended once a frame, so the times never decrease and
    // DeflectionAt can stop at its first match.
    std::vector<std::pair<double, Vec2>> deflections;

    // Reached from the Start button, whose target names this operation. Other names go on to the
    // base class, and true tells the caller that the operation was known.
    bool CallOperation(std::string_view name) override {
        if (name != "StartGame") return Component::CallOperation(name);
        startUI->SetActive(false);
        hud->SetActive(true);
        stickZone->SetActive(true);
        Log::Info("游戏开始");
        return true;
    }
    void OnFrame() override {
        auto* input = GetWorld().GetSystem<InputSystem>();
        // KeyDown answers for the frame of the press, so a scripted key earns 100 once: J at 3 s
        // and at 3.2 s make 200. The system is used unchecked and must be installed before the
        // first frame; coinsText must be set in a world whose script presses J.
        if (input->KeyDown(Key::J)) {
            coins += 100;
            coinsText->text = std::to_string(coins);
        }
        // The worlds made inside the tests have no joystick; the reference stays empty there and
        // nothing is recorded.
        if (stick) deflections.emplace_back(GetWorld().Time().time, stick->Deflection());
    }
};

// Holds the scene and the helpers that write a script, make options and read the report back.
// Tests that create their own World still use the helpers and the log from here.
class RunnerTest : public testing_support::WorldTest {
protected:
    RunnerTest() { BuildScene(); }

    SceneObject& Element(const char* name, SceneObject* parent, Vec2 position, Vec2 size) {
        SceneObject& o = world->CreateObject(name, parent);
        o.AddComponent<RectTransform>(position, size);
        return o;
    }
    // The size is fixed at 200 x 100. The covering picture in the test of hidden controls relies
    // on it: 400 x 400 at the same position hides the whole button.
    Button& MakeButton(const char* name, SceneObject* parent, Vec2 position) {
        SceneObject& o = Element(name, parent, position, {200, 100});
        o.AddComponent<Image>("button");
        return o.AddComponent<Button>();
    }

    void BuildScene() {
        SceneObject& canvas = world->CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        SceneObject& startUI = Element("StartUI", &canvas, {0, 0}, {1080, 1920});
        startUI.AddComponent<Panel>();
        SceneObject& hud = Element("HUD", &canvas, {0, 0}, {1080, 1920});
        hud.AddComponent<Panel>();
        game = &world->CreateObject("Game").AddComponent<MiniGame>();
        // The string must match the name MiniGame::CallOperation compares with, otherwise a press
        // would count as a click but leave the start screen up.
        MakeButton("Start", &startUI, {0, -400}).AddTarget(*game, "StartGame");
        // Inactive by itself while its parent is showing, so pressing it at the very start must be
        // reported as hidden, not as missing.
        MakeButton("Secret", &startUI, {0, 0}).Object().SetActive(false);
        Text& coins = Element("CoinText", &hud, {0, 800}, {300, 80}).AddComponent<Text>("0");
        // Deliberately the same name as the HUD's label; a report keyed by bare names would lose
        // one of the two.
        Element("CoinText", &startUI, {0, 800}, {300, 80}).AddComponent<Text>("LEVEL 1");
        Image& bar = Element("HealthBar", &hud, {0, 700}, {600, 40}).AddComponent<Image>("bar");
        bar.type = Image::Type::Filled;
        // A value below zero shows that the report passes on the fill the game set rather than one
        // limited to 0..1.
        bar.SetFillAmount(-0.5f);

        SceneObject& zone = Element("Joystick", &canvas, {0, 0}, {540, 960});
        auto& zr = *zone.GetComponent<RectTransform>();
        // With anchors and pivot at 0 the zone's lower-left corner sits on its parent's, so 540 x
        // 960 covers the lower-left quarter of a 1080 x 1920 screen.
        zr.anchorMin = zr.anchorMax = zr.pivot = Vec2(0.0f);
        Joystick& stick = zone.AddComponent<Joystick>();
        SceneObject& bg = Element("Background", &zone, {0, 0}, {300, 300});
        stick.background = bg.GetComponent<RectTransform>();
        stick.handle = Element("Handle", &bg, {0, 0}, {120, 120}).GetComponent<RectTransform>();
        // The limit for scripted deflections: (30, 40) has length 50 and passes unchanged, while
        // (200, 0) is cut to (100, 0).
        stick.radius = 100.0f;

        game->startUI = startUI;
        game->hud = hud;
        game->stickZone = zone;
        game->coinsText = coins;
        game->stick = stick;
        // Hidden until StartGame runs. This is why a joystick action at 0.2 s finds no visible
        // joystick.
        hud.SetActive(false);
        zone.SetActive(false);
    }

    // The stream is a temporary, closed at the end of its statement, so the text is on disk before
    // the path is returned. The file name is the same on each call: a second call replaces the
    // script, so load the first one before writing another.
    std::string WriteScript(const std::string& text) {
        const std::string path = (dataDir.Path() / "run.txt").string();
        std::ofstream(path) << text;
        return path;
    }
    // The folder "out" is not made here, so writing the report has to cope with a directory that
    // may not exist yet. Tests that don't look at the report clear reportPath.
    RunOptions Options(const std::string& script) {
        RunOptions o;
        o.program = "test";
        o.forceHeadless = true;
        o.scriptPath = script;
        o.reportPath = (dataDir.Path() / "out" / "report.json").string();
        return o;
    }
    // Parsing throws if the file is missing or is not JSON, which fails the test. The ordered JSON
    // type keeps the fields as they stand in the file, and the check of their order depends on
    // that.
    json ReadReport(const RunOptions& o) {
        std::ifstream in(o.reportPath);
        return json::parse(in);
    }
    // Takes the first frame at or after t. If the run ended earlier, the result is a vector no
    // joystick here can reach, so the comparison fails instead of passing on an old value.
    Vec2 DeflectionAt(double t) const {
        for (const auto& [time, d] : game->deflections)
            if (time >= t) return d;
        return Vec2(-999.0f);
    }

    MiniGame* game = nullptr;
};

TEST_F(RunnerTest, AScriptedRunDrivesTheUiLikeAPersonAndReportsTheOutcome) {
    const std::string script = WriteScript("# start, steer, earn\n"
                                           "0.5 press Start\n"
                                           "1.5 joystick 30 40\n"
                                           "2 joystick 200 0\n"
                                           "2.5 joystick 0 0\n"
                                           "3 key J\n"
                                           "3.2 key J\n"
                                           "4 quit\n"
                                           "9 key J\n");
    RunOptions o = Options(script);
    Runner runner(*world, o);
    ASSERT_TRUE(runner.LoadScript());
    // Three entries, one for each value type, each with just the field that its type selects. The
    // report must pick that field and write it as a plain JSON value under the key.
    runner.Report().SetSettingsSource([] {
        std::vector<SettingsStore::Entry> list(3);
        list[0].key = "Coin";
        list[0].type = SettingsStore::Type::Int;
        list[0].intValue = 200;
        list[1].key = "_Volume";
        list[1].type = SettingsStore::Type::Float;
        list[1].floatValue = 0.5;
        list[2].key = "_KORVA_UDID_";
        list[2].type = SettingsStore::Type::String;
        list[2].stringValue = "u-1";
        return list;
    });
    // Called when the report is made, not when it is registered: coins is still 0 here, and the
    // report is expected to say 200.
    ASSERT_TRUE(runner.Report().AddContributor("game", [this](World&) {
        return json{{"coins", game->coins}};
    }));
    // "frames" belongs to the report itself, so the contributor is refused. The refusal is logged
    // at once, which makes it the first log entry, ahead of the lines from the run.
    EXPECT_FALSE(runner.Report().AddContributor("frames", [](World&) { return json(); }));
    EXPECT_EQ(runner.Run(), 0);
    EXPECT_TRUE(runner.Headless());

    // What the game saw, frame by frame.
    EXPECT_EQ(DeflectionAt(1.0), Vec2(0.0f));
    // Looked up 0.1 s after the action at 1.5 s, which leaves several frames for the pointer to
    // reach the joystick.
    EXPECT_EQ(DeflectionAt(1.6), Vec2(30.0f, 40.0f));
    EXPECT_EQ(DeflectionAt(2.1), Vec2(100.0f, 0.0f)) << "limited to the radius";
    EXPECT_EQ(DeflectionAt(2.6), Vec2(0.0f)) << "let go";
    EXPECT_EQ(game->coins, 200) << "the key after quit never ran";

    const json r = ReadReport(o);
    const std::vector<std::string> fields = {"frames",   "gameTime", "scene",   "headless", "errors",
                                             "log",      "panels",   "buttons", "texts",    "images",
                                             "joystick", "settings", "game"};
    std::vector<std::string> got;
    for (auto it = r.begin(); it != r.end(); ++it)
        got.push_back(it.key());
    EXPECT_EQ(got, fields);
    // 4 s at 60 frames a second are 240 frames, and quit takes effect before the frame at 4 s. The
    // range leaves room for rounding in the summed clock.
    EXPECT_GE(r["frames"].get<int>(), 238);
    EXPECT_LE(r["frames"].get<int>(), 240);
    EXPECT_LT(r["gameTime"].get<double>(), 4.0) << "quit ends the run before the frame at 4 s";
    EXPECT_GT(r["gameTime"].get<double>(), 3.9);
    EXPECT_TRUE(r["headless"].get<bool>());
    EXPECT_TRUE(r["errors"].empty());
    // The report's log reaches back before Run: the refused contributor comes first, then the
    // headless notice, then the game's own line from the Start click.
    ASSERT_EQ(r["log"].size(), 3u);
    EXPECT_EQ(r["log"][0], (json{{"level", "error"},
                                 {"text", "run report: the field \"frames\" is already taken or invalid"}}));
    EXPECT_EQ(r["log"][1], (json{{"level", "info"}, {"text", "test: running headless"}}));
    EXPECT_EQ(r["log"][2], (json{{"level", "info"}, {"text", "游戏开始"}}));
    const json shown = {{"active", true}, {"visible", true}},
               hidden = {{"active", false}, {"visible", false}};
    // The canvas is listed beside the two panels, under its own path. After the Start press the
    // two screens have changed places.
    EXPECT_EQ(r["panels"], (json{{"Canvas", shown}, {"Canvas/StartUI", hidden}, {"Canvas/HUD", shown}}));
    // Visibility follows the hidden parent, while interactable is the button's own state and stays
    // true.
    EXPECT_EQ(r["buttons"]["Canvas/StartUI/Start"],
              (json{{"visible", false}, {"interactable", true}, {"clicks", 1}}));
    EXPECT_EQ(r["texts"], (json{{"Canvas/HUD/CoinText", "200"}, {"Canvas/StartUI/CoinText", "LEVEL 1"}}))
        << "labels of the same name are told apart by their path";
    EXPECT_EQ(r["images"]["Canvas/HUD/HealthBar"], -0.5) << "the fill as set";
    // The script's "joystick 0 0" lets the pointer go, so the stick ends not pressed as well as
    // centred.
    EXPECT_EQ(r["joystick"], (json{{"visible", true}, {"pressed", false}, {"x", 0.0}, {"y", 0.0}}));
    EXPECT_EQ(r["settings"], (json{{"Coin", 200}, {"_Volume", 0.5}, {"_KORVA_UDID_", "u-1"}}));
    EXPECT_EQ(r["game"], (json{{"coins", 200}}));
}

TEST_F(RunnerTest, PressingAHiddenOrMissingControlIsAnErrorLineAndTheRunGoesOn) {
    const std::string script = WriteScript("0.2 joystick 10 10\n"
                                           "0.5 press Secret\n"
                                           "0.5 press Nowhere\n"
                                           "0.6 press Start\n"
                                           "1 press Start\n"
                                           "1.5 pointer-down 100 100\n"
                                           "1.6 press Start\n"
                                           "1.7 pointer-up\n"
                                           "1.8 press Veiled\n"
                                           "2 quit\n");
    // A button under a picture: a person's tap would land on the picture.
    SceneObject& hud = *game->hud;
    // The HUD is still hidden here and is shown by the press at 0.6 s. By 1.8 s the button is
    // visible, so the error must name the picture over it instead of calling it hidden.
    Button& veiled = MakeButton("Veiled", &hud, {0, 300});
    // Created after the button under the same parent, and so drawn over it.
    Element("Veil", &hud, {0, 300}, {400, 400}).AddComponent<Image>("veil");
    RunOptions o = Options(script);
    Runner runner(*world, o);
    ASSERT_TRUE(runner.LoadScript());
    EXPECT_EQ(runner.Run(), 0);
    EXPECT_EQ(veiled.ClickCount(), 0);
    const json r = ReadReport(o);
    const json expected = {
        script + ":1: 0.2 joystick 10 10: there is no visible joystick",
        script + ":2: 0.5 press Secret: the control \"Secret\" is hidden",
        script + ":3: 0.5 press Nowhere: there is no control named \"Nowhere\"",
        script + ":5: 1 press Start: the control \"Start\" is hidden",
        script + ":7: 1.6 press Start: the pointer is held (pointer-up or joystick 0 0 first)",
        script + ":9: 1.8 press Veiled: the control \"Veiled\" is covered by \"Canvas/HUD/Veil\"",
    };
    EXPECT_EQ(r["errors"], expected);
    // Counts the error lines in the log against the report's list: six failed actions give six
    // lines, so none is logged twice and no other error slips in.
    int errorLines = 0;
    for (const auto& line : r["log"])
        if (line["level"] == "error") ++errorLines;
    EXPECT_EQ(errorLines, 6);
    EXPECT_EQ(r["panels"]["Canvas/HUD"]["visible"], true) << "the press after the errors went through";
    EXPECT_EQ(r["buttons"]["Canvas/StartUI/Start"]["clicks"], 1);
}

TEST_F(RunnerTest, AListMadeFromATemplateIsReportedEntryByEntryAndPressesHitTheControlOnTop) {
    // The gun screen's entries: copies of one template under one parent.
    SceneObject& tpl = world->CreateTemplate("GunItem");
    tpl.AddComponent<RectTransform>(Vec2(0.0f), Vec2(200.0f, 100.0f));
    tpl.AddComponent<Image>("slot");
    tpl.AddComponent<Button>();
    SceneObject& label = world->CreateObject("Name", &tpl);
    label.AddComponent<RectTransform>();
    label.AddComponent<Text>();
    SceneObject& guns = Element("Guns", game->hud.Get(), {0, 0}, {1080, 1920});
    const char* names[] = {"AK", "M4", "AWP"};
    for (int i = 0; i < 3; ++i) {
        SceneObject& item = world->Instantiate(tpl, &guns);
        // The centres lie at x = -300, 0 and 300; entries 200 wide leave gaps of 100, so a press
        // on one cannot land on its neighbour.
        item.GetComponent<RectTransform>()->anchoredPosition = Vec2(-300.0f + 300.0f * i, -600.0f);
        // Child 0 is the label, the template's single child. Another child added before it would
        // break this lookup.
        item.Child(0)->GetComponent<Text>()->text = names[i];
    }
    // Two copies of one dialog, the later one drawn over the earlier.
    Button& under = MakeButton("Retry", game->hud.Get(), {0, 300});
    // Same name, place and parent as the one before, so the report calls it Retry#2. The script's
    // plain "press Retry" must still pick this one, since it lies on top.
    Button& over = MakeButton("Retry", game->hud.Get(), {0, 300});
    Button& aliased = MakeButton("ShootButton", game->hud.Get(), {300, 300});
    // The script presses "Fire", a name no object here has, so the button can be found through
    // controlName alone.
    aliased.controlName = "Fire";

    // A control can be given by the end of its path. Copies with the same name are counted from
    // the second on, so #3 is the entry labelled AWP.
    const std::string script = WriteScript("0.5 press Start\n"
                                           "1 press Retry\n"
                                           "1.5 press Guns/GunItem(Clone)#3\n"
                                           "2 press Fire\n"
                                           "3 quit\n");
    RunOptions o = Options(script);
    Runner runner(*world, o);
    ASSERT_TRUE(runner.LoadScript());
    EXPECT_EQ(runner.Run(), 0);
    const json r = ReadReport(o);
    EXPECT_EQ(r["errors"], json::array())
        << "the top one of two visible controls is pressed, not reported covered";
    EXPECT_EQ(over.ClickCount(), 1);
    EXPECT_EQ(under.ClickCount(), 0);
    EXPECT_EQ(aliased.ClickCount(), 1) << "found by the control name the game gave it";
    const std::string list = "Canvas/HUD/Guns/";
    EXPECT_EQ(r["buttons"][list + "GunItem(Clone)"]["clicks"], 0);
    EXPECT_EQ(r["buttons"][list + "GunItem(Clone)#2"]["clicks"], 0);
    EXPECT_EQ(r["buttons"][list + "GunItem(Clone)#3"]["clicks"], 1);
    EXPECT_EQ(r["texts"][list + "GunItem(Clone)/Name"], "AK");
    EXPECT_EQ(r["texts"][list + "GunItem(Clone)#2/Name"], "M4");
    EXPECT_EQ(r["texts"][list + "GunItem(Clone)#3/Name"], "AWP");
    EXPECT_EQ(r["buttons"]["Canvas/HUD/Retry"]["clicks"], 0);
    EXPECT_EQ(r["buttons"]["Canvas/HUD/Retry#2"]["clicks"], 1);
    // Start, Secret and the health bar make three, the list entries three more, the two Retry
    // buttons and ShootButton the last three. Inactive Secret counts; the template does not.
    EXPECT_EQ(r["images"].size(), 9u) << "every image is an entry of its own";
}

// The first line is valid, yet it must not run: the whole script is checked on loading, so a
// mistake further down leaves the frame count at 0 and no report behind.
TEST_F(RunnerTest, AMalformedScriptStopsTheRunBeforeItStarts) {
    const std::string script = WriteScript("0.5 press Start\n2 joystick 30\n");
    RunOptions o = Options(script);
    Runner runner(*world, o);
    EXPECT_FALSE(runner.LoadScript());
    EXPECT_EQ(runner.ScriptError(), script + ":2: joystick takes two numbers: X Y");
    EXPECT_TRUE(log->Contains(script + ":2: joystick takes two numbers: X Y", LogLevel::Error));
    EXPECT_EQ(world->Time().frameCount, 0u);
    EXPECT_FALSE(std::filesystem::exists(o.reportPath));
}

TEST_F(RunnerTest, AScriptedRunEndsAtQuitAfterOrTenSecondsAfterItsLastAction) {
    struct Case {
        const char* script;
        std::optional<double> quitAfter;
        double endsAt;
    };
    // Without quitAfter the run ends ten seconds after the last action: 2.5 + 10 = 12.5, and 0 +
    // 10 for a script with no action. A quitAfter replaces that tail, and it also wins over a
    // later quit, as with 3 s against 30 s.
    const Case cases[] = {
        {"1 key J\n", std::nullopt, 11.0},
        {"1 key J\n2.5 press Start\n", std::nullopt, 12.5},
        {"1 key J\n", 2.0, 2.0},
        {"1 key J\n30 quit\n", 3.0, 3.0},
        {"# nothing\n", std::nullopt, 10.0},
    };
    for (const Case& c : cases) {
        // This world has no controls, so "press Start" fails in the second case; its time still
        // counts as the last action, and the run still returns 0.
        World w;
        RunOptions o = Options(WriteScript(c.script));
        o.quitAfter = c.quitAfter;
        o.reportPath.clear();
        Runner runner(w, o);
        ASSERT_TRUE(runner.LoadScript());
        EXPECT_EQ(runner.Run(), 0);
        // The end may come up to one frame late, since the clock moves in whole frames. The small
        // allowance below covers rounding in the sum.
        EXPECT_GE(w.Time().time, c.endsAt - 1e-6) << c.script;
        EXPECT_LT(w.Time().time, c.endsAt + 1.0 / 60.0) << c.script;
    }
}

/// Pauses the game (time scale 0) once the game clock reaches `pauseAt`; its
/// operation "Resume" (the pause menu's button) lets time run again.
class Pauser : public Component {
    GIANTS_COMPONENT(Pauser)
public:
    double pauseAt = 1.0;
    // Stays true after Resume. Without it the next frame would pause the game again, because the
    // clock is already past pauseAt.
    bool paused = false;
    bool CallOperation(std::string_view name) override {
        if (name != "Resume") return Component::CallOperation(name);
        GetWorld().SetTimeScale(1.0f);
        return true;
    }
    void OnFrame() override {
        // The allowance absorbs rounding in the summed frame times, so the pause falls on the
        // frame at 1 s and not on the one after.
        if (paused || GetWorld().Time().time + 1e-9 < pauseAt) return;
        paused = true;
        GetWorld().SetTimeScale(0.0f);
    }
};

TEST_F(RunnerTest, APausedGameStillGetsItsActionsAndEndsTheScriptedRun) {
    // The game pauses itself at 1 s of game time. Each case: the script, --quit-after,
    // then where the run ends (run clock and game clock) and the coins its J keys earned.
    struct Case {
        const char* what;
        const char* script;
        std::optional<double> quitAfter;
        double runEnd, gameEnd;
        int coins;
    };
    // `quit` ends the run before the frame at its time; the game pauses after its frame at 1 s,
    // and the frame of the Resume click (its release, a frame after the press) is still paused.
    constexpr double kFrame = 1.0 / 60.0;
    // In the resume cases the game clock misses the time from 1 s to one frame after the press at
    // 2 s, that is 1 + 1/60 s. A run of 3.5 s therefore ends at about 2.483 s of game time. In the
    // second case the run ends at 2 + 10 = 12 s while the game clock still shows 1 s.
    const Case cases[] = {
        {"quit-after counts the pause", "2 key J\n", 3.0, 3.0, 1.0, 100},
        {"the tail after the last action counts the pause", "2 key J\n", std::nullopt, 12.0, 1.0, 100},
        {"quit comes during the pause", "1.5 key J\n2.5 quit\n", std::nullopt, 2.5 - kFrame, 1.0, 100},
        {"the pause menu's button resumes the game", "2 press Resume\n3 key J\n4 quit\n", std::nullopt,
         4.0 - kFrame, 4.0 - kFrame - (1.0 + kFrame), 100},
        {"actions after the resume keep the run clock", "0.5 key J\n2 press Resume\n2.5 key J\n", 3.5, 3.5,
         3.5 - (1.0 + kFrame), 200},
    };
    for (const Case& c : cases) {
        World w;
        SceneObject& canvas = w.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        Pauser& pauser = w.CreateObject("Pauser").AddComponent<Pauser>();
        SceneObject& resume = w.CreateObject("Resume", &canvas);
        resume.AddComponent<RectTransform>(Vec2(0.0f), Vec2(200.0f, 100.0f));
        resume.AddComponent<Image>("button");
        // The script finds the button by its object name; the operation of the same name is what
        // the Pauser answers to.
        resume.AddComponent<Button>().AddTarget(pauser, "Resume");
        Text& coins = w.CreateObject("Coins", &canvas).AddComponent<Text>("0");
        MiniGame& mini = w.CreateObject("Game").AddComponent<MiniGame>();
        mini.coinsText = coins;

        RunOptions o = Options(WriteScript(c.script));
        o.quitAfter = c.quitAfter;
        o.reportPath.clear();
        Runner runner(w, o);
        ASSERT_TRUE(runner.LoadScript());
        EXPECT_EQ(runner.Run(), 0) << c.what;
        EXPECT_TRUE(runner.ScriptErrors().empty()) << c.what;
        EXPECT_NEAR(runner.RunClock(), c.runEnd, 1e-4) << c.what;
        EXPECT_NEAR(w.Time().time, c.gameEnd, 1e-4) << c.what;
        // Paused frames count too: 12 s of run clock are about 720 frames, though the game clock
        // stopped after the first 60 or so.
        EXPECT_NEAR(static_cast<double>(w.Time().frameCount), c.runEnd * 60.0, 1.5) << c.what;
        EXPECT_EQ(mini.coins, c.coins) << c.what;
        // The message of the real time limit contains these words, so this shows that each run
        // reached its proper end instead of being cut off.
        EXPECT_FALSE(log->Contains("real time")) << c.what;
    }
}

// A scripted Escape reached the game as a plain key and paused nothing, though the real key pauses.
TEST_F(RunnerTest, AScriptedEscapePausesAndGoesOnAsTheRealKeyDoes) {
    /// Counts the frames that saw Escape, which the pause takes for itself.
    class EscapeWatch : public Component {
        GIANTS_COMPONENT(EscapeWatch)
    public:
        int seen = 0;
        void OnFrame() override {
            // Frames go on during the pause, as the coins earned then show, so an Escape let
            // through at any moment would be counted.
            if (GetWorld().GetSystem<InputSystem>()->KeyDown(Key::Escape)) ++seen;
        }
    };
    struct Case {
        const char* what;
        const char* script;
        double gameEnd; ///< the game clock when the run ends at run clock 5
        int coins;      ///< keys still reach the game while it is paused
    };
    // The second case stands still from 1 s to 3 s, so 5 s of run clock leave 3 s of game clock.
    // Its J at 2 s falls into the pause and the one at 4 s after it, and both earn 100.
    const Case cases[] = {
        {"paused from 1 s to the end", "1 key Escape\n2 key J\n5 quit\n", 1.0, 100},
        {"paused from 1 s to 3 s", "1 key Escape\n2 key J\n3 key Escape\n4 key J\n5 quit\n", 3.0, 200},
        {"never paused", "2 key J\n5 quit\n", 5.0, 100},
    };
    constexpr double kFrame = 1.0 / 60.0;
    for (const Case& c : cases) {
        World w;
        MiniGame& mini = w.CreateObject("Game").AddComponent<MiniGame>();
        mini.coinsText = w.CreateObject("Coins").AddComponent<Text>("0");
        EscapeWatch& watch = w.CreateObject("Watch").AddComponent<EscapeWatch>();
        RunOptions o = Options(WriteScript(c.script));
        o.reportPath.clear();
        Runner runner(w, o);
        ASSERT_TRUE(runner.LoadScript());
        EXPECT_EQ(runner.Run(), 0) << c.what;
        EXPECT_NEAR(runner.RunClock(), 5.0 - kFrame, 1e-4) << c.what;
        // Two frames either way leave room for the frame on which a pause or a resume takes hold.
        EXPECT_NEAR(w.Time().time, c.gameEnd - kFrame, 2 * kFrame) << c.what;
        EXPECT_EQ(mini.coins, c.coins) << c.what;
        EXPECT_EQ(watch.seen, 0) << c.what << ": Escape reached the game";
    }
}

TEST_F(RunnerTest, ARunThatCannotReachItsEndStopsAtItsRealTimeLimitWithOneLine) {
    // At 60 frames a second such a scale adds under two billionths of a second a frame, so the 2 s
    // of quitAfter would take over a billion frames.
    world->SetTimeScale(1e-7f); // not paused, but the game clock all but stands still
    RunOptions o = Options(WriteScript("1 key J\n"));
    o.quitAfter = 2.0;
    o.realTimeLimit = 0.2;
    Runner runner(*world, o);
    ASSERT_TRUE(runner.LoadScript());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.Run(), 1) << "a run ended by its limit is not a success";
    // A wide bound for a limit of 0.2 s: it catches a run that does not stop, without failing on a
    // slow machine.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    const std::string line = "test: the run took more than its 0.2 s of real time (the game's time scale "
                             "stayed near 0?); ending it";
    EXPECT_EQ(log->Count(line), 1);
    const json r = ReadReport(o);
    EXPECT_GT(r["frames"].get<int>(), 0);
    EXPECT_EQ(r["log"].back()["text"], line) << "the report is still written";
}

/// Stands in for a terminal's Ctrl+C when no stop handler is installed: the
/// test process must survive the signal (the default would end it).
extern "C" void IgnoreSignal(int) {}

TEST_F(RunnerTest, ACtrlCBeforeTheFirstFrameStillEndsTheRunWithItsReport) {
    struct Case {
        const char* what;
        bool programGuard; // the program's own StopSignals, installed before the world is built
    };
    const Case cases[] = {{"received by the Runner from its construction on", false},
                          {"received while the program starts up, before the Runner", true}};
    for (const Case& c : cases) {
        // Installed before anything else, so that a signal nobody handles makes the checks below
        // fail instead of ending the test process. The handler found here is put back after each
        // case.
        auto* previous = std::signal(SIGINT, IgnoreSignal);
        {
            std::optional<StopSignals> early;
            if (c.programGuard) {
                // The guard must stand before the signal is raised. The Runner does not exist yet,
                // so the request has to outlast the building of the world and the loading of the
                // script.
                early.emplace();
                std::raise(SIGINT); // the service layer is still starting
            }
            World w;
            RunOptions o = Options(WriteScript("1 key J\n"));
            o.quitAfter = 30.0;
            Runner runner(w, o);
            ASSERT_TRUE(runner.LoadScript());
            if (!c.programGuard) std::raise(SIGINT); // the first scene is still loading
            // Being stopped by a signal counts as a success, unlike running into the real time
            // limit, which returns 1.
            EXPECT_EQ(runner.Run(), 0) << c.what;
            EXPECT_EQ(w.Time().frameCount, 0u) << c.what;
            const json r = ReadReport(o);
            EXPECT_EQ(r["frames"], 0) << c.what;
            EXPECT_EQ(r["log"].back()["text"], "test: stopped by a signal") << c.what;
        }
        // Placed after the inner block, so the Runner and the guard are already destroyed when the
        // old handler returns.
        std::signal(SIGINT, previous);
    }
    // A later run starts without the old request.
    World w;
    // A stop request left over from the cases above would end this run at frame 0, and the clock
    // would never reach 0.1 s.
    RunOptions o = Options("");
    o.quitAfter = 0.1;
    Runner runner(w, o);
    EXPECT_EQ(runner.Run(), 0);
    EXPECT_GE(w.Time().time, 0.1 - 1e-6);
}

TEST_F(RunnerTest, AReportThatCannotBeWrittenFailsTheRunWithOneMessage) {
    // An ordinary file used as if it were a directory: no path below it can be created, so writing
    // the report is bound to fail.
    const std::string blocker = (dataDir.Path() / "file").string();
    std::ofstream(blocker) << "x";
    RunOptions o = Options("");
    o.quitAfter = 0.1;
    o.reportPath = blocker + "/report.json";
    Runner runner(*world, o);
    ASSERT_TRUE(runner.LoadScript());
    EXPECT_EQ(runner.Run(), 1);
    // The message names the .tmp path because the report is written there first. The run itself
    // went well; the lost report alone turns the exit code into 1.
    EXPECT_EQ(log->Count("test: cannot write the report to " + o.reportPath + ".tmp"), 1);
}

} // namespace
