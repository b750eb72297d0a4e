#pragma once

namespace platform {
class World;
}

namespace giants {

// The game's content: reads the JSON files under ASSETS/game (templates,
// levels, the weapon catalogue) into engine templates and typed records.
// The format is documented in assets/game/README.md.

/// Registers every component reader of the game's folders (once per process; later calls do nothing).
void RegisterGameContent();

} // namespace giants
