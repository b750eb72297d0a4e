#pragma once
// The level flow's field of the run report.

namespace platform {
class RunReport;
}

/// Adds the "game" field (level, progress, screens) to the report.
void AddFlowReport(platform::RunReport& report);
