/*
 * Leaves the report it is given unchanged, adding no field.
 */
#include "game/flow/FlowReport.h"

#include "platform/app/RunReport.h"

void AddFlowReport(platform::RunReport& report) {
    (void)report;
}
