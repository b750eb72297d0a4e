#pragma once
// The level flow's component readers (LevelItem).

/// Registers the LevelItem reader.
void RegisterLevelContent();
