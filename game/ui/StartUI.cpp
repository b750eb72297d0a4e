#include "game/ui/StartUI.h"

void StartUI::OnEnabled() {
    Refresh();
}
void StartUI::Refresh() {}
