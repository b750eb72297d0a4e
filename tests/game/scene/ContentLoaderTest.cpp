/*
 * Writes small JSON files into a private assets folder and loads them through the content loader,
 * then checks the scene objects, components and animator controllers that come out and the error
 * lines that are logged. A bad field costs one line and leaves the rest of the file in use, while
 * a file that cannot be parsed yields null. Templates are cached per world, whereas animator
 * controllers are looked up without a world, so the fixture clears those itself. A file must
 * therefore be written before its name is first asked for.
 */
#include "game/combat/GunBar.h"
#include "game/combat/LevelItem.h"
#include "game/combat/WeaponGun.h"
#include "game/content/ContentRegistry.h"
#include "game/scene/GameContent.h"
#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/core/Paths.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace giants;

using namespace platform;

namespace {

/// A private assets folder: the test writes game/templates, game/levels and game/animators files into it.
class ContentLoaderTest : public testing_support::WorldTest {
protected:
    // The old assets folder is saved in the initializer list, before the body points Paths at the
    // private one.
    ContentLoaderTest() : savedAssets_(Paths::AssetsDir()) {
        RegisterGameContent();
        Paths::SetAssetsDir(assets_.Path());
        // ContentAnimator takes no world, so a controller loaded by an earlier test could
        // otherwise answer for a file of the same name here.
        ClearContentAnimators();
    }
    ~ContentLoaderTest() override {
        // The world goes first, while the private folder is still the assets folder. The path is
        // then restored and the controllers read from this folder are dropped, so that later tests
        // do not meet them.
        world.reset();
        Paths::SetAssetsDir(savedAssets_);
        ClearContentAnimators();
    }
    void Write(const std::string& relative, const std::string& text) {
        const auto path = assets_.Path() / "game" / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before a loader opens the file. An existing file of that name is replaced.
        std::ofstream(path) << text;
    }
    SceneObject* Template(const std::string& name, const std::string& text) {
        // Writing comes first because the result is cached: a second call with the same name in
        // the same world returns the first object, whatever the new text says. The result is null
        // when the file cannot be read.
        Write("templates/" + name + ".json", text);
        return ContentTemplate(*world, name);
    }
    /// The error lines of the log.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        // Lines of other levels are left out, so an empty result does not mean that the log is
        // empty.
        for (const auto& l : log->Lines())
            if (l.level == LogLevel::Error) out.push_back(l.text);
        return out;
    }

    // Destroyed only after the destructor's body has put the saved path back, so Paths does not
    // point at this folder once it is gone.
    testing_support::TempDir assets_;
    std::filesystem::path savedAssets_;
};

TEST_F(ContentLoaderTest, NodesAndEngineComponentsAreRead) {
    // The file gives each node property a value of its own and nests objects two levels deep, so a
    // mixed-up or skipped field shows in the checks below.
    SceneObject* t = Template("house", R"({
      "name": "House", "tag": "Build", "layer": 11, "position": [1, 2, 3], "euler": [0, 90, 0], "scale": [2, 2, 2],
      "components": [
        {"type": "MeshRenderer", "mesh": "Box", "color": [1, 0, 0, 0.5]},
        {"type": "BoxCollider", "center": [0, 1, 0], "size": [4, 2, 4], "isTrigger": true},
        {"type": "NavGeometry", "kind": "Obstacle", "size": [4, 2, 4]}
      ],
      "children": [
        {"name": "Roof", "active": false, "components": [{"type": "Image", "fillMethod": "Vertical", "fill": 0.25}]},
        {"name": "Sign", "children": [{"name": "Label", "components": [{"type": "Text", "text": "Hi", "fontSize": 30}]}]}
      ]})");
    ASSERT_NE(t, nullptr);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_TRUE(t->IsTemplate());
    EXPECT_EQ(t->Name(), "House");
    EXPECT_EQ(t->Tag(), "Build");
    EXPECT_EQ(t->Layer(), 11);
    EXPECT_EQ(t->LocalPosition(), Vec3(1, 2, 3));
    // Compared with a tolerance, since the angle need not come back bit for bit from the stored
    // rotation.
    EXPECT_NEAR(t->LocalEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(t->LocalScale(), Vec3(2.0f));
    auto* mesh = t->GetComponent<MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Mesh(), MeshRef::Box());
    EXPECT_EQ(mesh->SharedMaterial()->GetColor(), (Color{1, 0, 0, 0.5f}));
    auto* box = t->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->center, Vec3(0, 1, 0));
    EXPECT_EQ(box->size, Vec3(4, 2, 4));
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(t->GetComponent<NavGeometry>()->kind, NavGeometryKind::Obstacle);
    // Find returns inactive children too, which is how the hidden roof can be checked.
    SceneObject* roof = t->Find("Roof");
    ASSERT_NE(roof, nullptr);
    EXPECT_FALSE(roof->ActiveSelf());
    // The file never names an image type; giving fill settings is enough to make the image a
    // filled one.
    EXPECT_EQ(roof->GetComponent<Image>()->type, Image::Type::Filled);
    EXPECT_EQ(roof->GetComponent<Image>()->fillMethod, Image::FillMethod::Vertical);
    EXPECT_FLOAT_EQ(roof->GetComponent<Image>()->FillAmount(), 0.25f);
    // A slash in the path steps down one child at a time, here from Sign to Label.
    ASSERT_NE(t->Find("Sign/Label"), nullptr);
    EXPECT_EQ(t->Find("Sign/Label")->GetComponent<Text>()->text, "Hi");
    // Loaded once per world.
    EXPECT_EQ(ContentTemplate(*world, "house"), t);
}

TEST_F(ContentLoaderTest, EachBadFieldIsOneLineAndTheRestIsRead) {
    struct Case {
        const char* what;
        const char* components;
        const char* line;
    };
    // Each list pairs one fault with a BoxCollider whose isTrigger is true, and that flag is the
    // proof that reading went on after the fault. The expected line names the file, then the
    // component and field. An unknown component type has no usable name, so it is given by its
    // index instead.
    const Case cases[] = {
        {"a wrong type", R"([{"type": "BoxCollider", "size": "big", "isTrigger": true}])",
         "game/templates/bad.json: BoxCollider.size: expected [x, y, z]"},
        {"a short vector", R"([{"type": "BoxCollider", "size": [1, 2], "isTrigger": true}])",
         "game/templates/bad.json: BoxCollider.size: expected [x, y, z] with three numbers"},
        {"a missing required field", R"([{"type": "GunBar"}, {"type": "BoxCollider", "isTrigger": true}])",
         "game/templates/bad.json: GunBar.GunId: missing (required)"},
        {"an unknown field", R"([{"type": "BoxCollider", "sise": [1, 1, 1], "isTrigger": true}])",
         "game/templates/bad.json: BoxCollider.sise: unknown field"},
        {"an unknown component", R"([{"type": "Nope"}, {"type": "BoxCollider", "isTrigger": true}])",
         "game/templates/bad.json: components[0].type: unknown component type \"Nope\""},
        {"a value outside the names",
         R"([{"type": "NavGeometry", "kind": "Soft"}, {"type": "BoxCollider", "isTrigger": true}])",
         "game/templates/bad.json: NavGeometry.kind: \"Soft\" is not one of Walkable, Obstacle"},
        {"a path to nothing",
         R"([{"type": "GunBar", "GunId": 0, "GunPrefab": ["Missing"]}, {"type": "BoxCollider", "isTrigger": true}])",
         "game/templates/bad.json: GunBar.GunPrefab[0]: no object \"Missing\" in this file"},
        {"a component that is not there",
         R"([{"type": "LevelItem", "player": "Child"}, {"type": "BoxCollider", "isTrigger": true}])",
         "game/templates/bad.json: LevelItem.player: \"Child\" has no component of the field's type"},
        {"a whole number as a fraction",
         R"([{"type": "GunBar", "GunId": 1.5}, {"type": "BoxCollider", "isTrigger": true}])",
         "game/templates/bad.json: GunBar.GunId: expected a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_unique<World>(); // templates are cached per world
        log->Clear();
        // The extra child lets LevelItem's path "Child" find an object, so that case fails on the
        // missing component and not on the path.
        SceneObject* t = Template("bad", std::string(R"({"children": [{"name": "Child"}], "components": )") +
                                             c.components + "}");
        // A bad field must not cost the whole template, so the result is still an object.
        ASSERT_NE(t, nullptr);
        const auto errors = Errors();
        // When this fails with a list that is not empty, there are at least two errors, so
        // errors[1] exists and is the first unexpected one.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "no error" : errors[1]);
        EXPECT_EQ(errors[0], c.line);
        ASSERT_NE(t->GetComponent<BoxCollider>(), nullptr);
        EXPECT_TRUE(t->GetComponent<BoxCollider>()->isTrigger) << "the other fields are read";
    }
}

TEST_F(ContentLoaderTest, BrokenFilesAndMissingTemplatesAreOneLinePerWorld) {
    // The text stops where a value should follow, so parsing fails and no object is made.
    Write("templates/broken.json", "{\"name\": ");
    EXPECT_EQ(ContentTemplate(*world, "broken"), nullptr);
    EXPECT_EQ(ContentTemplate(*world, "missing"), nullptr);
    // The second request gives null again without a second line: the failure is remembered, as the
    // count of 1 below shows.
    EXPECT_EQ(ContentTemplate(*world, "missing"), nullptr);
    // A name that would lead out of the templates folder is refused as a name, with its own
    // message, and is not reported as a missing file.
    EXPECT_EQ(ContentTemplate(*world, "../etc"), nullptr);
    EXPECT_EQ(log->Count("game/templates/broken.json: (root): not valid JSON"), 1);
    EXPECT_EQ(log->Count("game/templates/missing.json: (root): missing file"), 1);
    EXPECT_TRUE(log->Contains("bad template name \"../etc\"", LogLevel::Error));
    // A node path with a bad child.
    log->Clear();
    // B carries two faults, a layer above 31 and a mass that is a string. Both are reported, and
    // each line gives the node's path from the root, A/B.
    Template("deep", R"({"children": [{"name": "A", "children": [{"name": "B", "layer": 40,
                        "components": [{"type": "Rigidbody", "mass": "x"}]}]}]})");
    EXPECT_TRUE(log->Contains("game/templates/deep.json: A/B.layer: must be 0 to 31", LogLevel::Error));
    EXPECT_TRUE(
        log->Contains("game/templates/deep.json: A/B.Rigidbody.mass: expected a number", LogLevel::Error));
}

TEST_F(ContentLoaderTest, TemplateInstancesCopyTheHierarchyAndMergeTheirOverrides) {
    // The position, GunId 1 and the trigger flag are values the instances can keep or replace. The
    // bad mass on Oops is there to count how often a template's own errors are logged.
    Write("templates/stand.json", R"({"name": "Stand", "tag": "GunBag", "position": [9, 9, 9],
      "components": [{"type": "GunBar", "GunId": 1, "GunPrefab": ["M0", "M1"]},
                     {"type": "BoxCollider", "size": [1, 1, 1], "isTrigger": true}],
      "children": [{"name": "M0"}, {"name": "M1"}, {"name": "Oops", "components": [{"type": "Rigidbody", "mass": true}]}]})");
    // A replaces the position and GunId. B keeps both, changes the collider's size and adds a
    // component that the template lacks.
    Write("levels/one.json", R"({"name": "One",
      "components": [{"type": "LevelItem", "gunBars": ["A", "B"]}],
      "children": [
        {"template": "stand", "name": "A", "position": [1, 0, 2], "components": [{"type": "GunBar", "GunId": 0}]},
        {"template": "stand", "name": "B", "components": [{"type": "BoxCollider", "size": [3, 3, 3]},
                                                           {"type": "WeaponGun", "Effect": "@stand", "Fire": "A/M1"}]}
      ]})");
    SceneObject* level = LoadContentFile(*world, "levels/one.json");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(log->Count("game/templates/stand.json: Oops.Rigidbody.mass: expected a number"), 1)
        << "a template's lines come once, not once per instance";
    SceneObject* a = level->Find("A");
    SceneObject* b = level->Find("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Tag(), "GunBag");
    EXPECT_EQ(a->LocalPosition(), Vec3(1, 0, 2)) << "the instance's transform replaces the template's";
    EXPECT_EQ(b->LocalPosition(), Vec3(9, 9, 9)) << "kept where the instance gives none";
    // Overrides stay with their instance: A's GunId of 0 must not reach B, which keeps the
    // template's 1.
    EXPECT_EQ(a->GetComponent<GunBar>()->GunId, 0);
    EXPECT_EQ(b->GetComponent<GunBar>()->GunId, 1);
    // A's override names GunBar but gives only GunId, so the template's two GunPrefab entries must
    // survive. Components are merged field by field.
    ASSERT_EQ(a->GetComponent<GunBar>()->GunPrefab.size(), 2u);
    EXPECT_EQ(a->GetComponent<GunBar>()->GunPrefab[1].Get(), a->Find("M1"))
        << "paths of the template stay inside it";
    EXPECT_EQ(b->GetComponents<BoxCollider>().size(), 1u) << "merged, not added";
    EXPECT_EQ(b->GetComponent<BoxCollider>()->size, Vec3(3.0f));
    // B's override gives only a size, so the flag still comes from the template.
    EXPECT_TRUE(b->GetComponent<BoxCollider>()->isTrigger);
    auto* gun = b->GetComponent<WeaponGun>();
    ASSERT_NE(gun, nullptr) << "added where the template has none";
    // A leading @ refers to a template by name; the field points at the shared template object and
    // not at a copy of it.
    EXPECT_EQ(gun->Effect.Get(), ContentTemplate(*world, "stand"));
    // B has an M1 of its own, but "A/M1" is looked up from the level's root, because the path is
    // written in the level file.
    EXPECT_EQ(gun->Fire.Get(), a->Find("M1"))
        << "an instance's paths are relative to the file it is written in";
    auto* item = level->GetComponent<LevelItem>();
    ASSERT_EQ(item->gunBars.size(), 2u);
    // The file lists the object "A", and the field receives the GunBar component found on it.
    EXPECT_EQ(item->gunBars[0].Get(), a->GetComponent<GunBar>());

    // A copy of the level points into itself.
    SceneObject& copy = world->Instantiate(*level);
    auto* copied = copy.GetComponent<LevelItem>();
    ASSERT_EQ(copied->gunBars.size(), 2u);
    EXPECT_EQ(copied->gunBars[0].Get(), copy.Find("A")->GetComponent<GunBar>());
    EXPECT_EQ(copy.Find("A")->GetComponent<GunBar>()->GunPrefab[0].Get(), copy.Find("A/M0"));
}

TEST_F(ContentLoaderTest, ABrokenLevelKeepsWhatItCouldRead) {
    Write("templates/stand.json", R"({"components": [{"type": "GunBar", "GunId": 0}]})");
    // Collects several kinds of fault in one level: a path to nothing, wrong types, a bad
    // override, an unknown template and a short vector.
    Write("levels/broken.json", R"({"name": "Broken",
      "components": [{"type": "LevelItem", "gunBars": ["S1", "Nowhere", "S2"], "builds": "Town", "player": 3}],
      "children": [
        {"template": "stand", "name": "S1", "components": [{"type": "GunBar", "GunId": "two"}]},
        {"template": "giant_that_is_not", "name": "G"},
        {"template": "stand", "name": "S2", "position": [1, 2]}
      ]})");
    SceneObject* level = LoadContentFile(*world, "levels/broken.json");
    ASSERT_NE(level, nullptr);
    const std::string f = "game/levels/broken.json: ";
    EXPECT_TRUE(log->Contains(f + "S1.GunBar.GunId: expected a whole number", LogLevel::Error));
    EXPECT_TRUE(log->Contains(f + "G.template: no template \"giant_that_is_not\"", LogLevel::Error));
    EXPECT_TRUE(log->Contains(f + "S2.position: expected [x, y, z] with three numbers", LogLevel::Error));
    EXPECT_TRUE(
        log->Contains(f + "LevelItem.gunBars[1]: no object \"Nowhere\" in this file", LogLevel::Error));
    EXPECT_TRUE(log->Contains(f + "LevelItem.builds: expected an array of strings", LogLevel::Error));
    EXPECT_TRUE(log->Contains(f + "LevelItem.player: expected a string", LogLevel::Error));
    auto* item = level->GetComponent<LevelItem>();
    ASSERT_NE(item, nullptr);
    // "Nowhere" is dropped and leaves no empty slot, so S1 and S2 sit at 0 and 1. Code that walks
    // the list meets no null entry for it.
    ASSERT_EQ(item->gunBars.size(), 2u) << "the stands that exist are listed";
    EXPECT_EQ(item->gunBars[0]->GunId, 0) << "the template's value where the override was bad";
    // An unknown template costs the node its content but not its place in the tree.
    EXPECT_NE(level->Find("G"), nullptr) << "the node stays, empty";
}

TEST_F(ContentLoaderTest, ATemplateThatContainsItselfIsRefused) {
    // Expanding this file would never end, so the inner use is refused with one line while the
    // outer template still loads.
    SceneObject* t = Template("loop", R"({"children": [{"template": "loop", "name": "Again"}]})");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(log->Contains("game/templates/loop.json: Again.template: template \"loop\" contains itself",
                              LogLevel::Error));
    // A reference with @ copies nothing, so pointing at the template being loaded is allowed,
    // unlike nesting it as a child.
    Template("selfref", R"({"components": [{"type": "WeaponGun", "Effect": "@selfref"}]})");
    // Returns the cached object from the call above, so the field must hold this very pointer and
    // not a second load of the file.
    SceneObject* s = ContentTemplate(*world, "selfref");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetComponent<WeaponGun>()->Effect.Get(), s) << "a reference to itself is the template";
}

TEST_F(ContentLoaderTest, AFileNestedTooDeepIsOneErrorLineAndNotRead) {
    // The brackets are balanced and the text is valid JSON, so the depth limit is the only ground
    // for refusing it.
    const std::string deep = R"({"components": [{"type": "Text", "text": )" + std::string(100000, '[') +
                             std::string(100000, ']') + "}]}";
    Write("templates/deep.json", deep);
    Write("levels/deep.json", deep);
    Write("animators/deep.json", deep);
    EXPECT_EQ(ContentTemplate(*world, "deep"), nullptr);
    EXPECT_EQ(LoadContentFile(*world, "levels/deep.json"), nullptr);
    EXPECT_EQ(ContentAnimator("deep"), nullptr);
    // This call takes the text itself together with a name for messages, so its error line starts
    // with that name and has no game/ folder in front.
    EXPECT_EQ(BuildContentTemplate(*world, "text.json", deep), nullptr);
    for (const char* file :
         {"game/templates/deep.json", "game/levels/deep.json", "game/animators/deep.json", "text.json"})
        EXPECT_EQ(log->Count(std::string(file) + ": (root): nested more than 256 levels deep"), 1) << file;
    // Four loads, one line each: nothing else may be reported once a file has been refused for its
    // depth.
    EXPECT_EQ(Errors().size(), 4u);
}

TEST_F(ContentLoaderTest, NumbersBeyondAFloatAreRefusedNotReadAsInfinity) {
    // Both numbers are valid JSON and fit a double, but a float ends near 3.4e38, so 1e300 and
    // -1e39 would turn into infinity when narrowed.
    SceneObject* t = Template("far", R"({"position": [1e300, 0, 0], "scale": [2, 2, 2],
      "components": [{"type": "MeshRenderer", "mesh": "Box", "color": [1, -1e39, 0, 1]}]})");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(log->Count("position: expected [x, y, z] with three numbers"), 1);
    EXPECT_EQ(log->Count("color: expected"), 1);
    // One bad component refuses the whole vector, so y and z are not taken on their own.
    EXPECT_EQ(t->LocalPosition(), Vec3(0.0f)) << "the field keeps its value";
    EXPECT_EQ(t->LocalScale(), Vec3(2.0f)) << "the rest of the file is read";
    auto* mesh = t->GetComponent<MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    // The colour was refused, so the mesh may have no material at all; the check applies only if
    // there is one.
    if (const auto material = mesh->SharedMaterial()) {
        EXPECT_TRUE(std::isfinite(material->GetColor().g));
    }
}

TEST_F(ContentLoaderTest, AnimatorControllersAreData) {
    // Uses both ways to write a condition, a bare parameter name for the trigger and an object
    // with mode and threshold for the float, and leaves out Idle's clip to show the default.
    Write("animators/walker.json", R"({
      "parameters": [{"name": "Move", "type": "trigger"}, {"name": "Fast", "type": "bool", "default": true},
                     {"name": "Speed", "type": "float", "default": 0.5}],
      "states": [{"name": "Idle", "length": 2}, {"name": "Walk", "clip": "WalkClip", "speed": 1.5,
                  "events": [{"time": 0.5, "operation": "Step"}]}],
      "default": "Walk",
      "transitions": [{"from": "Idle", "to": "Walk", "conditions": ["Move"]},
                      {"from": "Any", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.1}],
                       "exitTime": 0.9}]})");
    auto c = ContentAnimator("walker");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_EQ(c, ContentAnimator("walker")) << "loaded once";
    ASSERT_EQ(c->States().size(), 2u);
    EXPECT_EQ(c->States()[0].clip, "Idle") << "the clip defaults to the state's name";
    EXPECT_EQ(c->States()[1].clip, "WalkClip");
    EXPECT_FLOAT_EQ(c->States()[1].speed, 1.5f);
    // The default is given by name in the file and kept as an index; Walk is the second state, so
    // 1.
    EXPECT_EQ(c->DefaultState(), 1);
    ASSERT_EQ(c->Transitions().size(), 2u);
    // "Any" is not looked up among the states but becomes a special value, so the transition can
    // start from whichever state is current.
    EXPECT_EQ(c->Transitions()[1].from, AnimatorTransition::kAnyState);
    // Writing an exitTime is what switches the flag on; the file has no separate key for it.
    EXPECT_TRUE(c->Transitions()[1].hasExitTime);
    EXPECT_EQ(c->Transitions()[1].conditions[0].mode, ConditionMode::Less);
    ASSERT_EQ(c->Parameters().size(), 3u);
    EXPECT_TRUE(c->Parameters()[1].defaultBool);

    // On an Animator read from a template, the trigger drives the machine.
    SceneObject* t =
        Template("walkerbody", R"({"components": [{"type": "Animator", "controller": "walker"}]})");
    ASSERT_NE(t->GetComponent<Animator>(), nullptr);
    // The same pointer as above shows that components and direct calls share one cached
    // controller.
    EXPECT_EQ(t->GetComponent<Animator>()->Controller(), c);

    log->Clear();
    // The controller still loads with a parameter of an unknown type, a transition to a state that
    // does not exist and a condition on an undeclared parameter. Each fault gets its own line.
    Write("animators/odd.json", R"({"parameters": [{"name": "X", "type": "int"}], "states": [{"name": "A"}],
      "transitions": [{"from": "A", "to": "Nowhere"}, {"from": "A", "to": "A", "conditions": [{"parameter": "Y"}]}]})");
    EXPECT_NE(ContentAnimator("odd"), nullptr);
    EXPECT_TRUE(log->Contains(
        "game/animators/odd.json: parameters[0].type: \"int\" is not one of trigger, bool, float",
        LogLevel::Error));
    EXPECT_TRUE(
        log->Contains("game/animators/odd.json: transitions[0].to: no state \"Nowhere\"", LogLevel::Error));
    EXPECT_TRUE(
        log->Contains("game/animators/odd.json: transitions[1].conditions[0].parameter: no parameter \"Y\"",
                      LogLevel::Error));
    EXPECT_EQ(ContentAnimator("absent"), nullptr);
    // As with templates, a missing file is remembered, so asking twice logs one line.
    EXPECT_EQ(ContentAnimator("absent"), nullptr);
    EXPECT_EQ(log->Count("game/animators/absent.json: (root): missing file"), 1);
}

TEST_F(ContentLoaderTest, ClipPlayersTakeTheirClipsInline) {
    // A curve is a list of time and value pairs. The clips are written in the component itself, so
    // no separate clip file is needed.
    SceneObject* t = Template(
        "fade", R"({"components": [{"type": "ClipPlayer", "playAutomatically": true, "default": "Out",
      "clips": [{"name": "In", "length": 0.5, "curves": {"alpha": [[0, 0], [0.5, 1]]}},
                {"name": "Out", "length": 0.25, "events": [{"time": 0.25, "operation": "Done"}]}]}]})");
    auto* clips = t->GetComponent<ClipPlayer>();
    ASSERT_NE(clips, nullptr);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_TRUE(clips->playAutomatically);
    EXPECT_EQ(clips->DefaultClip(), "Out");
    ASSERT_NE(clips->FindClip("In"), nullptr);
    // The curve runs from 0 at time 0 to 1 at time 0.5, so 0.25, halfway through, gives 0.5.
    EXPECT_FLOAT_EQ(clips->FindClip("In")->FindCurve("alpha")->Sample(0.25f), 0.5f);
    // The event's time equals the clip's length of 0.25; an event on the very end is kept.
    EXPECT_EQ(clips->FindClip("Out")->events.size(), 1u);
}

} // namespace
