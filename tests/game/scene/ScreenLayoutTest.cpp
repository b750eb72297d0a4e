// The screens and the HUD laid out from their files: at 540x960 every
// element's rectangle is the one recorded in screen-rects-540x960.txt (the
// layout the game shipped with), and at 1280x720 as at 540x960 no control
// leaves the window and no two controls of one screen overlap, except a
// control meant to sit inside another.
//
// GIANTS_WRITE_SCREEN_RECTS=1 rewrites the recorded file from the current
// layout (after a deliberate change of a screen file).

#include "tests/game/scene/GameSceneFixture.h"

#include "game/ui/PursuitWarning.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace giants;

namespace {

using platform::SceneObject;

// The macro must be a string literal, since the compiler joins it to the file name. The same path
// serves for reading and rewriting.
const char* const kRecorded = GIANTS_TEST_SOURCE_DIR "/screen-rects-540x960.txt";

// Puts each parent's name in front in turn, so c under b under a gives "a/b/c". Unlike the keys of
// Rects it adds no "#n", so siblings of one name share a path.
std::string PathOf(const SceneObject& o) {
    std::string path = o.Name();
    for (const SceneObject* p = o.Parent(); p; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

/// Every element under the canvas with its screen rectangle, keyed by path
/// (siblings of one name told apart by "#n" in child order).
std::map<std::string, platform::UIRect> Rects(SceneObject& canvas) {
    // An ordered map, so a rewritten record lists its paths in a stable order.
    std::map<std::string, platform::UIRect> out;
    std::function<void(SceneObject&, const std::string&)> walk = [&](SceneObject& o,
                                                                     const std::string& path) {
        // An element without a RectTransform gets no entry, but its children are still visited.
        if (const auto* rt = o.GetComponent<platform::RectTransform>()) out[path] = rt->ScreenRect();
        std::map<std::string, int> seen;
        for (SceneObject* child : o.Children()) {
            // Counted separately under each parent: the first "Icon" keeps its plain name and the
            // second becomes "Icon#2". Adding or moving a sibling of the same name therefore
            // changes the keys.
            const int n = ++seen[child->Name()];
            walk(*child, path + "/" + child->Name() + (n > 1 ? "#" + std::to_string(n) : ""));
        }
    };
    walk(canvas, canvas.Name());
    return out;
}

std::string Format(const platform::UIRect& r) {
    char buf[128];
    // Position, then size, with two decimals. The record is compared as text, so both sides must
    // come from this format, and differences lost in the rounding do not count.
    std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f %.2f", r.min.x, r.min.y, r.size.x, r.size.y);
    return buf;
}

class ScreenLayoutTest : public GameSceneTest {
protected:
    /// The game scene at `size` pixels with every screen built, the gun
    /// screen's entries included.
    SceneObject& LoadAt(platform::Vec2 size) {
        // The size is set before the scene loads, so the screens are laid out for it from the
        // start.
        platform::InputSystem::Install(*world).SetScreenSize(size);
        LoadGame();
        Press("guns");
        Step();
        SceneObject* canvas = world->Find("Canvas");
        // ASSERT_NE can only be used in a function that returns void, so this check is an EXPECT.
        EXPECT_NE(canvas, nullptr);
        return *canvas;
    }

    struct Control {
        std::string path;
        std::string panel; // the nearest panel around it: panels side by side are shown one at a time
        platform::UIRect rect;
    };

    /// The controls of one screen (a child of the canvas).
    static std::vector<Control> Controls(SceneObject& screen) {
        std::vector<Control> out;
        // The panel is passed by value, so one found in a branch holds for that branch and not for
        // its siblings.
        std::function<void(SceneObject&, const std::string&)> walk = [&](SceneObject& o, std::string panel) {
            // Done before the button check, so a button that is itself a panel is listed under its
            // own path.
            if (o.GetComponent<platform::Panel>()) panel = PathOf(o);
            if (o.GetComponent<platform::Button>())
                if (const auto* rt = o.GetComponent<platform::RectTransform>())
                    out.push_back({PathOf(o), panel, rt->ScreenRect()});
            for (SceneObject* child : o.Children())
                walk(*child, panel);
        };
        walk(screen, PathOf(screen));
        return out;
    }

    static bool Inside(const std::string& inner, const std::string& outer) {
        // The slash keeps "a/bc" from counting as inside "a/b", while "a/b/c" does. The length
        // test comes first, so the index is in range and a path is not inside itself.
        return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
               inner[outer.size()] == '/';
    }

    // Controls are compared only within one screen, as each child of the canvas is taken by
    // itself.
    void ExpectControlsFit(platform::Vec2 size) {
        SceneObject& canvas = LoadAt(size);
        for (SceneObject* screen : canvas.Children()) {
            const auto controls = Controls(*screen);
            for (size_t i = 0; i < controls.size(); ++i) {
                const auto& [path, panel, r] = controls[i];
                // A hundredth of a pixel is allowed for float rounding at the window's edges.
                EXPECT_GE(r.min.x, -0.01f) << path << " leaves the window at " << size.x << "x" << size.y;
                EXPECT_GE(r.min.y, -0.01f) << path;
                EXPECT_LE(r.Max().x, size.x + 0.01f) << path;
                EXPECT_LE(r.Max().y, size.y + 0.01f) << path;
                // Starting after i takes each pair once and does not compare a control with
                // itself.
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    const auto& [other, otherPanel, o] = controls[j];
                    if (Inside(path, other) || Inside(other, path)) continue; // meant to sit inside
                    // Controls in the same panel, or in panels nested in each other, are compared.
                    // Those in "S/A" and "S/B" are skipped, while "S" and "S/A" are not.
                    if (panel != otherPanel && !Inside(panel, otherPanel) && !Inside(otherPanel, panel))
                        continue; // never on screen together
                    // Rectangles overlap only if they do so on both axes by more than 0.01. Two
                    // that merely touch, such as 0 to 100 beside 100 to 200, pass because 100 <
                    // 99.99 is false.
                    const bool overlap = r.min.x < o.Max().x - 0.01f && o.min.x < r.Max().x - 0.01f &&
                                         r.min.y < o.Max().y - 0.01f && o.min.y < r.Max().y - 0.01f;
                    EXPECT_FALSE(overlap)
                        << path << " overlaps " << other << " at " << size.x << "x" << size.y;
                }
            }
        }
    }
};

TEST_F(ScreenLayoutTest, At540x960EveryRectangleIsTheRecordedOne) {
    SceneObject& canvas = LoadAt({540.0f, 960.0f});
    const auto rects = Rects(canvas);
    // Guards against a scene that came up nearly empty, before it can be compared or recorded.
    ASSERT_GT(rects.size(), 50u);
    // Only the exact value 1 rewrites the record. The test then ends as skipped, so such a run is
    // not mistaken for a comparison that passed.
    if (const char* write = std::getenv("GIANTS_WRITE_SCREEN_RECTS"); write && std::string(write) == "1") {
        std::ofstream out(kRecorded);
        for (const auto& [path, r] : rects)
            out << path << '\t' << Format(r) << '\n';
        GTEST_SKIP() << "wrote " << kRecorded;
    }
    std::ifstream in(kRecorded);
    ASSERT_TRUE(in) << kRecorded;
    std::map<std::string, std::string> recorded;
    for (std::string line; std::getline(in, line);) {
        // The first tab separates the path from the rectangle, so paths may contain spaces; a line
        // without a tab is ignored.
        const auto tab = line.find('\t');
        if (tab != std::string::npos) recorded[line.substr(0, tab)] = line.substr(tab + 1);
    }
    // The comparison goes both ways: this loop finds elements that are gone or have moved, and the
    // one after it finds elements that were not recorded.
    for (const auto& [path, text] : recorded) {
        auto it = rects.find(path);
        if (it == rects.end()) {
            ADD_FAILURE() << path << " is missing";
            continue;
        }
        EXPECT_EQ(Format(it->second), text) << path;
    }
    for (const auto& [path, r] : rects)
        EXPECT_TRUE(recorded.count(path)) << path << " is new (" << Format(r) << ")";
}

TEST_F(ScreenLayoutTest, NoControlLeavesThePortraitWindowOrCoversAnother) {
    ExpectControlsFit({540.0f, 960.0f});
}

TEST_F(ScreenLayoutTest, NoControlLeavesTheLandscapeWindowOrCoversAnother) {
    ExpectControlsFit({1280.0f, 720.0f});
}

} // namespace

namespace {

/// The shipped assets copied to a private folder, so a test can spoil one file.
class SpoiltScreenTest : public GameSceneTest {
protected:
    // The members are ready before this body runs, with the old folder already noted in saved_.
    // The switch happens here so that a test's LoadGame reads the copy.
    SpoiltScreenTest() : saved_(platform::Paths::AssetsDir()) {
        std::filesystem::copy(saved_, copy_.Path() / "assets", std::filesystem::copy_options::recursive);
        platform::Paths::SetAssetsDir(copy_.Path() / "assets");
    }
    // The assets folder is a process-wide setting, so it is put back for later tests, and this
    // happens before copy_ is destroyed.
    ~SpoiltScreenTest() override { platform::Paths::SetAssetsDir(saved_); }

    // Changes only the first match, which must agree with the file character for character. Call
    // it before LoadGame; if nothing matches, the test fails and the file stays as it was.
    void Replace(const std::string& file, const std::string& from, const std::string& to) {
        const auto path = copy_.Path() / "assets" / file;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        const auto at = s.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the scene is loaded.
        std::ofstream(path) << s;
    }

    // Comparing this whole list with one expected line also proves that no other error was logged.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& line : log->Lines())
            if (line.level == platform::LogLevel::Error) out.push_back(line.text);
        return out;
    }

private:
    std::filesystem::path saved_;
    testing_support::TempDir copy_;
};

TEST_F(SpoiltScreenTest, ABadFieldIsOneLineAndTheScreenOpensWithTheRest) {
    Replace("game/screens/start.json", R"("text": "GIANTS", "fontSize": 140)",
            R"("text": "GIANTS", "fontSize": "big")");
    LoadGame();
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"game/screens/start.json: Title.Text.fontSize: expected a number"});
    ASSERT_TRUE(UI().startUI);
    EXPECT_TRUE(UI().startUI->Object().ActiveInHierarchy());
    EXPECT_TRUE(CanPress("start")) << "the rest of the screen was read";
    EXPECT_EQ(UI().startUI->LevelText->text, "LEVEL 1");
}

TEST_F(SpoiltScreenTest, AWarningNearerThanTwiceTheTramplesReachIsRefused) {
    // 12 is below the least distance of 20 that the error names, so the value is refused and 22
    // stays in force.
    Replace("game/screens/hud.json", R"("warnDistance": 22)", R"("warnDistance": 12)");
    LoadGame();
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"game/screens/hud.json: Guides.PursuitWarning.warnDistance: the "
                                       "warning must come from at least twice the trample's reach (20)"});
    Press("start");
    Step();
    const PursuitWarning* warning = UI().gameUI->Object().GetComponentInChildren<PursuitWarning>(true);
    ASSERT_NE(warning, nullptr);
    EXPECT_FLOAT_EQ(warning->warnDistance, 22.0f) << "the default is kept";
}

TEST_F(SpoiltScreenTest, AMissingControlIsOneLineAndTheOthersStillWork) {
    // Only the name changes, so the lookup of "guns" fails while "start" on the same screen keeps
    // working.
    Replace("game/screens/start.json", R"("name": "guns")", R"("name": "weapons")");
    LoadGame();
    EXPECT_EQ(Errors(), std::vector<std::string>{"game/screens: StartUI has no control \"guns\""});
    Press("start");
    EXPECT_TRUE(Manager().GameIsPlay);
}

} // namespace

namespace {

TEST_F(SpoiltScreenTest, AStoredLevelWhoseTemplateCannotBeReadBuildsTemplateZero) {
    // The stored id 2 is within the list, but its entry now names a level that does not exist. The
    // fallback must therefore happen when the template is read, and it resets the level id to 0 as
    // well.
    Replace("game/levels/levels.json", R"("level2")", R"("no-such-level")");
    Store().SetInt("LevelId", 2);
    LoadGame();
    EXPECT_EQ(log->Count("level template 2 could not be read; building level 0"), 1);
    EXPECT_EQ(Manager().levelId, 0);
    ASSERT_TRUE(Manager().levelItem);
    EXPECT_FALSE(Level().giants.empty()) << "a level that can end";
}

} // namespace
