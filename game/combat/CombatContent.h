#pragma once
// The giants', buildings' and pooled effects' readers and report fields.

#include <nlohmann/json.hpp>

namespace platform {
class RunReport;
class World;
} // namespace platform

namespace giants {

/// Registers the readers of the giant, building, pool and effect components.
void RegisterCombatContent();
/// Adds the "giants" and "buildings" fields to the report.
void AddCombatReport(platform::RunReport& report);

/// Every living giant on an active object, in creation order: its path, state,
/// health and maximum, bar and lagging-bar fills, whether the bar and the alert
/// sign show, hits left before it turns, position, agent destination (null
/// when it has no path) and target building.
nlohmann::ordered_json GiantsReport(platform::World& world);
/// Every building on an active object: path, health, maximum, stage and number of stages.
nlohmann::ordered_json BuildingsReport(platform::World& world);

} // namespace giants
