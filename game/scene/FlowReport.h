#pragma once
// The level flow's field of the run report.

#include <nlohmann/json.hpp>

namespace platform {
class RunReport;
}

namespace giants {

/// The "game" field: level id, displayed level, stage, coins, whether play
/// started or ended and how, the HUD's bars, counter and gun and its guides
/// (the stand marker and the pursuit warning shown, the hint's title), the
/// start and finish screens' texts (the failure's reason too) and the gun
/// screen's chosen gun, details and arming.
nlohmann::ordered_json FlowReportJson();

/// Adds the "game" field (level, progress, screens) to the report.
void AddFlowReport(platform::RunReport& report);

} // namespace giants
