#pragma once

namespace platform {
class World;
}

namespace giants {

// The game scene ("Game"): the scene-wide objects and the level copied in at run time.

/// Creates the game scene's objects.
void BuildGameScene(platform::World& world);

} // namespace giants
