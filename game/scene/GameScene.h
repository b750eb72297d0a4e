#pragma once
// The game scene ("Game"): the scene-wide objects and the level copied in at run time.

namespace platform {
class World;
}

/// Creates the game scene's objects.
void BuildGameScene(platform::World& world);
