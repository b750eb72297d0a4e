/*
 * Checks the factory that creates objects from registered class names. CreateVireoInstance puts a
 * component on a new scene object, while CreateInstance makes a plain object without one; both
 * hand back the interface asked for, or nothing. The fixture registers a fitting and an unfitting
 * class for each route and takes them out again afterwards. Log lines are part of the contract: an
 * unknown name is silent, a wrong interface is an error.
 */
#include "sdk/core/SDKFactory.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

class IGreeter {
public:
    virtual ~IGreeter() = default;
    virtual std::string Greet() const = 0;
};

class HelloSDKManager : public Component, public IGreeter {
    GIANTS_COMPONENT(HelloSDKManager)
public:
    std::string Greet() const override { return "hello"; }
};

// Exists but does not implement IGreeter.
class MuteSDKManager : public Component {
    GIANTS_COMPONENT(MuteSDKManager)
};

// Derives from SDKObject instead of Component, which puts it on the CreateInstance route.
class PlainGreeter : public SDKObject, public IGreeter {
public:
    std::string Greet() const override { return "plain"; }
};
// Registered, but without the greeting interface, for the wrong-interface case of the plain route.
class PlainOther : public SDKObject {};

class SDKFactoryTest : public testing_support::WorldTest {
protected:
    SDKFactoryTest() {
        SDKFactory::RegisterClass<HelloSDKManager>(); // under its bare name
        SDKFactory::RegisterClass<MuteSDKManager>("MuteSDKManager");
        SDKFactory::RegisterClass<PlainGreeter>("PlainGreeter");
        SDKFactory::RegisterClass<PlainOther>("PlainOther");
    }
    ~SDKFactoryTest() override {
        // The registry is not tied to a factory object, so entries left behind would be visible to
        // later tests.
        for (const char* n : {"HelloSDKManager", "MuteSDKManager", "PlainGreeter", "PlainOther"})
            SDKFactory::Unregister(n);
    }
};

// The suffix is added without a look at the input, so empty text yields the bare suffix.
TEST(SDKFactoryNames, ClassNameIsTheTypeFollowedByTheSuffix) {
    const std::pair<const char*, const char*> cases[] = {
        {"FaceBookAnalystic", "FaceBookAnalysticSDKManager"},
        {"", "SDKManager"},
        {"AdmobBanner", "AdmobBannerSDKManager"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(SDKFactory::GetSDKClassName(in), out) << in;
}

TEST_F(SDKFactoryTest, VireoInstanceOfARegisteredAdapter) {
    IGreeter* g = SDKFactory::CreateVireoInstance<IGreeter>("HelloSDKManager", true);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Greet(), "hello");
    // The scene object carries the class name, which is how it can be found again.
    SceneObject* o = world->Find("HelloSDKManager");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Scene(), SceneKind::Persistent);
    EXPECT_TRUE(log->Contains("创建Vireo实例：HelloSDKManager", LogLevel::Info));
    // Without dontDestroy the object stays in the loaded scene.
    SDKFactory::CreateVireoInstance<IGreeter>("HelloSDKManager", false);
    // Two objects now share one name, so the new one is taken from the end of the list instead of
    // being searched by name.
    auto objects = world->Objects();
    EXPECT_EQ(objects.back()->Scene(), SceneKind::Loaded);
}

// An unknown name ends the call before anything is created. MuteSDKManager is known, so its object
// exists by the time the interface turns out to be absent; it stays in the world, with an info
// line for the creation and an error line for the failure.
TEST_F(SDKFactoryTest, VireoInstanceFailures) {
    struct Case {
        const char* className;
        bool objectLeft;
        int logLines;
    };
    const Case cases[] = {
        {"NoSuchSDKManager", false, 0},
        {"", false, 0},
        {"helloSDKManager", false, 0}, // the key is case-sensitive
        {"MuteSDKManager", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        log->Clear();
        // Objects from earlier cases remain in the world, so the count is compared with the one
        // before the call.
        const std::size_t before = world->Objects().size();
        EXPECT_EQ(SDKFactory::CreateVireoInstance<IGreeter>(c.className, true), nullptr);
        EXPECT_EQ(world->Objects().size(), before + (c.objectLeft ? 1 : 0));
        EXPECT_EQ(log->Lines().size(), static_cast<std::size_t>(c.logLines));
        if (c.objectLeft) {
            EXPECT_TRUE(log->Contains(std::string("创建Vireo实例：") + c.className, LogLevel::Info));
            EXPECT_TRUE(log->Contains(std::string("创建Vireo实例失败，请检查脚本名:") + c.className,
                                      LogLevel::Error));
            SceneObject* o = world->Find(c.className);
            ASSERT_NE(o, nullptr);
            // The component is kept on the leftover object too; the caller just gets null.
            EXPECT_NE(o->GetComponent<MuteSDKManager>(), nullptr);
        }
    }
}

TEST_F(SDKFactoryTest, PlainInstances) {
    auto g = SDKFactory::CreateInstance<IGreeter>("PlainGreeter");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Greet(), "plain");
    // Leaves the log empty, so the checks below prove that a missing name and a component class
    // add no line.
    log->Clear();
    EXPECT_FALSE(SDKFactory::CreateInstance<IGreeter>("Missing"));
    EXPECT_TRUE(log->Lines().empty());
    // A component class is no plain class.
    EXPECT_FALSE(SDKFactory::CreateInstance<IGreeter>("HelloSDKManager"));
    EXPECT_TRUE(log->Lines().empty());
    // Wrong interface: empty, with an error line instead of a failure thrown at the caller.
    EXPECT_FALSE(SDKFactory::CreateInstance<IGreeter>("PlainOther"));
    EXPECT_TRUE(log->Contains("PlainOther", LogLevel::Error));
}

} // namespace
