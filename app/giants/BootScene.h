#pragma once
// The boot scene: what the app starts with.

namespace platform {
class World;
}

/// Creates the boot scene's objects.
void BuildBootScene(platform::World& world);
