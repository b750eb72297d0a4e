// ObjectPool and UniversalScript: reuse by name, foreign and destroyed
// entries, the registry, and the four timed endings.

#include "game/combat/ObjectPool.h"
#include "game/combat/UniversalScript.h"
#include "tests/game/combat/CombatFixture.h"
#include "tests/support/TestWorld.h"

#include "platform/core/World.h"

#include <atomic>
#include <string>

using namespace giants;

namespace {

using platform::SceneObject;

// The pool lives as long as the process and every test shares it: each test
// uses names of its own so no list or template of another test is met.
std::string UniqueName(const char* base) {
    // The counter is shared by all calls in the process, whatever the base: if one call returns
    // "bullet-0", the next call with "effect" returns "effect-1". Being atomic, it never gives two
    // callers the same number.
    static std::atomic<int> n{0};
    return std::string(base) + "-" + std::to_string(n++);
}

// Fixture for both halves of the file: the pool tests use it directly, and the UniversalScript
// tests derive from it. The world comes from WorldTest, while the pool reference points at the
// process-wide object.
class PoolTest : public testing_support::WorldTest {
protected:
    ObjectPool& pool = ObjectPool::GetInstance();

    // The position is away from the origin so that a copy which lost it would show up. Calling
    // this twice with one name gives two separate templates, which the registry tests depend on.
    SceneObject& MakeTemplate(const std::string& name) {
        SceneObject& t = world->CreateTemplate(name);
        t.SetLocalPosition({1.0f, 2.0f, 3.0f});
        return t;
    }
};

TEST_F(PoolTest, GetInstanceIsOneObject) {
    EXPECT_EQ(&ObjectPool::GetInstance(), &ObjectPool::GetInstance());
}

TEST_F(PoolTest, TwoGetsMakeTwoInstancesNamedAsTheTemplate) {
    const std::string name = UniqueName("bullet");
    SceneObject& t = MakeTemplate(name);
    SceneObject* a = pool.GetObj(t);
    // Nothing was recycled after the first call, so the list for this name is empty and the pool
    // has to build a second copy.
    SceneObject* b = pool.GetObj(t);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    for (SceneObject* o : {a, b}) {
        EXPECT_EQ(o->Name(), name);
        EXPECT_FALSE(o->IsTemplate());
        EXPECT_EQ(o->Parent(), nullptr);
        EXPECT_EQ(o->Position(), platform::Vec3(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(o->ActiveSelf()); // the template's own active state
    }
}

TEST_F(PoolTest, AnInactiveTemplateGivesInactiveCopies) {
    SceneObject& t = MakeTemplate(UniqueName("hidden"));
    t.SetActive(false);
    SceneObject* a = pool.GetObj(t);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->ActiveSelf());
}

TEST_F(PoolTest, GetRecycleGetReturnsTheSameObjectStillInactive) {
    const std::string name = UniqueName("effect");
    SceneObject& t = MakeTemplate(name);
    SceneObject* a = pool.GetObj(t);
    pool.RecycleObj(a);
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_EQ(pool.PooledCount(name), 1);
    SceneObject* again = pool.GetObj(t);
    EXPECT_EQ(again, a);
    // Getting by template does not switch a reused object on; the caller has to do that. Getting
    // by name behaves differently, as the content test further down shows.
    EXPECT_FALSE(again->ActiveSelf());
    EXPECT_EQ(pool.PooledCount(name), 0);
}

TEST_F(PoolTest, OldestPooledEntryComesFirst) {
    SceneObject& t = MakeTemplate(UniqueName("fifo"));
    SceneObject* a = pool.GetObj(t);
    SceneObject* b = pool.GetObj(t);
    // The objects go back in the opposite order to their creation, so the expected order can only
    // come from the order of recycling.
    pool.RecycleObj(b);
    pool.RecycleObj(a);
    EXPECT_EQ(pool.GetObj(t), b);
    EXPECT_EQ(pool.GetObj(t), a);
}

TEST_F(PoolTest, ASecondRecycleOfAPooledObjectIsIgnored) {
    const std::string name = UniqueName("twice");
    SceneObject& t = MakeTemplate(name);
    SceneObject* a = pool.GetObj(t);
    pool.RecycleObj(a);
    pool.RecycleObj(a); // e.g. a timed recycle after a contact's
    EXPECT_EQ(pool.PooledCount(name), 1);
    SceneObject* first = pool.GetObj(t);
    // The first get emptied the list, so this one must build a copy. Had the object been listed
    // twice, it would come back here while the first caller still holds it.
    SceneObject* second = pool.GetObj(t);
    EXPECT_EQ(first, a);
    EXPECT_NE(second, a); // two callers never share one object
}

TEST_F(PoolTest, AForeignObjectIsFiledUnderItsOwnName) {
    const std::string name = UniqueName("foreign");
    SceneObject& stranger = world->CreateObject(name);
    // This object was never handed out by the pool. It is filed by its name alone, so a template
    // made later with the same name draws it from the list instead of being copied.
    pool.RecycleObj(&stranger);
    EXPECT_FALSE(stranger.ActiveSelf());
    EXPECT_EQ(pool.PooledCount(name), 1);
    SceneObject& t = MakeTemplate(name);
    EXPECT_EQ(pool.GetObj(t), &stranger);
}

TEST_F(PoolTest, NullAndDestroyedObjectsAreNotRecycled) {
    const std::string name = UniqueName("gone");
    pool.RecycleObj(nullptr);
    SceneObject& o = world->CreateObject(name);
    world->Destroy(o);
    pool.RecycleObj(&o);
    EXPECT_EQ(pool.PooledCount(name), 0);
}

TEST_F(PoolTest, ADestroyedFirstEntryIsDroppedAndAFreshCopyMade) {
    const std::string name = UniqueName("reloaded");
    SceneObject& t = MakeTemplate(name);
    SceneObject* a = pool.GetObj(t);
    SceneObject* b = pool.GetObj(t);
    pool.RecycleObj(a);
    pool.RecycleObj(b);
    world->Destroy(*a); // a scene load takes pooled objects with it
    // The step lets the world remove the destroyed object, so the front entry of the list now
    // refers to something that no longer exists, with a live entry behind it.
    Step();
    SceneObject* got = pool.GetObj(t);
    EXPECT_EQ(got, b); // the destroyed entry is skipped, the next live one handed out
    EXPECT_EQ(pool.PooledCount(name), 0);

    // This object was already handed out and the list is empty, so the next get has to copy the
    // template again. The null recycle in between must not add an entry.
    world->Destroy(*b);
    Step();
    pool.RecycleObj(nullptr);
    SceneObject* fresh = pool.GetObj(t);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsDestroyed());
    EXPECT_EQ(fresh->Name(), name);
}

TEST_F(PoolTest, ADestroyedPooledEntryIsNeverHandedOut) {
    const std::string name = UniqueName("stale");
    SceneObject& t = MakeTemplate(name);
    SceneObject* a = pool.GetObj(t);
    pool.RecycleObj(a);
    world->Destroy(*a); // destroyed but not yet reaped: still must not come back
    SceneObject* got = pool.GetObj(t);
    EXPECT_NE(got, a);
    EXPECT_EQ(pool.PooledCount(name), 0);
}

TEST_F(PoolTest, TheFirstTemplateOfANameWins) {
    const std::string name = UniqueName("dup");
    SceneObject& first = MakeTemplate(name);
    first.SetTag("First");
    SceneObject& second = MakeTemplate(name);
    second.SetTag("Second");
    EXPECT_EQ(pool.GetObj(first)->Tag(), "First");
    // No object was recycled, so both gets build copies. The second copy still carries the first
    // template's tag, because the registered template is used and not the one passed in.
    EXPECT_EQ(pool.GetObj(second)->Tag(), "First");
}

TEST_F(PoolTest, ResetPoolForgetsTemplatesButKeepsTheLists) {
    const std::string name = UniqueName("reset");
    SceneObject& first = MakeTemplate(name);
    first.SetTag("First");
    SceneObject& second = MakeTemplate(name);
    second.SetTag("Second");
    SceneObject* a = pool.GetObj(first);
    pool.RecycleObj(a);
    ASSERT_TRUE(pool.HasPrefab(name));
    pool.ResetPool();
    EXPECT_FALSE(pool.HasPrefab(name));
    // The first get takes the listed object and leaves the list empty. Only the second get has to
    // build a copy, and its tag shows which template is registered after the reset.
    EXPECT_EQ(pool.GetObj(second), a);               // the list stayed
    EXPECT_EQ(pool.GetObj(second)->Tag(), "Second"); // the registry starts again
}

TEST_F(PoolTest, GetByNameLoadsTheContentTemplateAndReusesWhatWasRecycled) {
    combat_testing::RegisterCombatReaders();
    SceneObject& parent = world->CreateObject("Effects");
    parent.SetPosition({5.0f, 0.0f, 0.0f});
    // This name has to match a template in the content files, so it cannot be made unique like the
    // others.
    SceneObject* a = pool.GetObj("effect_hit_wall", platform::ObjectRef(parent));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Name(), "effect_hit_wall");
    EXPECT_EQ(a->Parent(), &parent);
    // The parent stands at x = 5. A copy that kept its local position under the parent would end
    // up at 5 instead of 0.
    EXPECT_NEAR(a->Position().x, 0.0f, 1e-5f) << "it keeps the template's world position";
    EXPECT_TRUE(a->ActiveInHierarchy());

    pool.RecycleObj(a);
    SceneObject* again = pool.GetObj("effect_hit_wall", platform::ObjectRef());
    EXPECT_EQ(again, a);
    EXPECT_TRUE(again->ActiveSelf()) << "a reused instance comes back active";

    SceneObject* second = pool.GetObj("effect_hit_wall", platform::ObjectRef());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, a);
    EXPECT_EQ(second->Parent(), nullptr);
}

TEST_F(PoolTest, GetByAnUnknownNameIsNullWithOneErrorLine) {
    combat_testing::RegisterCombatReaders();
    const std::string name = UniqueName("no-such-effect");
    EXPECT_EQ(pool.GetObj(name, platform::ObjectRef()), nullptr);
    EXPECT_EQ(log->Count(name), 1);
    // A failed lookup must leave no entry behind in the registry.
    EXPECT_FALSE(pool.HasPrefab(name));
}

// --- UniversalScript -----------------------------------------------------

struct TimedCase {
    // Serves three purposes: the base of the pooled name, the printed parameter and the suffix of
    // the test's name. GoogleTest therefore needs it to be unique and made of letters, digits or
    // underscores.
    const char* label;
    // Seconds until the ending; at zero or below no ending takes place, whatever the flags say.
    float time;
    bool isObjPool;
    bool isHideObj;
    // After `time` + a frame:
    bool active;
    // False when the object is destroyed, in which case `active` is not checked.
    bool exists;
    bool pooled;
};

// GoogleTest finds this overload by its name and prints the label in place of the raw bytes of the
// struct.
void PrintTo(const TimedCase& c, std::ostream* os) {
    *os << c.label;
}

class UniversalScriptTest : public PoolTest, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(UniversalScriptTest, EndsTheObjectAsItsFlagsSay) {
    const TimedCase& c = GetParam();
    const std::string name = UniqueName(c.label);
    SceneObject& t = MakeTemplate(name);
    auto& u = t.AddComponent<UniversalScript>();
    u.time = c.time;
    u.isObjPool = c.isObjPool;
    u.isHideObj = c.isHideObj;
    // A reference and not a raw pointer, because it turns false once the object is destroyed and
    // can then still be tested.
    platform::ObjectRef got(pool.GetObj(t));
    ASSERT_TRUE(got);
    platform::RunFor(*world, 0.9);
    EXPECT_TRUE(got && got->ActiveSelf()) << "nothing happens before the time";
    // 0.9 s and 0.2 s make 1.1 s, just past the 1 s endings.
    platform::RunFor(*world, 0.2);
    ASSERT_EQ(static_cast<bool>(got), c.exists);
    if (c.exists) {
        EXPECT_EQ(got->ActiveSelf(), c.active);
    }
    EXPECT_EQ(pool.PooledCount(name), c.pooled ? 1 : 0);
}

// Pooling takes precedence over hiding: "both" ends exactly like "pool". With neither flag the
// object is destroyed.
INSTANTIATE_TEST_SUITE_P(Modes, UniversalScriptTest,
                         ::testing::Values(TimedCase{"zero", 0.0f, true, true, true, true, false},
                                           TimedCase{"negative", -1.0f, false, false, true, true, false},
                                           TimedCase{"both", 1.0f, true, true, false, true, true},
                                           TimedCase{"pool", 1.0f, true, false, false, true, true},
                                           TimedCase{"hide", 1.0f, false, true, false, true, false},
                                           TimedCase{"neither", 1.0f, false, false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PoolTest, AReusedObjectGetsANewLifetime) {
    const std::string name = UniqueName("again");
    SceneObject& t = MakeTemplate(name);
    auto& u = t.AddComponent<UniversalScript>();
    u.time = 1.0f;
    u.isObjPool = true;
    SceneObject* a = pool.GetObj(t);
    platform::RunFor(*world, 1.1);
    ASSERT_EQ(pool.PooledCount(name), 1);
    SceneObject* b = pool.GetObj(t);
    ASSERT_EQ(b, a);
    // The reused object comes back inactive, and its new second counts from this activation: still
    // active after 0.5 s, recycled by 1.1 s.
    b->SetActive(true);
    platform::RunFor(*world, 0.5);
    EXPECT_TRUE(b->ActiveSelf());
    platform::RunFor(*world, 0.6);
    EXPECT_FALSE(b->ActiveSelf());
    EXPECT_EQ(pool.PooledCount(name), 1);
}

TEST_F(PoolTest, ATimedRecycleAfterAnEarlierRecycleListsTheObjectOnce) {
    const std::string name = UniqueName("contact");
    SceneObject& t = MakeTemplate(name);
    auto& u = t.AddComponent<UniversalScript>();
    u.time = 1.0f;
    u.isObjPool = true;
    SceneObject* a = pool.GetObj(t);
    pool.RecycleObj(a);            // a bullet's contact
    platform::RunFor(*world, 1.2); // the timed recycle still runs
    // The count stays at one only because the pool ignores an object that is already listed.
    EXPECT_EQ(pool.PooledCount(name), 1);
}

} // namespace
