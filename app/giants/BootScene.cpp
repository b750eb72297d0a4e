#include "app/giants/BootScene.h"

#include "platform/core/World.h"

void BuildBootScene(platform::World& world) {
    world.CreateObject("Boot");
}
