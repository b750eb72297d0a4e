// Refs remember where their target lives and resolve without a lookup while
// it is there; these cases check that a remembered target never outlives the
// object or component it was, whichever way it went, even when a new object
// of the same type takes its memory and its place.

#include "tests/support/TestWorld.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

class Marker : public Component {
    GIANTS_COMPONENT(Marker)
public:
    int value = 0;
};

class OtherMarker : public Marker {
    GIANTS_COMPONENT(OtherMarker)
};

class RefTest : public testing_support::WorldTest {};

struct Way {
    const char* name;
    bool objectGoes; // false: only the component goes
    std::function<void(World&, SceneObject&, Marker&)> remove;
};

TEST_F(RefTest, ARememberedTargetReadsAsGoneOnceItIsGoneAndItsReplacementIsNotTakenForIt) {
    world->RegisterScene("Level", [](World&) {});
    const Way ways[] = {
        {"object destroyed", true, [](World& w, SceneObject& o, Marker&) { w.Destroy(o); }},
        {"component removed alone", false, [](World& w, SceneObject&, Marker& m) { w.Destroy(m); }},
        {"parent destroyed", true, [](World& w, SceneObject& o, Marker&) { w.Destroy(*o.Parent()); }},
        {"delayed destruction", true, [](World& w, SceneObject& o, Marker&) { w.Destroy(o, 0.01f); }},
        {"scene loaded", true, [](World& w, SceneObject&, Marker&) { w.LoadScene("Level"); }},
    };
    for (const Way& way : ways) {
        SceneObject& parent = world->CreateObject("Parent");
        SceneObject& o = world->CreateObject("Object", &parent);
        Marker& m = o.AddComponent<Marker>();
        m.value = 7;
        const Ref<Marker> ref(m);
        const Ref<Component> asBase(ref);
        const ObjectRef objectRef(o);
        ASSERT_EQ(ref.Get(), &m) << way.name;
        ASSERT_EQ(asBase.Get(), &m) << way.name;
        ASSERT_EQ(objectRef.Get(), &o) << way.name;
        const Ref<Marker> copyBefore = ref; // shares what the original remembered
        way.remove(*world, o, m);
        Step(2);
        EXPECT_FALSE(ref) << way.name;
        EXPECT_FALSE(asBase) << way.name;
        EXPECT_FALSE(copyBefore) << way.name;
        if (way.objectGoes) {
            EXPECT_FALSE(objectRef) << way.name;
        } else {
            EXPECT_EQ(objectRef.Get(), &o) << way.name;
        }
        // New objects and components of the same types take the freed memory
        // (and the freed places) first: the old Refs still read as gone.
        std::vector<Ref<Marker>> fresh;
        for (int i = 0; i < 8; ++i) {
            SceneObject& n = world->CreateObject("New");
            Marker& nm = n.AddComponent<Marker>();
            nm.value = i;
            fresh.emplace_back(nm);
        }
        EXPECT_FALSE(ref) << way.name;
        EXPECT_FALSE(copyBefore) << way.name;
        if (way.objectGoes) {
            EXPECT_FALSE(objectRef) << way.name;
        } else {
            EXPECT_EQ(objectRef.Get(), &o) << way.name;
        }
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(fresh[static_cast<size_t>(i)]->value, i) << way.name;
        for (SceneObject* root : world->RootObjects())
            world->Destroy(*root);
        Step(1);
    }
}

TEST_F(RefTest, ARefOfADerivedTypeAndACopiedRefFollowTheirOwnTargets) {
    SceneObject& tpl = world->CreateTemplate("Template");
    auto& derived = tpl.AddComponent<OtherMarker>();
    SceneObject& child = world->CreateObject("Child", &tpl);
    const Ref<Marker> asBase(derived);
    EXPECT_EQ(asBase.Get(), &derived);
    // A copy's Refs into the copied hierarchy name the copy, not what the
    // template's Ref remembered.
    struct Holder : Component {
        GIANTS_COMPONENT(Holder)
        Ref<OtherMarker> target;
    };
    auto& h = child.AddComponent<Holder>();
    h.target = derived;
    ASSERT_EQ(h.target.Get(), &derived);
    SceneObject& copy = world->Instantiate(tpl);
    auto* copiedHolder = copy.Find("Child")->GetComponent<Holder>();
    ASSERT_NE(copiedHolder, nullptr);
    EXPECT_EQ(copiedHolder->target.Get(), copy.GetComponent<OtherMarker>());
    EXPECT_NE(copiedHolder->target.Get(), &derived);
    const Ref<OtherMarker> copied = copiedHolder->target;
    world->Destroy(copy);
    Step(1);
    EXPECT_FALSE(copied);
    EXPECT_EQ(h.target.Get(), &derived) << "the template keeps its own";
}

TEST_F(RefTest, RefsOfAWorldReadAsGoneWithItEvenWhenAnotherWorldReusesTheirMemory) {
    auto other = std::make_unique<World>();
    SceneObject& o = other->CreateObject("Elsewhere");
    Marker& m = o.AddComponent<Marker>();
    SceneObject& t = other->CreateTemplate("Template");
    Marker& tm = t.AddComponent<Marker>();
    const Ref<Marker> ref(m), templateRef(tm);
    const ObjectRef objectRef(o);
    ASSERT_TRUE(ref && templateRef && objectRef);
    other.reset();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(templateRef);
    EXPECT_FALSE(objectRef);
    for (int i = 0; i < 8; ++i)
        world->CreateObject("Here").AddComponent<Marker>();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(templateRef);
    EXPECT_FALSE(objectRef);
}

} // namespace
