#pragma once
// A player on a live object with everything its steps reach: the input
// system, a camera point, a joystick handle, an animator whose triggers stay
// set until the code resets them (no transitions), the HUD panel and a main
// camera looking down +Z. The scene-wide objects come from CombatTest.
// Frames are 0.02 s long, so every frame runs exactly one physics step.

#include "game/combat/Giants.h"
#include "game/combat/Player.h"
#include "game/content/ContentRegistry.h"
#include "tests/game/combat/CombatFixture.h"

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"

#include <string>
#include <vector>

using namespace giants;

namespace player_testing {

// Handed to Step as the frame length, so a test turns seconds into frames with it: Frames(25)
// covers 0.5 s and Frames(50) one second.
inline constexpr float kStep = 0.02f;

/// The player's triggers, declared but never consumed.
inline const char* kPlayerParams = R"({
  "parameters": [
    {"name": "Idle", "type": "trigger"}, {"name": "Run", "type": "trigger"},
    {"name": "ShootIdle", "type": "trigger"}, {"name": "ShootRun", "type": "trigger"},
    {"name": "ShootLeft", "type": "trigger"}, {"name": "ShootRight", "type": "trigger"},
    {"name": "ShootBack", "type": "trigger"}, {"name": "Attack", "type": "trigger"},
    {"name": "Die", "type": "trigger"}
  ],
  "states": [ {"name": "Idle", "length": 1.0, "loop": true} ],
  "default": "Idle"
})";

class PlayerTest : public combat_testing::CombatTest {
protected:
    PlayerTest() {
        combat_testing::RegisterCombatReaders();
        input = &platform::InputSystem::Install(*world);
        platform::AnimationSystem::Install(*world);

        platform::SceneObject& cam = world->CreateObject("Main Camera");
        cam.SetPosition({0.0f, 2.0f, -5.0f});
        camera = &cam.AddComponent<platform::Camera>();
        camera->SetMain(true);

        cameraPoint = &world->CreateObject("CameraRig");
        cameraPoint->SetPosition({0.0f, 2.0f, 0.0f});
        stick = &world->CreateObject("Handle").AddComponent<platform::RectTransform>();

        body = &world->CreateObject("Player");
        body->AddComponent<platform::CharacterController>().center = {0.0f, 1.0f, 0.0f};
        auto& rb = body->AddComponent<platform::Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
        body->AddComponent<platform::BoxCollider>();
        animator =
            &body->AddComponent<platform::Animator>(BuildContentAnimator("test", "params", kPlayerParams));
        gunHolder = &world->CreateObject("Gun", body);
        gunHolder->SetLocalPosition({0.3f, 1.2f, 0.3f});
        shadow = &world->CreateObject("Shadow", body);
        player = &body->AddComponent<Player>();
        player->_cameraPoint = cameraPoint;
        player->JoystickHandle = platform::Ref<platform::RectTransform>(stick);
        player->ani = platform::Ref<platform::Animator>(animator);
        player->GunParent = gunHolder;
        player->Shadow = shadow;
        player->levelItem = platform::Ref<LevelItem>(level);
        level->player = platform::Ref<Player>(player);
        manager->_player = platform::Ref<Player>(player);
    }

    void Frames(int n) { Step(n, kStep); }
    // Only queues the event, so a test has to step a frame before it can expect an effect. Release
    // uses the same point, which makes the pair a press without a drag.
    void Press() { input->Queue(platform::InputEvent::Down({10.0f, 10.0f})); }
    void Release() { input->Queue(platform::InputEvent::Up({10.0f, 10.0f})); }
    // Writes the handle's position directly, without any touch event, and the value holds until
    // something writes it again.
    void Stick(float x, float y) { stick->anchoredPosition = {x, y}; }
    bool Set(const char* trigger) const { return animator->IsTriggerSet(trigger); }
    // Since no transition consumes a trigger, one set in an earlier frame would still read as set
    // later. Call this before checking that a later step sets one anew.
    void ClearTriggers() {
        for (const char* t : {"Idle", "Run", "ShootIdle", "ShootRun", "ShootLeft", "ShootRight", "ShootBack",
                              "Attack", "Die"})
            animator->ResetTrigger(t);
    }
    /// The triggers set now, in a fixed order (for readable failures).
    std::vector<std::string> SetTriggers() const {
        std::vector<std::string> out;
        // Attack and Die are left out of this list, so a test that cares about them has to ask Set
        // directly.
        for (const char* t : {"Idle", "Run", "ShootIdle", "ShootRun", "ShootLeft", "ShootRight", "ShootBack"})
            if (Set(t)) out.emplace_back(t);
        return out;
    }

    /// A giant standing at `position` with `health`, listed in the level; its
    /// own start-up (routine, stage scaling) is kept off.
    Giants& AddGiant(const std::string& name, platform::Vec3 position, float health) {
        platform::SceneObject& g = world->CreateObject(name);
        g.SetPosition(position);
        g.SetTag("Giants");
        g.SetLayer(9);
        auto& box = g.AddComponent<platform::BoxCollider>();
        // Half of the height 8 is 4, so the box stands on the object's position: a giant at (0, 0,
        // 10) fills x -1.5 to 1.5, y 0 to 8 and z 8.5 to 11.5.
        box.center = {0.0f, 4.0f, 0.0f};
        box.size = {3.0f, 8.0f, 3.0f};
        auto& giant = g.AddComponent<Giants>();
        giant.SetEnabled(false);
        // Both values start equal, so the giant is at full health; a test that needs a hurt or
        // dead one lowers totalHealth afterwards.
        giant.totalHealth = giant.maxHealth = health;
        giant.numbers = 1000; // never turns on the player here
        // Appending keeps the list in call order, which matters to tests where two giants are
        // equally far away. Destroying a giant's object is separate from this list, so tests that
        // reuse the level clear it themselves.
        level->giants.emplace_back(&giant);
        return giant;
    }

    platform::InputSystem* input = nullptr;
    platform::Camera* camera = nullptr;
    platform::SceneObject* cameraPoint = nullptr;
    platform::RectTransform* stick = nullptr;
    platform::SceneObject* body = nullptr;
    platform::Animator* animator = nullptr;
    platform::SceneObject* gunHolder = nullptr;
    platform::SceneObject* shadow = nullptr;
    Player* player = nullptr;
};

} // namespace player_testing
