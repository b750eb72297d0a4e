#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

class Marker : public Component {
    GIANTS_COMPONENT(Marker)
public:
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
    world->CreateObject("Child", &survivor);
    SceneTest::world->CreateTemplate("Prefab");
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
    EXPECT_EQ(Marker::destroyed, 1);
    EXPECT_TRUE(keep);
    EXPECT_NE(keep->Find("Child"), nullptr);
    EXPECT_NE(world->Find("Level"), nullptr) << "the new scene's objects exist";
    EXPECT_EQ(world->SceneLoadCount(), 2);
}

TEST_F(SceneTest, UnknownSceneIsAnErrorAndLoadsNothing) {
    auto load = world->LoadSceneAsync("Nowhere");
    EXPECT_TRUE(load->isDone);
    EXPECT_FALSE(load->succeeded);
    EXPECT_TRUE(log->Contains("scene \"Nowhere\" is not registered", LogLevel::Error));
}

TEST_F(SceneTest, SceneBuildCreatesComponentsOnlyOnceTheWholeSceneExists) {
    int sawSibling = -1;
    class Looker : public Component {
        GIANTS_COMPONENT(Looker)
    public:
        int* out = nullptr;
        void OnCreated() override { *out = GetWorld().Find("Second") != nullptr; }
    };
    world->RegisterScene("S", [&](World& w) {
        w.CreateObject("First").AddComponent<Looker>().out = &sawSibling;
        w.CreateObject("Second");
    });
    world->LoadScene("S");
    EXPECT_EQ(sawSibling, 1);
}

TEST_F(SceneTest, TransformHierarchyComposes) {
    SceneObject& parent = world->CreateObject("P");
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    SceneObject& child = world->CreateObject("C", &parent);
    child.SetLocalPosition({0, 0, 1});
    const Vec3 p = child.Position();
    EXPECT_NEAR(p.x, 12.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    child.SetPosition({0, 5, 0});
    EXPECT_NEAR(child.Position().y, 5.0f, 1e-4f);
    child.SetParent(nullptr);
    EXPECT_NEAR(child.Position().y, 5.0f, 1e-4f) << "world position stays";
    EXPECT_EQ(parent.ChildCount(), 0);
}

} // namespace
