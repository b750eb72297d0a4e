/*
 * Builds small object trees, copies them with World::Instantiate and checks what the copy holds.
 * References to something inside the copied tree must lead to its counterpart in the copy, while
 * references to anything outside keep their target. Two plain components carry the data: one holds
 * a value to recognise, the other the links to follow. The last test copies a tree while parts of
 * it are marked for destruction, where the order of Destroy, Instantiate and Step decides the
 * result.
 */
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

class Target : public Component {
    GIANTS_COMPONENT(Target)
public:
    int value = 0;
};

// Holds each form of link the first test checks: single references to a component inside and
// outside the tree, a reference to an object, and a list that mixes both. The plain number shows
// that ordinary fields come across as well.
class Linker : public Component {
    GIANTS_COMPONENT(Linker)
public:
    Ref<Target> inside;
    Ref<Target> outside;
    ObjectRef insideObject;
    std::vector<Ref<Target>> list;
    float tuning = 0.0f;
};

class CopyTest : public testing_support::WorldTest {};

TEST_F(CopyTest, CopiesRemapInternalReferencesAndKeepExternalOnes) {
    // Created without a parent, so it lies outside the template and must not be copied or
    // redirected.
    SceneObject& external = world->CreateObject("External");
    auto& externalTarget = external.AddComponent<Target>();

    SceneObject& tpl = world->CreateTemplate("Level");
    SceneObject& part = world->CreateObject("Part", &tpl);
    part.SetLocalPosition({1, 2, 3});
    part.SetTag("Build");
    part.SetLayer(11);
    auto& innerTarget = part.AddComponent<Target>();
    innerTarget.value = 7;
    auto& linker = tpl.AddComponent<Linker>();
    linker.inside = &innerTarget;
    linker.outside = &externalTarget;
    linker.insideObject = part;
    // One inside and one outside link in the same list, so each element has to be decided
    // separately and not the list as a whole.
    linker.list = {Ref<Target>(&innerTarget), Ref<Target>(&externalTarget)};
    linker.tuning = 2.5f;

    SceneObject& copy = world->Instantiate(tpl);
    auto* copied = copy.GetComponent<Linker>();
    ASSERT_NE(copied, nullptr);
    SceneObject* copiedPart = copy.Find("Part");
    ASSERT_NE(copiedPart, nullptr);
    // Compares addresses: the link must lead to the Target on the copy's own Part. A plain field
    // copy would still point at the template's.
    EXPECT_EQ(copied->inside.Get(), copiedPart->GetComponent<Target>());
    EXPECT_EQ(copied->inside->value, 7);
    EXPECT_EQ(copied->outside.Get(), &externalTarget);
    EXPECT_EQ(copied->insideObject.Get(), copiedPart);
    ASSERT_EQ(copied->list.size(), 2u);
    EXPECT_EQ(copied->list[0].Get(), copiedPart->GetComponent<Target>());
    EXPECT_EQ(copied->list[1].Get(), &externalTarget);
    EXPECT_FLOAT_EQ(copied->tuning, 2.5f);
    EXPECT_EQ(copiedPart->Tag(), "Build");
    EXPECT_EQ(copiedPart->Layer(), 11);
    EXPECT_EQ(copiedPart->Position(), Vec3(1, 2, 3));
    // The template itself is untouched.
    EXPECT_EQ(linker.inside.Get(), &innerTarget);
}

TEST_F(CopyTest, PlacedCopyAndInactiveChildren) {
    SceneObject& tpl = world->CreateTemplate("Bullet");
    SceneObject& fx = world->CreateObject("Trail", &tpl);
    fx.SetActive(false);
    fx.AddComponent<Target>();
    // A turn of 90 degrees about y makes the copy face along x, which the Forward check below
    // relies on.
    SceneObject& copy = world->Instantiate(tpl, {5, 0, 0}, EulerToQuat({0, 90, 0}));
    EXPECT_NEAR(copy.Position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(copy.Forward().x, 1.0f, 1e-5f);
    EXPECT_FALSE(copy.Child(0)->ActiveInHierarchy());
    // Two Targets exist, one in the template and one on the copy's inactive child, and the search
    // must return neither.
    EXPECT_EQ(world->FindObjectOfType<Target>(), nullptr);
}

TEST_F(CopyTest, CopyOfALiveObjectAlsoWorks) {
    SceneObject& live = world->CreateObject("Live");
    live.AddComponent<Target>().value = 3;
    SceneObject& copy = world->Instantiate(live);
    EXPECT_EQ(copy.GetComponent<Target>()->value, 3);
    // Equal values alone would not prove a copy; the two components must also be different
    // objects.
    EXPECT_NE(copy.GetComponent<Target>(), live.GetComponent<Target>());
}

// What is on its way out is not copied by halves: a child marked for
// destruction is left out whole, a component removed this frame is left out,
// a marked original is still copied whole.
TEST_F(CopyTest, ACopyMadeWhilePartsAreBeingDestroyedIsNeverHalf) {
    SceneObject& root = world->CreateObject("Root");
    root.AddComponent<Target>().value = 1;
    SceneObject& doomed = world->CreateObject("Doomed", &root);
    doomed.AddComponent<Target>().value = 2;
    // A child of the doomed object that is never marked itself. It must disappear from the copy
    // only because its parent is left out.
    world->CreateObject("Grandchild", &doomed).AddComponent<Target>().value = 3;
    SceneObject& kept = world->CreateObject("Kept", &root);
    kept.AddComponent<Target>().value = 4;
    Linker& dropped = kept.AddComponent<Linker>();
    // Lets the tree live through one frame first, so what follows acts on established objects and
    // not on ones just created.
    Step(1);

    world->Destroy(doomed);
    world->Destroy(dropped);
    // No Step has run since the two Destroy calls, so the marked parts have not been through a
    // frame's cleanup yet. The copy has to skip them by their mark.
    SceneObject& copy = world->Instantiate(root);
    ASSERT_EQ(copy.ChildCount(), 1) << "the doomed child is left out, with its own child";
    EXPECT_EQ(copy.Child(0)->Name(), "Kept");
    ASSERT_NE(copy.Child(0)->GetComponent<Target>(), nullptr);
    EXPECT_EQ(copy.Child(0)->GetComponent<Target>()->value, 4);
    EXPECT_EQ(copy.Child(0)->GetComponent<Linker>(), nullptr) << "a removed component is not copied";

    // Now the root is marked too. Being the object asked for, it is copied in spite of its mark,
    // while Doomed below it is still skipped, which leaves one child.
    world->Destroy(root);
    SceneObject& ofDoomed = world->Instantiate(root);
    ASSERT_NE(ofDoomed.GetComponent<Target>(), nullptr) << "a marked original is copied whole";
    EXPECT_EQ(ofDoomed.GetComponent<Target>()->value, 1);
    ASSERT_EQ(ofDoomed.ChildCount(), 1);
    EXPECT_EQ(ofDoomed.Child(0)->GetComponent<Target>()->value, 4);
    const ObjectRef copyRef(ofDoomed);
    // This step carries out the pending destruction of the original. Had the copy taken over the
    // mark, it would be removed here as well.
    Step(1);
    EXPECT_TRUE(copyRef) << "the copy is not marked with its original";
    EXPECT_FALSE(ofDoomed.IsDestroyed());
}

} // namespace
