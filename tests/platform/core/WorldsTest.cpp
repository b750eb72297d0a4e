// Several worlds at once: which one is current, and where a Ref resolves.
#include "tests/support/TestWorld.h"

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

class Tag : public Component {
    GIANTS_COMPONENT(Tag)
public:
    std::string label;
};

// Carries a reference that can point into a different world from the one its owner lives in.
class Holder : public Component {
    GIANTS_COMPONENT(Holder)
public:
    Ref<Tag> elsewhere;
};

// Creates no world itself, so each test decides how many exist and when they end.
class WorldsTest : public ::testing::Test {
protected:
    platform::ScopedLogCapture log;
};

// Each world gets one object with a Tag, made in the same slot and
// generation as its twin in the other world.
Ref<Tag> Populate(World& w, const std::string& label) {
    Tag& t = w.CreateObject("Thing").AddComponent<Tag>();
    t.label = label;
    return Ref<Tag>(t);
}

TEST_F(WorldsTest, TheCurrentWorldIsTheNewestStillAliveWhateverOrderTheyEnd) {
    struct Case {
        const char* name;
        std::vector<int> endOrder; // indices into {A, B, C}, in the order they are destroyed
    };
    // With {0, 2, 1}, for example, the current world should go from C to B and then to null.
    const Case cases[] = {
        {"oldest first", {0, 1, 2}}, {"newest first", {2, 1, 0}}, {"middle first", {1, 0, 2}},
        {"middle last", {0, 2, 1}},  {"oldest last", {2, 0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<World>> worlds;
        std::vector<Ref<Tag>> refs;
        for (int i = 0; i < 3; ++i) {
            worlds.push_back(std::make_unique<World>());
            refs.push_back(Populate(*worlds.back(), std::to_string(i)));
        }
        std::vector<bool> alive(3, true);
        for (int gone : c.endOrder) {
            // Resetting the pointer ends the world but keeps its vector slot, so the indices stay
            // valid.
            worlds[static_cast<size_t>(gone)].reset();
            alive[static_cast<size_t>(gone)] = false;
            World* newest = nullptr;
            // Worlds were created in index order, so the last live one this ascending loop meets
            // is the newest.
            for (int i = 0; i < 3; ++i)
                if (alive[static_cast<size_t>(i)]) newest = worlds[static_cast<size_t>(i)].get();
            EXPECT_EQ(World::Current(), newest) << c.name << ", after world " << gone << " ended";
            for (int i = 0; i < 3; ++i) {
                const Ref<Tag>& r = refs[static_cast<size_t>(i)];
                if (alive[static_cast<size_t>(i)]) {
                    // Stops the test here on failure, since the next check dereferences the
                    // reference.
                    ASSERT_TRUE(r) << c.name;
                    EXPECT_EQ(r->label, std::to_string(i)) << c.name;
                } else {
                    EXPECT_FALSE(r) << c.name << ": a Ref of world " << i << ", which is gone";
                }
            }
        }
        EXPECT_EQ(World::Current(), nullptr) << c.name;
    }
}

TEST_F(WorldsTest, ARefResolvesInItsOwnWorldWhicheverIsCurrent) {
    World a;
    const Ref<Tag> inA = Populate(a, "a");
    const ObjectRef objectInA(inA->Object());
    World b;
    const Ref<Tag> inB = Populate(b, "b");
    // Precondition for the checks below: with index and generation equal, only the owning world
    // tells the two ids apart.
    ASSERT_EQ(inA.Id().index, inB.Id().index);
    ASSERT_EQ(inA.Id().generation, inB.Id().generation);
    EXPECT_FALSE(inA.SameTarget(inB)) << "same slot and generation, different worlds";

    // B is the newer world and so the current one; resolving through it would give "b" here.
    EXPECT_EQ(inA->label, "a");
    EXPECT_EQ(inB->label, "b");
    EXPECT_EQ(&objectInA->GetWorld(), &a);
    // A lookup by slot and generation alone would wrongly return A's own Tag.
    EXPECT_EQ(a.Resolve(inB.Id()), nullptr) << "a world resolves only its own ids";

    // A Ref from one world kept in a component of another still finds its target.
    Holder& holder = b.CreateObject("Holder").AddComponent<Holder>();
    holder.elsewhere = inA;
    // The target lies outside the copied object, so the copy must keep pointing at it instead of
    // at something of its own.
    SceneObject& copy = b.Instantiate(holder.Object());
    EXPECT_EQ(copy.GetComponent<Holder>()->elsewhere.Get(), inA.Get()) << "a copy keeps outside targets";

    a.Destroy(inA->Object());
    // Only A is stepped, which is enough to carry out its pending destruction.
    StepFrames(a, 1);
    EXPECT_FALSE(inA);
    // The holder lives in B, but its reference follows the target's lifetime in A.
    EXPECT_FALSE(holder.elsewhere);
    EXPECT_TRUE(inB) << "destroying A's object leaves B's twin alone";
}

TEST_F(WorldsTest, AnObjectCannotBeParentedAcrossWorlds) {
    World a;
    SceneObject& child = a.CreateObject("Child");
    World b;
    SceneObject& parent = b.CreateObject("Parent");
    // The refused call must leave both sides untouched: the child stays a root and the parent
    // gains no entry.
    child.SetParent(&parent);
    EXPECT_EQ(child.Parent(), nullptr);
    EXPECT_EQ(parent.ChildCount(), 0);
}

} // namespace
