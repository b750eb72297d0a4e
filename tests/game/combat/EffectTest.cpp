// ExplosionEffect: every enable throws the debris bodies within reach away
// from the blast point, in list order, and leaves the others alone.

#include "game/combat/ExplosionEffect.h"
#include "tests/support/TestWorld.h"

#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

using namespace giants;

namespace {

using platform::SceneObject;
using platform::Vec3;

class EffectTest : public testing_support::WorldTest {
protected:
    /// A debris body at `at` under `parent`, without gravity so only the blast moves it.
    platform::Rigidbody& Debris(SceneObject& parent, const Vec3& at) {
        SceneObject& o = world->CreateObject("Debris", &parent);
        o.SetPosition(at);
        o.AddComponent<platform::BoxCollider>().size = Vec3(0.5f);
        auto& body = o.AddComponent<platform::Rigidbody>();
        body.useGravity = false;
        body.mass = 2.0f;
        return body;
    }
};

TEST_F(EffectTest, EnablingThrowsTheDebrisWithinTheRadiusAwayFromTheBlast) {
    SceneObject& blast = world->CreateObject("Explosion");
    blast.SetActive(false);
    SceneObject& centre = world->CreateObject("Centre", &blast);
    centre.SetPosition({0.0f, 0.0f, 0.0f});
    auto& near = Debris(blast, {2.0f, 0.0f, 0.0f});
    auto& far = Debris(blast, {30.0f, 0.0f, 0.0f});
    auto& e = blast.AddComponent<ExplosionEffect>();
    e.Cube = {platform::Ref<platform::Rigidbody>(near), platform::Ref<platform::Rigidbody>(far),
              platform::Ref<platform::Rigidbody>()};
    e.ExplosionPoint = platform::ObjectRef(centre);

    blast.SetActive(true);
    world->Frame(0.02f); // one physics step
    EXPECT_GT(near.velocity.x, 0.0f) << "away from the centre";
    EXPECT_GT(near.velocity.y, 0.0f) << "the upward modifier lifts it";
    EXPECT_GT(near.velocity.y, near.velocity.x) << "a modifier of 10 sends it mostly upwards";
    EXPECT_EQ(far.velocity, Vec3(0.0f)) << "beyond the radius of 10";
    // A continuous force over one step: strength x (1 - distance / radius) / mass x 0.02 at most.
    EXPECT_LE(glm::length(near.velocity), 1500.0f / 2.0f * 0.02f + 1e-3f);
    EXPECT_GT(glm::length(near.velocity), 1.0f);

    // Each enable (a reuse) explodes again.
    const float first = glm::length(near.velocity);
    near.velocity = Vec3(0.0f);
    blast.SetActive(false);
    blast.SetActive(true);
    world->Frame(0.02f); // one physics step
    EXPECT_NEAR(glm::length(near.velocity), first, first * 0.2f);
}

TEST_F(EffectTest, TheBlastCentreIsWhereThePointIsNow) {
    SceneObject& blast = world->CreateObject("Explosion");
    blast.SetActive(false);
    SceneObject& centre = world->CreateObject("Centre");
    auto& body = Debris(blast, {0.0f, 0.0f, 0.0f});
    auto& e = blast.AddComponent<ExplosionEffect>();
    e.Cube = {platform::Ref<platform::Rigidbody>(body)};
    e.ExplosionPoint = platform::ObjectRef(centre);
    centre.SetPosition({0.0f, 0.0f, 3.0f}); // moved after set-up
    blast.SetActive(true);
    world->Frame(0.02f); // one physics step
    EXPECT_LT(body.velocity.z, 0.0f) << "pushed away from (0, 0, 3)";
}

TEST_F(EffectTest, WithoutABlastPointTheObjectItselfIsTheCentre) {
    SceneObject& blast = world->CreateObject("Explosion");
    blast.SetActive(false);
    blast.SetPosition({-2.0f, 0.0f, 0.0f});
    auto& body = Debris(blast, {0.0f, 0.0f, 0.0f});
    auto& e = blast.AddComponent<ExplosionEffect>();
    e.Cube = {platform::Ref<platform::Rigidbody>(body)};
    blast.SetActive(true);
    world->Frame(0.02f); // one physics step
    EXPECT_GT(body.velocity.x, 0.0f);
}

} // namespace
