#pragma once

namespace platform {
class RunReport;
}

namespace giants {

// The player's and bullets' readers and the player's report field.

/// Registers the readers of Player and Bullet.
void RegisterPlayerContent();
/// Adds the "player" field to the report.
void AddPlayerReport(platform::RunReport& report);

} // namespace giants
