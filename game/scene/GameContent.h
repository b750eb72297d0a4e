#pragma once
// The game's content: reads the JSON files under ASSETS/game (templates,
// levels, the weapon catalogue) into engine templates and typed records.
// The format is documented in assets/game/README.md.

namespace platform {
class World;
}

/// Registers every component reader of the game's folders (once per process; later calls do nothing).
void RegisterGameContent();
