#pragma once
// The player's, bullets' and camera's readers and report fields.

namespace platform {
class RunReport;
}

/// Registers the readers of Player, Bullet, CameraControl and the audio components.
void RegisterPlayerContent();
/// Adds the "player" and "camera" fields to the report.
void AddPlayerReport(platform::RunReport& report);
