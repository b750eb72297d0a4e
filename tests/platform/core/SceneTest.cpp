/*
 * Exercises scene loading, the world's change counter and transform composition, using the world
 * the test fixture supplies. A scene here is a name registered with a callback that fills the
 * world, so the tests count callback runs and look objects up by name to see what a load did.
 * Loading a registered scene asynchronously finishes only after a step, while LoadScene has its
 * result on return. Marker's counter is shared across tests, so it has to be zeroed right before
 * the action being measured.
 */
#include "tests/support/TestWorld.h"

#include <functional>

using namespace platform;

namespace {

class Marker : public Component {
    GIANTS_COMPONENT(Marker)
public:
    // Static because the component is gone by the time the test reads the count.
    static inline int destroyed = 0;
    void OnDestroyed() override { ++destroyed; }
};

class SceneTest : public testing_support::WorldTest {};

TEST_F(SceneTest, ReloadKeepsSurvivorsAndReplacesTheRest) {
    int builds = 0;
    world->RegisterScene("Game", [&](World& w) {
        ++builds;
        w.CreateObject("Level").AddComponent<Marker>();
    });
    ASSERT_TRUE(world->LoadScene("Game"));
    SceneObject& survivor = world->CreateObject("Audio");
    world->DontDestroyOnLoad(survivor);
    // Only the parent is marked to survive; the child has to be carried along with it.
    world->CreateObject("Child", &survivor);
    SceneTest::world->CreateTemplate("Prefab");
    // The reload creates another "Level", so a lookup by name could not tell old from new. This
    // reference stays tied to the first one.
    ObjectRef level(world->Find("Level"));
    ObjectRef keep(survivor);
    Marker::destroyed = 0;

    auto load = world->LoadSceneAsync("Game");
    EXPECT_FALSE(load->isDone) << "the load completes at a later frame";
    EXPECT_TRUE(level);
    Step(1);
    EXPECT_TRUE(load->isDone);
    EXPECT_TRUE(load->succeeded);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(level) << "the old scene's objects are gone";
    // Just the old Level's Marker was destroyed; the one built by the reload is still alive.
    EXPECT_EQ(Marker::destroyed, 1);
    EXPECT_TRUE(keep);
    EXPECT_NE(keep->Find("Child"), nullptr);
    EXPECT_NE(world->Find("Level"), nullptr) << "the new scene's objects exist";
    EXPECT_EQ(world->SceneLoadCount(), 2);
}

TEST_F(SceneTest, UnknownSceneIsAnErrorAndLoadsNothing) {
    // With nothing to load, the operation is done without a step, so callers must read succeeded,
    // not just isDone.
    auto load = world->LoadSceneAsync("Nowhere");
    EXPECT_TRUE(load->isDone);
    EXPECT_FALSE(load->succeeded);
    EXPECT_TRUE(log->Contains("scene \"Nowhere\" is not registered", LogLevel::Error));
}

TEST_F(SceneTest, SceneBuildCreatesComponentsOnlyOnceTheWholeSceneExists) {
    // Stays -1 if OnCreated never runs, and becomes 0 if it runs before "Second" exists.
    int sawSibling = -1;
    class Looker : public Component {
        GIANTS_COMPONENT(Looker)
    public:
        int* out = nullptr;
        void OnCreated() override { *out = GetWorld().Find("Second") != nullptr; }
    };
    world->RegisterScene("S", [&](World& w) {
        // The pointer is set after AddComponent returns, yet OnCreated dereferences it. That works
        // only if OnCreated waits until the build callback has finished.
        w.CreateObject("First").AddComponent<Looker>().out = &sawSibling;
        w.CreateObject("Second");
    });
    world->LoadScene("S");
    EXPECT_EQ(sawSibling, 1);
}

// Systems that cache what they read from the scene (physics) skip their
// checks while the count stands still: every change must count, reads must not.
TEST_F(SceneTest, EveryTransformHierarchyOrActivationChangeCounts) {
    SceneObject& parent = world->CreateObject("Parent");
    SceneObject& child = world->CreateObject("Child", &parent);
    SceneObject& other = world->CreateObject("Other");
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // Entries run in this order on the same objects, so each starts from the state the last one
    // left. SetActive(true), for example, is a change only because SetActive(false) came just
    // before; reordering can turn an entry into a no-op.
    const Change changes[] = {
        {"SetLocalPosition",
         [&] {
             child.SetLocalPosition({1, 2, 3});
         }},
        {"SetLocalRotation",
         [&] {
             child.SetLocalRotation(EulerToQuat({0, 30, 0}));
         }},
        {"SetLocalScale",
         [&] {
             child.SetLocalScale({2, 2, 2});
         }},
        {"SetLocalEulerAngles",
         [&] {
             child.SetLocalEulerAngles({10, 0, 0});
         }},
        {"SetPosition",
         [&] {
             child.SetPosition({4, 5, 6});
         }},
        {"SetRotation",
         [&] {
             child.SetRotation(EulerToQuat({0, 90, 0}));
         }},
        {"SetEulerAngles",
         [&] {
             child.SetEulerAngles({0, 45, 0});
         }},
        {"SetPositionAndRotation",
         [&] {
             child.SetPositionAndRotation({1, 1, 1}, IdentityQuat());
         }},
        {"Translate",
         [&] {
             child.Translate({0, 1, 0});
         }},
        {"Rotate",
         [&] {
             child.Rotate({0, 10, 0});
         }},
        {"LookAt",
         [&] {
             child.LookAt({10, 0, 10});
         }},
        {"a parent's move",
         [&] {
             parent.SetPosition({7, 0, 0});
         }},
        {"SetParent", [&] { child.SetParent(&other); }},
        {"SetParent to the root", [&] { child.SetParent(nullptr); }},
        {"SetActive(false)", [&] { child.SetActive(false); }},
        {"SetActive(true)", [&] { child.SetActive(true); }},
        {"CreateObject", [&] { world->CreateObject("New"); }},
        {"Instantiate", [&] { world->Instantiate(parent); }},
    };
    for (const Change& c : changes) {
        // Taken afresh for each entry, so one change cannot mask another that failed to count.
        const std::uint64_t before = world->SceneChanges();
        c.apply();
        EXPECT_NE(world->SceneChanges(), before) << c.what;
    }
    // Reads and no-op calls leave it alone.
    const std::uint64_t before = world->SceneChanges();
    (void)child.Position();
    (void)child.Rotation();
    (void)child.LocalToWorldMatrix();
    (void)child.LossyScale();
    // The table left the child active, so this call changes nothing.
    child.SetActive(true);
    EXPECT_EQ(world->SceneChanges(), before);
    // Destruction counts when it takes effect.
    world->Destroy(other);
    Step();
    EXPECT_NE(world->SceneChanges(), before);
}

TEST_F(SceneTest, TransformHierarchyComposes) {
    SceneObject& parent = world->CreateObject("P");
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    SceneObject& child = world->CreateObject("C", &parent);
    child.SetLocalPosition({0, 0, 1});
    // The local offset (0, 0, 1) is scaled to (0, 0, 2), turned 90 degrees about y to (2, 0, 0),
    // then moved by the parent's 10 to x = 12.
    const Vec3 p = child.Position();
    EXPECT_NEAR(p.x, 12.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    // A world position must be converted through the parent: here the local value becomes about
    // (0, 2.5, -5).
    child.SetPosition({0, 5, 0});
    EXPECT_NEAR(child.Position().y, 5.0f, 1e-4f);
    // Detaching has to rewrite the local position, or its y of 2.5 would become the world y.
    child.SetParent(nullptr);
    EXPECT_NEAR(child.Position().y, 5.0f, 1e-4f) << "world position stays";
    EXPECT_EQ(parent.ChildCount(), 0);
}

} // namespace
