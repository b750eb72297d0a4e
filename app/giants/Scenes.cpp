/*
 * Binds the scene names "Boot" and "Game" to the functions that build their objects.
 */
#include "app/giants/Scenes.h"

#include "app/giants/BootScene.h"
#include "game/scene/GameScene.h"
#include "platform/core/World.h"

using namespace giants;

void RegisterScenes(platform::World& world) {
    world.RegisterScene("Boot", BuildBootScene);
    world.RegisterScene("Game", BuildGameScene);
}
