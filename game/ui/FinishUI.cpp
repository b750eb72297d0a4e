#include "game/ui/FinishUI.h"

void FinishUI::ShowFinish(bool isVictory) {
    (void)isVictory;
}
