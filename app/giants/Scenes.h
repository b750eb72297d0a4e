#pragma once
// The scenes of the game, registered by name with the world.

namespace platform {
class World;
}

/// Registers every scene; the boot scene is called "Boot".
void RegisterScenes(platform::World& world);
