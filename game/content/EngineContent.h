#pragma once

namespace giants {

// The readers of the engine's own components (renderers, colliders, agents,
// animators, UI elements...), so content files can carry them.

/// Registers them (the game's registration calls it once, before its own readers).
void RegisterEngineContent();

} // namespace giants
