/*
 * Builds a scene of one object, named "Game".
 */
#include "game/flow/GameScene.h"

#include "platform/core/World.h"

void BuildGameScene(platform::World& world) {
    world.CreateObject("Game");
}
