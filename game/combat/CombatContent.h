#pragma once
// The giants', buildings' and pooled effects' readers and report fields.

namespace platform {
class RunReport;
}

/// Registers the readers of the giant, building, pool and effect components.
void RegisterCombatContent();
/// Adds the "giants" and "buildings" fields to the report.
void AddCombatReport(platform::RunReport& report);
