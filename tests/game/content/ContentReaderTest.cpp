// The content loader alone: how every content file starts (size cap, depth,
// JSON, one object), the bounds of positions, sizes and scales, files of
// plain records and the animator controllers.

#include "game/content/ContentReader.h"
#include "game/content/ContentRegistry.h"
#include "game/content/EngineContent.h"

#include "platform/animation/AnimatorController.h"
#include "platform/core/Paths.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

using namespace giants;
using namespace platform;

namespace {

/// A private assets folder the test writes content files into, and the engine's readers.
class ContentReaderTest : public testing_support::WorldTest {
protected:
    // The current folder is saved in the initializer list, before the body replaces it. Animator
    // controllers are cached for the whole process, so the cache is emptied to keep controllers
    // read by earlier tests from answering for the files written here.
    ContentReaderTest() : savedAssets_(Paths::AssetsDir()) {
        RegisterEngineContent();
        Paths::SetAssetsDir(assets_.Path());
        ClearContentAnimators();
    }
    // The world goes first, while the private folder is still the current one. Then the old folder
    // returns and the cache is emptied again, so that no controller built from this test's files
    // reaches a later test.
    ~ContentReaderTest() override {
        world.reset();
        Paths::SetAssetsDir(savedAssets_);
        ClearContentAnimators();
    }
    // Creates missing parent folders, so a test can name a path such as "game/levels/big.json"
    // directly. Binary mode keeps the size on disk equal to the size of the text, which the size
    // cap tests need.
    void Write(const std::string& relative, const std::string& text) {
        const auto path = assets_.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Copies the text of the error lines in the order they were logged and leaves out the other
    // levels, so tests can compare both the number and the order of refusals.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& l : log->Lines())
            if (l.level == LogLevel::Error) out.push_back(l.text);
        return out;
    }
    // One line per entry, used as the message when a count of errors is not the expected one.
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const auto& l : lines)
            all += l + "\n";
        return all;
    }

    testing_support::TempDir assets_;
    // The folder that was set before the test; the destructor puts it back.
    std::filesystem::path savedAssets_;
};

/// A valid object padded with spaces to exactly `bytes`.
std::string ObjectOfSize(size_t bytes) {
    // The object itself takes 18 characters, so `bytes` must be at least 18; below that the
    // unsigned subtraction would wrap around. For 20 bytes it appends two spaces. Trailing spaces
    // are legal JSON, so a refusal can only be about the size.
    std::string text = R"({"name": "Padded"})";
    text.append(bytes - text.size(), ' ');
    return text;
}

TEST_F(ContentReaderTest, EveryFileStartsTheSameWayWithOneLineForWhatItRefuses) {
    struct Case {
        const char* what;
        std::string text;
        const char* line; ///< the one error line; null: the file is read
    };
    // The cap is inclusive: exactly the maximum is read and one byte more is refused. The 300
    // nested brackets are well-formed JSON and also not an object, yet the line names the depth,
    // so that check comes before the one for an object.
    const Case cases[] = {
        {"an object", R"({"a": 1})", nullptr},
        {"exactly at the cap", ObjectOfSize(kMaxContentBytes), nullptr},
        {"one byte over the cap", ObjectOfSize(kMaxContentBytes + 1), "f.json: (root): larger than 4 MiB"},
        {"nested too deep", std::string(300, '[') + std::string(300, ']'),
         "f.json: (root): nested more than 256 levels deep"},
        {"not JSON", "{\"a\": ", "f.json: (root): not valid JSON: "},
        {"not an object", "[1]", "f.json: (root): expected a JSON object"},
        {"empty", "", "f.json: (root): not valid JSON: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->Clear();
        const auto doc = ParseContentText("f.json", c.text);
        EXPECT_EQ(doc.has_value(), c.line == nullptr);
        const auto errors = Errors();
        // Has to stop the test on failure, since the first error is read right after.
        ASSERT_EQ(errors.size(), c.line ? 1u : 0u) << Joined(errors);
        if (c.line) {
            // Searching backwards from position 0 matches only at the start, which makes this a
            // prefix test. The lines for bad JSON go on with the parser's own words, which the
            // test does not fix.
            EXPECT_EQ(errors[0].rfind(c.line, 0), 0u) << errors[0];
        }
    }
}

TEST_F(ContentReaderTest, AFileOverTheCapIsOneLineAndNothingIsBuilt) {
    // A level-sized file of valid JSON: only its size is wrong.
    std::string big = R"({"name": "Big", "components": [{"type": "BoxCollider"}], "children": [)";
    // Stops at the first length above the cap, so the file is only slightly too large. Each filler
    // ends in a comma, and the child added after the loop closes the list correctly.
    while (big.size() <= kMaxContentBytes)
        big += R"({"name": "Filler", "position": [1, 2, 3]}, )";
    big += R"({"name": "Last"}]})";
    // The same text goes to four places because templates, levels, animators and plain files each
    // have their own way in, and each must apply the cap.
    Write("game/templates/big.json", big);
    Write("game/levels/big.json", big);
    Write("game/animators/big.json", big);
    Write("game/big.json", big);

    // Taken before any loading; an equal value afterwards shows that no object was made and then
    // removed again, which an empty object list alone would not prove.
    const std::uint64_t before = world->SceneChanges();
    EXPECT_EQ(ContentTemplate(*world, "big"), nullptr);
    EXPECT_EQ(ContentTemplate(*world, "big"), nullptr) << "refused once per world";
    // This path is relative to the "game" folder, while ReadContentFile below takes the path from
    // the assets folder. The error lines name the file from the assets folder in both cases.
    EXPECT_EQ(LoadContentFile(*world, "levels/big.json"), nullptr);
    EXPECT_EQ(ContentAnimator("big"), nullptr);
    EXPECT_EQ(ReadContentFile("game/big.json"), std::nullopt);
    // No file is involved here: the text is passed in directly, and the cap holds for it as well.
    EXPECT_EQ(BuildContentTemplate(*world, "text.json", big), nullptr);
    EXPECT_EQ(world->SceneChanges(), before) << "no object was made";
    EXPECT_TRUE(world->Objects().empty());
    const auto errors = Errors();
    // Six calls were refused but only five lines are expected, because the second request for the
    // same template stays silent.
    ASSERT_EQ(errors.size(), 5u) << Joined(errors);
    for (const char* file : {"game/templates/big.json", "game/levels/big.json", "game/animators/big.json",
                             "game/big.json", "text.json"})
        EXPECT_EQ(log->Count(std::string(file) + ": (root): larger than 4 MiB"), 1) << file;

    // A missing file is one line of the same form.
    log->Clear();
    EXPECT_EQ(ReadContentFile("game/absent.json"), std::nullopt);
    // Comparing the whole list also proves that nothing else was logged after the clear.
    EXPECT_EQ(Errors(), std::vector<std::string>{"game/absent.json: (root): missing file"});
}

TEST_F(ContentReaderTest, PositionsSizesAndScalesOutsideTheirRangeAreRefusedAndKeepTheirValue) {
    struct Case {
        const char* what;
        const char* node; ///< the template's text
        // An empty string and not null marks a clean read, so the loop can test its first
        // character.
        const char* line; ///< the one error line ("" when the file reads cleanly)
        // Checks the built object, because a refused value must also leave the field as it was.
        std::function<bool(const SceneObject&)> holds;
    };
    // Both the default local scale and the default box size, hence the expected value wherever one
    // of them is refused.
    const Vec3 one(1.0f);
    auto scaleIs = [](Vec3 s) { return [s](const SceneObject& o) { return o.LocalScale() == s; }; };
    // The return type is written out because a lambda would otherwise return the collider by
    // value. There is no null check, so it suits only templates that have a BoxCollider.
    auto box = [](const SceneObject& o) -> const BoxCollider& { return *o.GetComponent<BoxCollider>(); };
    // A vector is accepted or refused as a whole. With the scale [2, 0, 2] only the middle axis is
    // out of range, yet the result is (1, 1, 1) and not (2, 1, 2). Scales and box sizes must be
    // above 0, while positions and centres may be negative; the limits themselves are accepted.
    const Case cases[] = {
        // The scales that corrupted the physics, and the ones that make no shape.
        {"a scale of 1e23", R"({"scale": [1e23, 1e23, 1e23]})",
         "t.json: scale: expected each of [x, y, z] above 0 and at most 100000", scaleIs(one)},
        {"a scale of 1e9", R"({"scale": [1e9, 1e9, 1e9]})",
         "t.json: scale: expected each of [x, y, z] above 0 and at most 100000", scaleIs(one)},
        {"a scale of -1", R"({"scale": [-1, -1, -1]})",
         "t.json: scale: expected each of [x, y, z] above 0 and at most 100000", scaleIs(one)},
        {"a scale of 0", R"({"scale": [0, 0, 0]})",
         "t.json: scale: expected each of [x, y, z] above 0 and at most 100000", scaleIs(one)},
        {"one flat axis", R"({"scale": [2, 0, 2]})",
         "t.json: scale: expected each of [x, y, z] above 0 and at most 100000", scaleIs(one)},
        {"the largest scale", R"({"scale": [100000, 0.001, 1]})", "", scaleIs(Vec3(100000.0f, 0.001f, 1.0f))},
        {"a child's scale", R"({"children": [{"name": "C", "scale": [1e23, 1, 1]}]})",
         "t.json: C.scale: expected each of [x, y, z] above 0 and at most 100000",
         [one](const SceneObject& o) { return o.Find("C")->LocalScale() == one; }},
        {"a position beyond 1e5", R"({"position": [0, 100001, 0]})",
         "t.json: position: expected each of [x, y, z] from -100000 to 100000",
         [](const SceneObject& o) { return o.LocalPosition() == Vec3(0.0f); }},
        {"positions at the edge", R"({"position": [-100000, 0, 100000]})", "",
         [](const SceneObject& o) { return o.LocalPosition() == Vec3(-100000.0f, 0.0f, 100000.0f); }},
        {"a box of no depth", R"({"components": [{"type": "BoxCollider", "size": [1, 1, 0]}]})",
         "t.json: BoxCollider.size: expected each of [x, y, z] above 0 and at most 100000",
         [box, one](const SceneObject& o) { return box(o).size == one; }},
        {"a box beyond 1e5", R"({"components": [{"type": "BoxCollider", "size": [1e6, 1, 1]}]})",
         "t.json: BoxCollider.size: expected each of [x, y, z] above 0 and at most 100000",
         [box, one](const SceneObject& o) { return box(o).size == one; }},
        {"a collider centre far away", R"({"components": [{"type": "BoxCollider", "center": [0, -2e5, 0]}]})",
         "t.json: BoxCollider.center: expected each of [x, y, z] from -100000 to 100000",
         [box](const SceneObject& o) { return box(o).center == Vec3(0.0f); }},
        {"a sphere of radius 0", R"({"components": [{"type": "SphereCollider", "radius": 0}]})",
         "t.json: SphereCollider.radius: expected a number above 0 and at most 100000",
         [](const SceneObject& o) {
             // Compares with a newly made collider, so the test keeps holding if the default
             // radius changes.
             return o.GetComponent<SphereCollider>()->radius == SphereCollider().radius;
         }},
        {"a capsule of negative height", R"({"components": [{"type": "CapsuleCollider", "height": -2}]})",
         "t.json: CapsuleCollider.height: expected a number above 0 and at most 100000",
         [](const SceneObject& o) {
             return o.GetComponent<CapsuleCollider>()->height == CapsuleCollider().height;
         }},
        {"a controller's negative skin",
         R"({"components": [{"type": "CharacterController", "radius": 0.4, "skinWidth": -0.1}]})",
         "t.json: CharacterController.skinWidth: expected a number from 0 to 100000",
         [](const SceneObject& o) {
             const auto& c = *o.GetComponent<CharacterController>();
             // The radius stands in the same component and is still applied, so one refused field
             // does not spoil its neighbours.
             return c.skinWidth == CharacterController().skinWidth && c.radius == 0.4f;
         }},
        {"a walkable area of no height",
         R"({"components": [{"type": "NavGeometry", "kind": "Walkable", "size": [40, 0, 40]}]})", "",
         [](const SceneObject& o) {
             // A height of 0 is accepted here, although a BoxCollider refuses a size of 0 on any
             // axis.
             return o.GetComponent<NavGeometry>()->size == Vec3(40.0f, 0.0f, 40.0f);
         }},
        {"an agent of no radius", R"({"components": [{"type": "NavMeshAgent", "radius": 0}]})", "",
         [](const SceneObject& o) { return o.GetComponent<NavMeshAgent>()->radius == 0.0f; }},
        {"an agent's offset far away", R"({"components": [{"type": "NavMeshAgent", "baseOffset": 1e7}]})",
         "t.json: NavMeshAgent.baseOffset: expected a number from -100000 to 100000",
         [](const SceneObject& o) {
             // The offset may be negative, so its range runs both ways from 0; 1e7 lies beyond the
             // upper end.
             return o.GetComponent<NavMeshAgent>()->baseOffset == NavMeshAgent().baseOffset;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->Clear();
        SceneObject* t = BuildContentTemplate(*world, "t.json", c.node);
        // A refused value never costs the whole template: the object is built in every case, and
        // stopping here protects the checks that read it.
        ASSERT_NE(t, nullptr);
        const auto errors = Errors();
        if (*c.line) {
            ASSERT_EQ(errors.size(), 1u) << Joined(errors);
            // The whole line is compared, path included, so a child's field must be reported under
            // the child's name, as in "C.scale".
            EXPECT_EQ(errors[0], c.line);
        } else {
            EXPECT_TRUE(errors.empty()) << Joined(errors);
        }
        EXPECT_TRUE(c.holds(*t));
    }
}

TEST_F(ContentReaderTest, AGiantScaleNeverReachesThePhysics) {
    // The template that corrupted the broadphase's heap: a dynamic box scaled 1e23.
    SceneObject* t = BuildContentTemplate(*world, "game/templates/huge.json", R"({"scale": [1e23, 1e23, 1e23],
      "components": [{"type": "BoxCollider", "size": [2, 2, 2]}, {"type": "Rigidbody", "mass": 1}]})");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(
        log->Count("game/templates/huge.json: scale: expected each of [x, y, z] above 0 and at most 100000"),
        1);
    SceneObject& a = world->Instantiate(*t);
    // With the scale refused, both boxes are 2 units wide and their centres are 0.5 apart, so they
    // overlap by 1.5. The physics therefore has real contacts to work on during the steps.
    SceneObject& b = world->Instantiate(*t, Vec3(0.5f, 0.0f, 0.0f), Quat());
    Step(30);
    for (SceneObject* o : {&a, &b}) {
        EXPECT_EQ(o->LocalScale(), Vec3(1.0f));
        const Vec3 p = o->Position();
        // Infinite or NaN coordinates would be the sign that an extreme size had got into the
        // simulation.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

TEST_F(ContentReaderTest, AFileOfPlainRecordsHasNoObjectsToReferTo) {
    const auto doc = ParseContentText("game/list.json", R"({"target": "Body", "self": "", "effect": "@boom",
      "parts": ["A"], "gun": "Gun", "name": "x", "extra": 1})");
    ASSERT_TRUE(doc);
    // Made from a name alone, the file has no world and no root object. Every reference to an
    // object by name must then fail with a line of its own and not touch a null root.
    ContentFile file("game/list.json");
    EXPECT_EQ(file.World(), nullptr);
    EXPECT_EQ(file.Root(), nullptr);
    // The empty path makes fields appear under their bare names, as "target" in the expected
    // lines.
    ContentReader r(file, *doc, "");
    ObjectRef target, self, effect;
    std::vector<ObjectRef> parts;
    Ref<BoxCollider> gun;
    EXPECT_FALSE(r.Object("target", target));
    EXPECT_FALSE(r.Object("self", self));
    // The leading "@" asks for a template and not for an object in the file, which is why this
    // failure has a different text.
    EXPECT_FALSE(r.Object("effect", effect));
    // Returns true although "A" cannot be found: the array itself was read. The unresolved entry
    // stays as an empty reference, so the list keeps its length of 1.
    EXPECT_TRUE(r.Objects("parts", parts));
    // The name is only noted here and looked up in RunFixups, so its error line comes last, after
    // the one for the unknown field.
    r.Ref("gun", gun);
    std::string name;
    EXPECT_TRUE(r.String("name", name));
    r.ReportUnread();
    // Asked a second time on purpose: the unread field "extra" must not be reported again.
    r.ReportUnread();
    file.RunFixups();
    EXPECT_EQ(name, "x");
    EXPECT_FALSE(target.Get());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_FALSE(parts[0].Get());
    EXPECT_FALSE(gun);
    // The order follows the calls above and not the order of the fields in the text.
    const std::vector<std::string> expected = {
        "game/list.json: target: \"Body\": this file has no objects to refer to",
        "game/list.json: self: \"\": this file has no objects to refer to",
        "game/list.json: effect: no template \"boom\"",
        "game/list.json: parts[0]: \"A\": this file has no objects to refer to",
        "game/list.json: extra: unknown field", // once, however often the reader is asked
        "game/list.json: gun: \"Gun\": this file has no objects to refer to",
    };
    EXPECT_EQ(Errors(), expected);
    // The file's own count agrees with the six logged lines, the late one from the fixups
    // included.
    EXPECT_EQ(file.ErrorCount(), 6);
}

TEST_F(ContentReaderTest, ARecordGivenUpReportsNothingMore) {
    const auto doc = ParseContentText("r.json", R"({"kind": "odd", "a": 1, "b": 2})");
    ASSERT_TRUE(doc);
    ContentFile file("r.json");
    ContentReader r(file, *doc, "item[0]");
    std::string kind;
    r.String("kind", kind);
    // "a" and "b" have not been read at this point. Without this call, ReportUnread would log an
    // unknown field line for each of them.
    r.SkipRest();
    r.ReportUnread();
    EXPECT_TRUE(Errors().empty()) << Joined(Errors());
}

// --- Animator controllers ------------------------------------------------------

/// A behaviour that keeps the tag its file gives.
struct Probe final : StateMachineBehaviourOf<Probe> {
    // Lets a test see that the registered reader ran and which entry of the file it read.
    std::string tag;
};

void RegisterProbe() {
    // The tag is required, but a missing one only logs an error: the reader still returns the
    // behaviour, with an empty tag. Tests that use the type "Probe" have to call this function
    // first.
    RegisterBehaviourReader("Probe", [](ContentReader& r) -> std::shared_ptr<const StateMachineBehaviour> {
        auto p = std::make_shared<Probe>();
        r.String("tag", p->tag, Need::Required);
        return p;
    });
}

TEST_F(ContentReaderTest, AnAnimatorFileNeedsNoWorld) {
    RegisterProbe();
    world.reset(); // a controller belongs to the process, not to a world
    // Confirms the precondition of the test; with a world still current, the build below would
    // prove nothing.
    ASSERT_EQ(World::Current(), nullptr);
    auto c = BuildContentAnimator("game/animators/a.json", "a", R"({
      "parameters": [{"name": "Go", "type": "trigger"}],
      "states": [{"name": "Idle", "behaviours": [{"type": "Probe", "tag": "stomp"}]}, {"name": "Walk"}],
      "transitions": [{"from": "Idle", "to": "Walk", "conditions": ["Go"]}]})");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(Errors().empty()) << Joined(Errors());
    ASSERT_EQ(c->States().size(), 2u);
    ASSERT_EQ(c->States()[0].behaviours.size(), 1u);
    // Borrowed from the controller, so the pointer is valid only while `c` is alive.
    const auto* probe = dynamic_cast<const Probe*>(c->States()[0].behaviours[0].get());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->tag, "stomp");
    world = std::make_unique<World>();
}

TEST_F(ContentReaderTest, AnimatorFieldsAreCheckedLikeEveryOtherContentField) {
    RegisterProbe();
    struct Case {
        const char* what;
        const char* text;
        // Compared in full and in order, so an additional line fails the case just like a missing
        // one.
        std::vector<std::string> lines; ///< every error line, in order
    };
    // Unknown fields are reported once a record has been read, so inner records come first:
    // "treshold" precedes "exit" although "exit" stands earlier in the text. An entry without its
    // required name or type is given up after one line, which is why the wrong "loop" in the
    // nameless state is not mentioned. 1e39 is valid JSON but above the largest float, about
    // 3.4e38.
    const Case cases[] = {
        {"an unknown field of a parameter",
         R"({"parameters": [{"name": "Go", "type": "trigger", "defualt": 1}], "states": [{"name": "A"}]})",
         {"a.json: parameters[0].defualt: unknown field"}},
        {"an unknown field of a transition and of a condition",
         R"({"parameters": [{"name": "S", "type": "float"}], "states": [{"name": "A"}],
            "transitions": [{"from": "A", "to": "A", "exit": 1,
                             "conditions": [{"parameter": "S", "mode": "greater", "treshold": 1}]}]})",
         {"a.json: transitions[0].conditions[0].treshold: unknown field",
          "a.json: transitions[0].exit: unknown field"}},
        {"an unknown field of an event",
         R"({"states": [{"name": "A", "events": [{"time": 1, "operation": "Step", "when": 2}]}]})",
         {"a.json: states[0].events[0].when: unknown field"}},
        {"lists that are not lists",
         R"({"states": [{"name": "A", "events": {"time": 1}}], "transitions": {"from": "A"}})",
         {"a.json: states[0].events: expected an array of objects",
          "a.json: transitions: expected an array of objects"}},
        {"a state without a name is one line",
         R"({"states": [{"clip": "X", "length": 2, "loop": 3}, {"name": "A"}]})",
         {"a.json: states[0].name: missing (required)"}},
        {"a behaviour of no known type is one line",
         R"({"states": [{"name": "A", "behaviours": [{"type": "Nope", "clip": "x"}, {"type": "Probe", "tag": "t"}]}]})",
         {"a.json: states[0].behaviours[0].type: unknown behaviour type \"Nope\""}},
        {"a behaviour's own fields",
         R"({"states": [{"name": "A", "behaviours": [{"type": "Probe", "tga": "t"}]}]})",
         {"a.json: states[0].behaviours[0].tag: missing (required)",
          "a.json: states[0].behaviours[0].tga: unknown field"}},
        {"a parameter without a type is one line",
         R"({"parameters": [{"name": "P"}], "states": [{"name": "A"}]})",
         {"a.json: parameters[0].type: missing (required)"}},
        {"a number beyond a float",
         R"({"states": [{"name": "A", "length": 1e39}]})",
         {"a.json: states[0].length: expected a finite number"}},
        {"a default that is no state",
         R"({"states": [{"name": "A"}], "default": "B"})",
         {"a.json: default: not the name of a state"}},
        {"no states", R"({"parameters": []})", {"a.json: states: missing (required)"}},
        {"an unknown field at the top",
         R"({"states": [{"name": "A"}], "layers": []})",
         {"a.json: layers: unknown field"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->Clear();
        // A controller is returned in every case, even for the file without states: errors are
        // logged and the rest is still built.
        EXPECT_NE(BuildContentAnimator("a.json", "a", c.text), nullptr);
        EXPECT_EQ(Errors(), c.lines);
    }
    // What the lines leave is read: the good behaviour after a bad one, the state's length.
    auto c = BuildContentAnimator(
        "a.json", "a",
        R"({"states": [{"name": "A", "length": 1e39, "behaviours": [{"type": "Nope"}, {"type": "Probe", "tag": "t"}]}]})");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->States().size(), 1u);
    // The refused length leaves the default of 1 in place.
    EXPECT_FLOAT_EQ(c->States()[0].length, 1.0f);
    // Two behaviours were listed. The unknown one is dropped without leaving an empty entry, and
    // the Probe after it is kept.
    EXPECT_EQ(c->States()[0].behaviours.size(), 1u);
}

} // namespace
