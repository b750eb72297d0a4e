/*
 * Checks that ray casts report the right collider and keep up with moves, layer changes, enabling,
 * re-parenting and destruction made by code. A typical test places unit-sized boxes on the Z axis,
 * casts from the origin towards +Z and compares either the name from FirstHit or a distance, which
 * is the box's centre minus half its depth. Casts take no world argument, so they answer for the
 * current world held by the fixture. Timing is the main variable: some tests call Step between a
 * change and the cast, some cast straight away, and others use InOneFrame to put casts and changes
 * inside a single frame. The last suite feeds NaN and infinity to transforms, rays, a controller
 * and a rigid body, and expects the bad values to be refused.
 */
#include "PhysicsTestKit.h"

#include <functional>

using namespace platform;
using namespace physics_kit;

namespace {

class RaycastTest : public testing_support::WorldTest {};

// The wall is 2 deep and centred at z = 10, so its near face is at 9. The ray starts off-centre at
// (0.5, 0.2) so that a hit point wrongly taken from the object's position would show up in x and
// y.
TEST_F(RaycastTest, HitCarriesPointNormalDistanceColliderObjectAndTag) {
    SceneObject& wall = Box(*world, "Wall", {0, 0, 10}, {4, 4, 2}, 11, false, "Build");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(AlongZ({0.5f, 0.2f, 0}), 100.0f, kDefaultRaycastLayers, &hit));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 0.5f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.2f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << "the normal faces the ray";
    ASSERT_TRUE(hit.collider);
    EXPECT_EQ(hit.collider.Get(), wall.GetComponent<BoxCollider>());
    EXPECT_EQ(hit.object.Get(), &wall);
    EXPECT_EQ(hit.collider->Tag(), "Build");
    EXPECT_EQ(hit.collider->Layer(), 11);
}

// With unit boxes the near faces are at 4.5, 9.5, 14.5 and 19.5. A box outside the mask must not
// hide one behind it, and the length is measured to the face, not to the centre: 14.0 falls short
// of the giant and 14.6 reaches it.
TEST_F(RaycastTest, NearestHitWithinLengthAmongMaskedLayers) {
    // Along +Z: a layer-2 box, a layer-0 box, a layer-9 box, a layer-11 box.
    Box(*world, "Ignored", {0, 0, 5}, {1, 1, 1}, 2);
    Box(*world, "Default", {0, 0, 10}, {1, 1, 1}, 0);
    Box(*world, "Giant", {0, 0, 15}, {1, 1, 1}, 9);
    Box(*world, "Building", {0, 0, 20}, {1, 1, 1}, 11);
    struct Case {
        int mask;
        float length;
        const char* expected;
    };
    const Case cases[] = {
        {kDefaultRaycastLayers, 100, "Default"}, // layer 2 is skipped by default
        {kAllLayers, 100, "Ignored"},
        {LayerBit(2), 100, "Ignored"},
        {2560, 100, "Giant"}, // layers 9 and 11
        {LayerBit(11), 100, "Building"},
        {2560, 14.0f, ""}, // the giant's face is at 14.5
        {2560, 14.6f, "Giant"},
        {LayerBit(5), 100, ""},
        {0, 100, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), c.length, c.mask), c.expected)
            << "mask " << c.mask << " length " << c.length;
}

// There is no step between the layer changes and the casts, so each cast must pick up the new
// layer by itself. The cast with the default layers shows that the building is still in place and
// has only left the 2560 mask.
TEST_F(RaycastTest, LayerChangeIsSeenByTheNextCast) {
    SceneObject& building = Box(*world, "Building", {0, 0, 10}, {2, 2, 2}, 11, false, "Build");
    Box(*world, "Giant", {0, 0, 20}, {2, 2, 2}, 9, false, "Giants");
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 500, 2560), "Building");
    building.SetLayer(0); // see-through: leaves the aiming layers
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 500, 2560), "Giant");
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 500, kDefaultRaycastLayers), "Building");
    building.SetLayer(11);
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 500, 2560), "Building");
}

// Casts keep each collider's layer beside its solid; every way a layer can
// change between two casts must reach that copy.
TEST_F(RaycastTest, LayerChangesReachCastsWhateverElseHappened) {
    // The giant is passed as `other`. Each change must end with the building on layer 0 and still
    // in front of the giant on the ray, because the checks after it are the same for all cases.
    struct Case {
        const char* name;
        std::function<void(World&, SceneObject& building, SceneObject& other)> change;
    };
    const Case cases[] = {
        {"alone, same frame", [](World&, SceneObject& b, SceneObject&) { b.SetLayer(0); }},
        {"with another object moved in the same frame",
         [](World&, SceneObject& b, SceneObject& other) {
             // The giant goes from z = 20 to 20.5 and stays on the ray, so the expected answer
             // does not change. The move only gives the physics a transform to update alongside
             // the layer change.
             other.SetPosition(other.Position() + Vec3(0, 0, 0.5f));
             b.SetLayer(0);
         }},
        {"with the building itself moved",
         [](World&, SceneObject& b, SceneObject&) {
             // The building moves to z = 10.5, which is still in front of the giant. Only the
             // layer change can therefore take it out of the 2560 result.
             b.SetPosition(b.Position() + Vec3(0, 0, 0.5f));
             b.SetLayer(0);
         }},
        {"then a frame",
         [](World& w, SceneObject& b, SceneObject&) {
             b.SetLayer(0);
             w.Frame(1.0f / 60.0f);
         }},
        {"on the parent, recursively",
         [](World&, SceneObject& b, SceneObject&) { b.Parent()->SetLayerRecursively(0); }},
    };
    for (const Case& c : cases) {
        world.reset(); // one world at a time: casts go to the current one
        world = std::make_unique<World>();
        SceneObject& holder = world->CreateObject("Holder");
        holder.SetLayer(11);
        SceneObject& building = Box(*world, "Building", {0, 0, 10}, {2, 2, 2}, 11, false, "Build");
        building.SetParent(&holder);
        SceneObject& giant = Box(*world, "Giant", {0, 0, 20}, {2, 2, 2}, 9, false, "Giants");
        world->Frame(1.0f / 60.0f);
        // This cast has to come before the change: it makes sure the building was found on its old
        // layer, so the casts that follow test an update and not a first look. A failure here ends
        // the whole test, including the remaining cases.
        ASSERT_EQ(FirstHit(AlongZ({0, 0, 0}), 500, 2560), "Building") << c.name;
        c.change(*world, building, giant);
        EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 500, 2560), "Giant") << c.name;
        // The building must be found on its new layer too. Without this cast, a collider that had
        // been dropped altogether would pass the check above.
        EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 500, LayerBit(0)), "Building") << c.name;
    }
}

TEST_F(RaycastTest, TriggersAreHitAndEveryShapeFollowsItsObject) {
    Box(*world, "Trigger", {0, 0, 5}, {1, 1, 1}, 0, true);
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Trigger");

    // Rays are cast straight down from y = 5, so the distance is 5 minus the height of the shape's
    // top: 4.5 for a ball of radius 0.5, and 3.5 for a capsule of height 3 that reaches 1.5 above
    // its centre.
    SceneObject& ball = Sphere(*world, "Ball", {3, 0, 10}, 0.5f);
    SceneObject& pill = world->CreateObject("Pill");
    pill.SetPosition({6, 0, 10});
    pill.AddComponent<CapsuleCollider>().height = 3.0f;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{3, 5, 10}, -kUp}, 100, kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-2f);
    ASSERT_TRUE(Physics::Raycast(Ray{{6, 5, 10}, -kUp}, 100, kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-2f) << "capsule of height 3 reaches y = 1.5";

    // Moved, turned and scaled by code between casts: the next cast sees it.
    ball.SetPosition({3, 0, 20});
    ball.SetLocalScale(Vec3(4.0f));
    Step();
    ASSERT_TRUE(Physics::Raycast(Ray{{3, 5, 20}, -kUp}, 100, kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-2f) << "radius 0.5 scaled by 4";
    // Lying down, the capsule's top is only its radius above the centre, which gives 4.5 from
    // above. Its length now runs along X, so its end is at 6 + 1.5 = 7.5, and a ray from x = 10
    // towards -X meets it after 2.5.
    pill.SetEulerAngles({0, 0, 90}); // lying along X
    Step();
    ASSERT_TRUE(Physics::Raycast(Ray{{6, 5, 10}, -kUp}, 100, kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-2f);
    ASSERT_TRUE(Physics::Raycast(Ray{{10, 0, 10}, -kRight}, 100, kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-2f);
}

TEST_F(RaycastTest, MovedByCodeInTheSameFrameIsSeenAfterTheNextStep) {
    SceneObject& target = Box(*world, "Target", {0, 0, 10}, {1, 1, 1});
    Step();
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Target");
    target.SetPosition({50, 0, 10});
    Step();
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "");
    // This sync takes in what came before, so the second one has to notice a move made after a
    // sync had already run. No Step follows the move, which leaves the explicit call as the thing
    // being tested.
    PhysicsSystem::Of(*world).SyncTransforms();
    target.SetPosition({0, 0, 10});
    PhysicsSystem::Of(*world).SyncTransforms();
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Target") << "explicit sync";
}

TEST_F(RaycastTest, MovesByCodeAreSeenByTheNextCastOfTheSameFrame) {
    // Each case: a scene, a first cast along +Z from the origin (aiming mask),
    // a change by code, then a second cast in the same frame.
    struct Case {
        const char* name;
        std::function<void(World&)> build;
        std::function<void(World&)> change;
        const char* before;
        const char* after;
    };
    // The result of Find is dereferenced unchecked, so a case may only name objects that its own
    // `build` has created.
    auto find = [](World& w, const char* name) -> SceneObject& { return *w.Find(name); };
    const Case cases[] = {
        {"moved out of the ray",
         [](World& w) {
             Box(w, "Giant", {0, 0, 10}, {1, 1, 1}, 9);
         },
         [&](World& w) {
             find(w, "Giant").SetPosition({30, 0, 10});
         },
         "Giant", ""},
        {"moved into the ray",
         [](World& w) {
             Box(w, "Giant", {30, 0, 10}, {1, 1, 1}, 9);
         },
         [&](World& w) {
             find(w, "Giant").SetPosition({0, 0, 10});
         },
         "", "Giant"},
        {"moved in front of another",
         [](World& w) {
             Box(w, "Building", {0, 0, 20}, {4, 4, 1}, 11);
             Box(w, "Giant", {30, 0, 10}, {1, 1, 1}, 9);
         },
         [&](World& w) {
             find(w, "Giant").SetLocalPosition({0, 0, 10});
         },
         "Building", "Giant"},
        {"turned out of the ray",
         [](World& w) {
             // The wall spans x from -1 to 7 and covers the ray at x = 0. Turned by 90 degrees
             // about Z, it spans only 2.5 to 3.5 and the ray passes beside it.
             Box(w, "Wall", {3, 0, 10}, {8, 1, 0.2f}, 11);
         },
         [&](World& w) {
             find(w, "Wall").SetEulerAngles({0, 0, 90});
         },
         "Wall", ""},
        {"turned into the ray",
         [](World& w) {
             // The wall spans y from 0.9 to 1.1, above the ray. Turned by 90 degrees about Z, its
             // length of 3 stands upright and spans y from -0.5 to 2.5, across the ray.
             Box(w, "Wall", {0, 1, 10}, {3, 0.2f, 0.2f}, 11);
         },
         [&](World& w) {
             find(w, "Wall").SetEulerAngles({0, 0, 90});
         },
         "", "Wall"},
        {"scaled up to the ray",
         [](World& w) {
             // The box spans x from 1.5 to 2.5 and misses the ray. Scaled by 6 about its centre,
             // it spans -1 to 5.
             Box(w, "Giant", {2, 0, 10}, {1, 1, 1}, 9);
         },
         [&](World& w) { find(w, "Giant").SetLocalScale(Vec3(6.0f)); }, "", "Giant"},
        {"parent moved",
         [](World& w) {
             SceneObject& root = w.CreateObject("Level");
             SceneObject& giant = Box(w, "Giant", {0, 0, 10}, {1, 1, 1}, 9);
             giant.SetParent(&root);
         },
         [&](World& w) {
             find(w, "Level").SetPosition({0, 5, 0});
         },
         "Giant", ""},
        {"grandparent turned",
         [](World& w) {
             // The turned object is two levels above the collider, so the change has to travel
             // through "Body", which has no collider of its own. The yaw swings the point from the
             // Z axis onto the X axis, off the ray.
             SceneObject& root = w.CreateObject("Level");
             SceneObject& mid = w.CreateObject("Body", &root);
             SceneObject& point = Box(w, "Point", {0, 0, 10}, {1, 1, 1}, 9);
             point.SetParent(&mid);
         },
         [&](World& w) {
             find(w, "Level").SetEulerAngles({0, 90, 0});
         },
         "Point", ""},
        {"re-parented under a moved parent",
         [](World& w) {
             // The giant starts behind the ray's origin. Re-parenting with `false` keeps its local
             // position, so under the holder it lands at z = 8 - 5 = 3, in front of the origin.
             // The giant's own position is never set by the change.
             w.CreateObject("Holder").SetPosition({0, 0, 8});
             Box(w, "Giant", {0, 0, -5}, {1, 1, 1}, 9);
         },
         [&](World& w) { find(w, "Giant").SetParent(&find(w, "Holder"), false); }, "", "Giant"},
        {"layer changed",
         [](World& w) {
             Box(w, "Building", {0, 0, 10}, {1, 1, 1}, 0);
         },
         [&](World& w) { find(w, "Building").SetLayer(11); }, "", "Building"},
        // Moves the physics makes itself (a body's MovePosition, a controller's
        // Move) keep their own colliders up to date; a move by code just
        // before them must still be seen.
        {"moved by code, then a body moved by MovePosition",
         [](World& w) {
             Box(w, "Giant", {0, 0, 10}, {1, 1, 1}, 9);
             SceneObject& bullet = Sphere(w, "Bullet", {40, 0, 0}, 0.2f);
             bullet.SetLayer(9);
             auto& rb = bullet.AddComponent<Rigidbody>();
             rb.isKinematic = true;
         },
         [&](World& w) {
             // The order matters: the move by code comes first and is still pending when
             // MovePosition updates the bullet. The bullet stays at x = 40, far from the ray, so
             // the answer depends on the giant alone.
             find(w, "Giant").SetPosition({30, 0, 10});
             find(w, "Bullet").GetComponent<Rigidbody>()->MovePosition({40, 0, 5});
         },
         "Giant", ""},
        {"moved by code, then a controller moved",
         [](World& w) {
             Box(w, "Giant", {30, 0, 10}, {1, 1, 1}, 9);
             SceneObject& player = w.CreateObject("Player");
             player.SetPosition({-40, 0, 0});
             player.AddComponent<CharacterController>().center = {0, 1, 0};
         },
         [&](World& w) {
             // Same order as in the case before, with a controller's Move as the physics' own
             // update. The player is at x = -40 and cannot affect the ray.
             find(w, "Giant").SetPosition({0, 0, 10});
             find(w, "Player").GetComponent<CharacterController>()->Move({0, 0, 1});
         },
         "", "Giant"},
        {"a body moved by MovePosition into the ray",
         [](World& w) {
             SceneObject& bullet = Sphere(w, "Bullet", {40, 0, 10}, 0.5f);
             bullet.SetLayer(9);
             bullet.AddComponent<Rigidbody>().isKinematic = true;
         },
         [&](World& w) {
             // No step separates this call from the second cast, so the expected hit requires
             // MovePosition on a kinematic body to reach casts at once.
             find(w, "Bullet").GetComponent<Rigidbody>()->MovePosition({0, 0, 10});
         },
         "", "Bullet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world = std::make_unique<World>();
        c.build(*world);
        Step(2);
        // "?" is neither an object's name nor the "" that stands for no hit, so both checks fail
        // if the script never ran.
        std::string before = "?", after = "?";
        InOneFrame(*world, [&] {
            // This cast is more than a baseline. It lets the physics catch up once within the
            // frame, so the change after it must be noticed a second time. A world that synced
            // only at the first cast of a frame would give the old answer again.
            before = FirstHit(AlongZ({0, 0, 0}), 100, 2560);
            c.change(*world);
            after = FirstHit(AlongZ({0, 0, 0}), 100, 2560);
        });
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(RaycastTest, ManyCastsAndMovesInOneFrameEachSeeTheLatestPlace) {
    // A giant walked along the ray's path in small moves, a cast after each.
    SceneObject& giant = Box(*world, "Giant", {0, 0, 10}, {1, 1, 1}, 9);
    // The building's face is at 59.5, beyond every place the giant is cast at. If a cast lost the
    // giant, it would report the building's distance instead of a plausible one.
    Box(*world, "Building", {0, 0, 60}, {4, 4, 1}, 11);
    Step(2);
    std::vector<float> distances;
    InOneFrame(*world, [&] {
        for (int i = 0; i < 5; ++i) {
            RaycastHit hit;
            // The cast precedes the move, so the giant's face is seen at 9.5, 19.5, 29.5, 39.5 and
            // 49.5. The move after the last cast is not observed. A miss is stored as -1, which
            // matches none of the expected distances.
            distances.push_back(Physics::Raycast(AlongZ({0, 0, 0}), 100, 2560, &hit) ? hit.distance : -1.0f);
            giant.Translate({0, 0, 10});
        }
    });
    ASSERT_EQ(distances.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(distances[static_cast<size_t>(i)], 9.5f + 10.0f * static_cast<float>(i), 0.02f) << i;
}

TEST_F(RaycastTest, CollidersOutliveTheAncestorsTheyWereTakenFrom) {
    // A weak point under a body under a giant; the body is handed to another
    // root and the giant destroyed, then the point itself is taken out. Each
    // cast must follow without reading the objects that are gone.
    SceneObject& giant = world->CreateObject("Giant");
    SceneObject& body = world->CreateObject("Body", &giant);
    SceneObject& point = Box(*world, "Point", {0, 0, 10}, {1, 1, 1}, 9);
    point.SetParent(&body);
    SceneObject& other = world->CreateObject("Other");
    Step();
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, 2560), "Point");
    // The body must leave the giant before the giant is destroyed, otherwise the body and the
    // point would go with it. The point's world position stays the same, so the same cast must
    // still find it.
    body.SetParent(&other);
    world->Destroy(giant);
    Step();
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, 2560), "Point");
    other.SetPosition({0, 0, 5});
    // Moving the new root by 5 takes the point to z = 15 and its face to 14.5, which shows that
    // the collider now follows "Other". `at` throws on an empty list, so a miss fails the test
    // instead of reading past the end.
    EXPECT_NEAR(Physics::RaycastAll(AlongZ({0, 0, 0}), 100, 2560).at(0).distance, 14.5f, 1e-3f);
    // The point is taken out before its root is destroyed and so survives without any parent. Its
    // position is set directly afterwards, and the face at 19.5 shows that it still follows its
    // own transform.
    point.SetParent(nullptr);
    world->Destroy(other);
    Step();
    point.SetPosition({0, 0, 20});
    EXPECT_NEAR(Physics::RaycastAll(AlongZ({0, 0, 0}), 100, 2560).at(0).distance, 19.5f, 1e-3f);
}

TEST_F(RaycastTest, ADestroyedColliderIsStillHitUntilTheFrameEnds) {
    // Destruction is deferred: the collider keeps working for the rest of the
    // frame, and game code that must skip it tests IsDestroyed().
    SceneObject& giant = Box(*world, "Giant", {0, 0, 10}, {1, 1, 1}, 9);
    Box(*world, "Building", {0, 0, 20}, {1, 1, 1}, 11);
    Step();
    std::string hitAfterDestroy;
    bool seenDestroyed = false;
    InOneFrame(*world, [&] {
        world->Destroy(giant);
        RaycastHit hit;
        // A failed ASSERT only returns from the lambda, not from the test. The two results would
        // then keep their initial values and fail the checks below.
        ASSERT_TRUE(Physics::Raycast(AlongZ({0, 0, 0}), 100, 2560, &hit));
        // The name is copied while the frame is still running, because the object is gone when
        // InOneFrame returns.
        hitAfterDestroy = hit.object->Name();
        seenDestroyed = hit.object->IsDestroyed();
    });
    EXPECT_EQ(hitAfterDestroy, "Giant");
    EXPECT_TRUE(seenDestroyed);
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, 2560), "Building") << "gone once the frame ended";
}

// Both ways of taking a collider out, disabling the component and deactivating its object, must
// work in both directions. No Step is called in between, so each change has to count for the very
// next cast.
TEST_F(RaycastTest, DisabledAndInactiveCollidersAreNotHit) {
    SceneObject& near = Box(*world, "Near", {0, 0, 5}, {1, 1, 1});
    Box(*world, "Far", {0, 0, 10}, {1, 1, 1});
    near.GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Far");
    near.GetComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Near");
    near.SetActive(false);
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Far");
    near.SetActive(true);
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Near");
}

TEST_F(RaycastTest, DestroyedObjectsLeaveTheWorldWithNoStaleHits) {
    PhysicsSystem& physics = PhysicsSystem::Of(*world);
    Box(*world, "Far", {0, 0, 30}, {1, 1, 1});
    // Taken with "Far" already in place, so the later comparisons show that the temporary objects
    // left nothing behind in the physics.
    const int base = physics.NativeObjectCount();
    for (int round = 0; round < 50; ++round) {
        SceneObject& o = Box(*world, "Temp", {0, 0, 5}, {1, 1, 1});
        // The child's sphere sits 5 to the side, off the ray, so no cast would reveal it if it
        // stayed behind. The object and collider counts after the loop cover it.
        world->CreateObject("Child", &o).AddComponent<SphereCollider>().center = {5, 0, 0};
        EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Temp");
        world->Destroy(o);
        // Destruction is deferred, so a step is needed before the collider stops being hit.
        Step();
        ASSERT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Far") << "round " << round;
    }
    EXPECT_EQ(physics.NativeObjectCount(), base);
    EXPECT_EQ(physics.ColliderCount(), 1);
    // A component destroyed alone leaves too.
    SceneObject& o = Box(*world, "Temp", {0, 0, 5}, {1, 1, 1});
    // Here the object stays alive and only its collider is destroyed, so the cleanup cannot depend
    // on the object going away.
    world->Destroy(*o.GetComponent<BoxCollider>());
    Step();
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Far");
    EXPECT_EQ(physics.NativeObjectCount(), base);
}

TEST_F(RaycastTest, CopiesOfTemplatesHaveTheirOwnColliders) {
    SceneObject& tpl = world->CreateTemplate("Crate");
    tpl.SetLayer(11);
    tpl.SetTag("Wall");
    tpl.AddComponent<BoxCollider>().size = {2, 2, 2};
    EXPECT_EQ(PhysicsSystem::Of(*world).ColliderCount(), 0) << "templates are not in the world";
    // Both copies must take over the template's layer 11, or the 2560 mask would not find them.
    // Destroying the nearer copy must leave the other's collider working.
    SceneObject& a = world->Instantiate(tpl, {0, 0, 10}, IdentityQuat());
    SceneObject& b = world->Instantiate(tpl, {0, 0, 20}, IdentityQuat());
    EXPECT_EQ(PhysicsSystem::Of(*world).ColliderCount(), 2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(AlongZ({0, 0, 0}), 100, 2560, &hit));
    EXPECT_EQ(hit.object.Get(), &a);
    EXPECT_EQ(hit.collider->Tag(), "Wall");
    world->Destroy(a);
    Step();
    ASSERT_TRUE(Physics::Raycast(AlongZ({0, 0, 0}), 100, 2560, &hit));
    EXPECT_EQ(hit.object.Get(), &b);
}

// A cast needs a usable direction and a length above zero. NaN is worth its own check because
// comparisons with it are false, so a plain `length <= 0` test would let it through. An infinite
// length is valid and means no limit.
TEST_F(RaycastTest, DegenerateRaysHitNothing) {
    Box(*world, "Target", {0, 0, 5}, {1, 1, 1});
    EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, Vec3(0.0f)}, 100, kAllLayers, nullptr));
    EXPECT_FALSE(Physics::Raycast(AlongZ({0, 0, 0}), 0.0f, kAllLayers, nullptr));
    EXPECT_FALSE(Physics::Raycast(AlongZ({0, 0, 0}), -5.0f, kAllLayers, nullptr));
    EXPECT_FALSE(Physics::Raycast(AlongZ({0, 0, 0}), std::nanf(""), kAllLayers, nullptr));
    EXPECT_TRUE(
        Physics::Raycast(AlongZ({0, 0, 0}), std::numeric_limits<float>::infinity(), kAllLayers, nullptr));
    EXPECT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 7}}, 100, kAllLayers, nullptr))
        << "direction normalised";
    RaycastHit hit;
    // With a direction 7 long, the distance must still come out in world units, 4.5 to the near
    // face. Measured in multiples of the direction it would be about 0.64. This also exercises the
    // overload that takes the hit before the length.
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 7}}, &hit, 100, kAllLayers));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

// The boxes are created out of order, so the expected list can only come from sorting by distance.
// "B" is a trigger and is listed, while "Skipped" is on layer 2 and is left out by the default
// mask. With a length of 25 the faces at 9.5 and 19.5 are reached and the one at 29.5 is not.
TEST_F(RaycastTest, RaycastAllListsEveryHitNearestFirst) {
    Box(*world, "C", {0, 0, 30}, {1, 1, 1}, 9);
    Box(*world, "A", {0, 0, 10}, {1, 1, 1}, 9);
    Box(*world, "Skipped", {0, 0, 15}, {1, 1, 1}, 2);
    Box(*world, "B", {0, 0, 20}, {1, 1, 1}, 11, true);
    std::vector<std::string> names;
    for (const RaycastHit& h : Physics::RaycastAll(AlongZ({0, 0, 0}), 100, kDefaultRaycastLayers))
        names.push_back(h.object->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Physics::RaycastAll(AlongZ({0, 0, 0}), 25, 2560).size(), 2u);
}

} // namespace

namespace {

class NonFiniteInputTest : public testing_support::WorldTest {};

TEST_F(NonFiniteInputTest, NaNAndInfinityNeverReachTheSimulation) {
    SceneObject& crate = Box(*world, "Crate", {0, 0, 10}, {1, 1, 1});
    Step(2);
    // Each bad value is held for five steps and then replaced by a sound one. The collider must
    // keep its last good place meanwhile, and the return to a sound position ends the episode, so
    // two values give two log lines instead of ten.
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        crate.SetPosition({bad, 0, 10});
        Step(5);
        EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Crate") << "stays where it was";
        crate.SetPosition({0, 0, 10});
        Step();
    }
    EXPECT_EQ(log->Count("physics: the collider of \"Crate\" has a non-finite"), 2) << "one line per episode";
    crate.SetPosition({0, 0, 20});
    Step();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(AlongZ({0, 0, 0}), 100, kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 19.5f, 1e-3f) << "follows again once sound";

    // Registered while unsound: placed once the transform is sound.
    SceneObject& late = world->CreateObject("Late");
    // This collider has no earlier good place to fall back on. It must appear once the position is
    // sound, at z = 5 and thus in front of the crate at 20.
    late.SetPosition({std::nanf(""), 0, 0});
    late.AddComponent<SphereCollider>();
    Step();
    late.SetPosition({0, 0, 5});
    Step();
    EXPECT_EQ(FirstHit(AlongZ({0, 0, 0}), 100, kAllLayers), "Late");

    EXPECT_FALSE(Physics::Raycast(Ray{{std::nanf(""), 0, 0}, kForward}, 100, kAllLayers, nullptr));

    SceneObject& walker = world->CreateObject("Walker");
    walker.SetPosition({30, 0, 0});
    auto& cc = walker.AddComponent<CharacterController>();
    // One bad component refuses the whole motion: the valid z of 1 is not applied either, and the
    // position stays exactly the same.
    EXPECT_EQ(cc.Move({std::nanf(""), 0, 1}), kCollidedNone);
    EXPECT_EQ(walker.Position(), Vec3(30, 0, 0));

    auto& rb = crate.AddComponent<Rigidbody>();
    // With gravity off, only the two refused forces could change the velocity, which is why it can
    // be compared with exactly zero.
    rb.useGravity = false;
    rb.AddForce({std::nanf(""), 0, 0}, ForceMode::Impulse);
    rb.AddForce({0, std::numeric_limits<float>::infinity(), 0});
    Step(3);
    EXPECT_EQ(rb.velocity, Vec3(0.0f));
    EXPECT_TRUE(IsFiniteVec(crate.Position()));

    const Vec3 before = crate.Position();
    // Each of the two refused requests writes its own log line, hence the count of 2 below.
    rb.MovePosition({0, std::nanf(""), 0});
    rb.MoveRotation(Quat(std::nanf(""), 0, 0, 1));
    EXPECT_EQ(crate.Position(), before);
    EXPECT_EQ(log->Count("physics: the rigid body of \"Crate\" was asked to move to a non-finite"), 2);
}

} // namespace
