#include "app/giants/Scenes.h"

#include "app/giants/BootScene.h"
#include "platform/core/World.h"

void RegisterScenes(platform::World& world) {
    world.RegisterScene("Boot", BuildBootScene);
}
