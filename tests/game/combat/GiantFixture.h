#pragma once
// A giant built in code for the behaviour and health tests: the giant's
// animator from the content, a bar holder with its two bars, the alert sign,
// the smoke and a body renderer; optionally a navigation agent. A recording
// building notes every blow with the game clock.

#include "CombatFixture.h"

#include "game/combat/Build.h"
#include "game/combat/Giants.h"
#include "game/combat/Player.h"
#include "game/content/ContentRegistry.h"
#include "platform/core/Random.h"

#include <cstdint>
#include <vector>

using namespace giants;

namespace combat_testing {

/// A Build that notes each blow it takes.
class RecordingBuild : public Build {
    GIANTS_COMPONENT(RecordingBuild)
public:
    struct Blow {
        double time;
        float harm;
    };
    std::vector<Blow> blows;

    void CrucialInjury(float harm) override {
        blows.push_back({GetWorld().Time().time, harm});
        Build::CrucialInjury(harm);
    }
};

/// A seed whose first draws of Range(0, 5) are heavy blows (0) exactly where `heavy` says.
inline std::uint32_t SeedForBlows(const std::vector<bool>& heavy) {
    for (std::uint32_t seed = 1; seed < 1000000; ++seed) {
        platform::Random::Seed(seed);
        bool ok = true;
        for (bool h : heavy)
            ok = ok && ((platform::Random::Range(0, 5) == 0) == h);
        if (ok) return seed;
    }
    return 0;
}

class GiantTest : public CombatTest {
protected:
    struct Parts {
        Giants* giant;
        platform::Animator* ani;
        platform::SceneObject* holder;
        platform::Image* bar;
        platform::Image* lag;
        platform::SceneObject* sign;
        platform::SkinnedMeshRenderer* body;
    };

    /// A giant at `at` (listed in the level); its first frame runs at the next Step.
    Giants& MakeGiant(const platform::Vec3& at, bool withAgent = false) {
        platform::SceneObject& o = world->CreateObject("Giant" + std::to_string(++giants_));
        o.SetPosition(at);
        o.SetTag("Giants");
        o.SetLayer(9);
        o.AddComponent<platform::Animator>(ContentAnimator("giant"));
        if (withAgent) {
            auto& agent = o.AddComponent<platform::NavMeshAgent>();
            agent.acceleration = 20.0f;
            agent.stoppingDistance = 1.0f;
        }
        platform::SceneObject& body = world->CreateObject("Body", &o);
        auto& renderer = body.AddComponent<platform::SkinnedMeshRenderer>();
        platform::SceneObject& holder = world->CreateObject("GHealth", &o);
        platform::SceneObject& bar = world->CreateObject("Bar", &holder);
        platform::SceneObject& lag = world->CreateObject("Lag", &holder);
        platform::SceneObject& sign = world->CreateObject("SighSymbol", &o);
        platform::SceneObject& smoke = world->CreateObject("EffectSmoke", &o);
        smoke.SetActive(false);
        auto& g = o.AddComponent<Giants>();
        g.GHealth = platform::ObjectRef(holder);
        g.GhealthBar = platform::Ref<platform::Image>(bar.AddComponent<platform::Image>());
        g.GhealthShadow = platform::Ref<platform::Image>(lag.AddComponent<platform::Image>());
        g.SighSymbol = platform::ObjectRef(sign);
        g.EffectSmoke = platform::ObjectRef(smoke);
        g.meshMater = platform::Ref<platform::SkinnedMeshRenderer>(renderer);
        g.WhiteMaterial = platform::Material::Make("WhiteMaterial");
        g.speed = 4.0f;
        level->giants.emplace_back(&g);
        return g;
    }

    Parts PartsOf(Giants& g) {
        return {&g,
                g.ani.Get(),
                g.GHealth.Get(),
                g.GhealthBar.Get(),
                g.GhealthShadow.Get(),
                g.SighSymbol.Get(),
                g.meshMater.Get()};
    }

    /// A building with a recording component at `at`, listed in the level.
    RecordingBuild& MakeBuilding(const platform::Vec3& at, float health = 10000.0f) {
        platform::SceneObject& o = world->CreateObject("House" + std::to_string(++buildings_));
        o.SetPosition(at);
        auto& b = o.AddComponent<RecordingBuild>();
        b.maxHealth = health;
        b.Health = health;
        level->builds.emplace_back(&b);
        return b;
    }

    /// The level's player at `at`, with health to spare unless told otherwise.
    Player& MakePlayer(const platform::Vec3& at, float health = 100000.0f) {
        platform::SceneObject& o = world->CreateObject("Player");
        o.SetPosition(at);
        auto& p = o.AddComponent<Player>();
        p.maxHealth = health;
        p.health = health;
        level->player = platform::Ref<Player>(p);
        manager->_player = platform::Ref<Player>(p);
        return p;
    }

    /// Steps frames of `dt` until `done` holds or `seconds` have passed; false on timeout.
    template <class F>
    bool RunUntil(F done, double seconds, float dt = 1.0f / 64.0f) {
        const double end = world->Time().time + seconds;
        while (!done()) {
            if (world->Time().time > end) return false;
            world->Frame(dt);
        }
        return true;
    }

    int giants_ = 0;
    int buildings_ = 0;
};

} // namespace combat_testing
