#include "game/combat/CombatContent.h"

#include "platform/app/RunReport.h"

void RegisterCombatContent() {}

void AddCombatReport(platform::RunReport& report) {
    (void)report;
}
