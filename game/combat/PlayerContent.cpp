#include "game/combat/PlayerContent.h"

#include "platform/app/RunReport.h"

void RegisterPlayerContent() {}

void AddPlayerReport(platform::RunReport& report) {
    (void)report;
}
