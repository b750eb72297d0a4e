#pragma once
// The player's and bullets' readers and the player's report field.

namespace platform {
class RunReport;
}

/// Registers the readers of Player and Bullet.
void RegisterPlayerContent();
/// Adds the "player" field to the report.
void AddPlayerReport(platform::RunReport& report);
