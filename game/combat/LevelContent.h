#pragma once

namespace giants {

// The level flow's component readers (LevelItem).

/// Registers the LevelItem reader.
void RegisterLevelContent();

} // namespace giants
